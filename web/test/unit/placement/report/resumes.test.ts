// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { emptyResume, sampleResume, writeSection, type Resume } from '@/features/resume';
import {
  addLine, bestResume, filterResumeRows, resumeFigures, resumeRows, resumeSummary, sortResumeRows, type ResumeFilter, type ResumeOrder, type ResumeRow,
} from '@/features/placement/report/resumes/resumes';

const row = (id: string, score: number | null, day: number, extra: Partial<ResumeRow> = {}): ResumeRow => ({
  id, name: `CV ${id}`, updatedAt: new Date(Date.UTC(2026, 0, day)).toISOString(), score, filled: 5, sections: 10, emptySections: [], linkedEntryId: null, linkedEntry: null, ...extra,
});

describe('résumé rows from the list', () => {
  const filled = (edit: (r: Resume) => void) => {
    const r = emptyResume();
    edit(r);
    return writeSection(r, 1);
  };

  it('counts the sections shown and those still empty, with the linked entry', () => {
    const section = filled((r) => {
      r.profile.name = 'Lena Park';
      r.summary = 'Final-year student who builds small web tools.';
      r.skills.featuredSkills = [{ skill: 'SQL', rating: 3 }];
      r.settings.formToShow.hobbies = false;
      r.settings.formToShow.custom = false;
      r.settings.entry = { id: 4, name: 'Acme' };
    });
    const [a, b, c] = resumeRows({
      data: [
        { id: 7, file_name: 'resume_1767225600', section, updated_at: '2026-01-05T10:00:00Z' },
        { id: 8, file_name: '', section: null, score: 40 },
        { id: 9, file_name: 'Broken', section: '{not json' },
        { file_name: 'no id' },
      ],
    });
    expect(a).toMatchObject({ id: '7', name: 'Resume from 1 Jan 2026', updatedAt: '2026-01-05T10:00:00.000Z', filled: 3, sections: 8, linkedEntry: 'Acme' });
    expect(a.emptySections).toEqual(['Work experience', 'Education', 'Projects', 'Certificates', 'Achievements']);
    expect(b).toMatchObject({ id: '8', name: 'Untitled resume', score: 40, filled: 0, sections: 10, updatedAt: null, linkedEntry: null });
    expect(c).toMatchObject({ id: '9', filled: 0, sections: 10 });
  });

  it.each([
    ['typed skills the sample also names', { featuredSkills: [], descriptions: ['JavaScript, Python'] }, false],
    ['featured skills the sample also names', { featuredSkills: [{ skill: 'JavaScript', rating: 4 }, { skill: 'Python', rating: 0 }], descriptions: [] }, false],
    ["the sample's own skills, untouched", sampleResume().skills, true],
    ['blank skills', { featuredSkills: [{ skill: ' ', rating: 0 }], descriptions: [' , ;'] }, true],
  ])('Skills with %s: empty %s', (_, skills, empty) => {
    const section = filled((r) => {
      r.profile.name = 'Lena Park';
      r.skills = skills;
    });
    const [a] = resumeRows({ data: [{ id: 1, file_name: 'CV', section }] });
    expect(a.emptySections.includes('Skills')).toBe(empty);
  });

  it('a link kept on the record without a name still counts as made for that entry', () => {
    const section = filled((r) => (r.profile.name = 'Lena Park'));
    const rows = resumeRows({ data: [{ id: 1, file_name: 'CV', section, com_id: 12 }, { id: 2, file_name: 'CV 2', section }] });
    expect(rows[0]).toMatchObject({ linkedEntryId: '12', linkedEntry: null });
    expect(rows[1]).toMatchObject({ linkedEntryId: null, linkedEntry: null });
    expect(filterResumeRows(rows, 'linked').map((r) => r.id)).toEqual(['1']);
  });

  it.each([
    [[], null],
    [['Projects'], 'Add: Projects'],
    [['Projects', 'Skills'], 'Add: Projects, Skills'],
    [['Projects', 'Skills', 'Hobbies', 'Summary'], 'Add: Projects, Skills +2'],
  ])('empty sections %j read %j', (empty, line) => {
    expect(addLine(empty)).toBe(line);
  });
});

describe('the résumé summary and figures', () => {
  it.each([
    ['no résumé', [], "You haven't made a resume yet. Build one: it's a fifth of your readiness."],
    ['none scored above 0', [row('a', 0, 1), row('b', null, 2)], 'You have 2 resumes, not scored yet. Fill one in with your own details to get a score.'],
    ['one unscored', [row('a', null, 1)], 'You have 1 resume, not scored yet. Fill one in with your own details to get a score.'],
    ['scored', [row('a', 40, 1), row('b', 61, 2), row('c', 0, 3)], 'Your resume score is 51 over 2 scored resumes. Your best is "CV b" at 61.'],
    ['one at 100', [row('a', 100, 1)], 'Your resume score is 100 over 1 scored resume. Your best is "CV a" at 100. 1 score 100%.'],
    ['two at 100', [row('a', 100, 1), row('b', 100, 2), row('c', 70, 3)], 'Your resume score is 90 over 3 scored resumes. Your best is "CV b" at 100. 2 scores 100%.'],
  ])('%s', (_, rows, text) => {
    expect(resumeSummary(rows)).toBe(text);
  });

  it('the best is the highest score, ties the most recently updated', () => {
    expect(bestResume([row('a', 70, 1), row('b', 70, 3), row('c', 60, 9)])?.id).toBe('b');
    expect(bestResume([row('a', 0, 1)])).toBeNull();
    expect(resumeFigures([row('a', 70, 1), row('b', null, 2)])).toMatchObject({ total: 2, scored: 1, average: 70, perfect: 0 });
  });
});

describe('résumé sorts and filters', () => {
  const rows = [
    row('old-high', 80, 1, { filled: 9 }),
    row('new-low', 30, 5, { filled: 2, emptySections: ['Projects'] }),
    row('unscored', null, 9, { filled: 1, emptySections: ['Skills'] }),
    row('zero', 0, 7, { filled: 4, sections: 4, linkedEntry: 'Acme' }),
    row('new-high', 80, 6, { filled: 9 }),
  ];
  it.each([
    ['newest', ['unscored', 'zero', 'new-high', 'new-low', 'old-high']],
    ['highest', ['new-high', 'old-high', 'new-low', 'unscored', 'zero']],
    ['lowest', ['new-low', 'new-high', 'old-high', 'unscored', 'zero']],
    ['complete', ['zero', 'new-high', 'old-high', 'new-low', 'unscored']],
  ] as [ResumeOrder, string[]][])('%s', (order, ids) => {
    expect(sortResumeRows(rows, order).map((r) => r.id)).toEqual(ids);
  });

  it.each([
    ['all', 5],
    ['scored', 3],
    ['unscored', 2],
    ['empty', 2],
    ['linked', 1],
  ] as [ResumeFilter, number][])('filter %s keeps %i', (filter, n) => {
    expect(filterResumeRows(rows, filter)).toHaveLength(n);
  });
});
