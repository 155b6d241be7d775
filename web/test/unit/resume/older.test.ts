// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { completionScore, completionText, paginate, partCompletion, readOlderParts, type OlderPart } from '@/features/resume';

const part = (p: Partial<OlderPart>): OlderPart => ({ id: 'x-1', name: 'custom', header: '', values: {}, status: {}, ...p });

describe('completion score', () => {
  it('counts only the switched-on fields of a single entry', () => {
    const p = part({
      name: 'workExperience',
      header: 'Internships',
      values: { name: 'Acme', title: '', startDate: 'Jan', endDate: '', location: 'Pune', bulletList: ['Built it'] },
      status: { title: false, endDate: false },
    });
    const c = partCompletion(p);
    expect(c.score).toBe(100);
    expect(completionText(c)).toBe('Great work! All fields in your Internships section are complete, providing a professional and thorough presentation.');
    const on = partCompletion({ ...p, status: {} });
    expect(on.score).toBeCloseTo((4 / 6) * 100);
    expect(completionText(on)).toBe(
      'Some fields in your Internships section are incomplete. A partial resume may deter hiring managers. Ensure you fill in these fields: Job Title, End Date',
    );
  });

  it('counts every field of every entry of a list, whatever is switched off', () => {
    const p = part({ name: 'achievements', values: [{ title: 'Winner', description: '' }, { title: '', description: 'Came first' }], status: { description: false } });
    expect(partCompletion(p).score).toBe(50);
  });

  it('scores a part without fields 0 and averages over parts, at most 100', () => {
    const empty = part({ values: {} });
    const full = part({ id: 'y', values: { description: 'Languages: English' } });
    expect(partCompletion(empty).score).toBe(0);
    expect(completionScore([empty, full])).toBe(50);
    expect(completionScore([full])).toBe(100);
    expect(completionScore([])).toBe(0);
  });
});

describe('older editor parts', () => {
  it('reads its own parts as they are, and the builder shape one entry per part', () => {
    const own = JSON.stringify([{ id: 'summary-1', name: 'summary', header: 'About', values: { summary: 'Hi' }, status: { summary: true } }]);
    expect(readOlderParts(own)).toEqual([{ id: 'summary-1', name: 'summary', header: 'About', values: { summary: 'Hi' }, status: { summary: true } }]);
    const builder = JSON.stringify([
      { id: 'profile-1', name: 'profile', values: { name: 'Ravi', email: 'r@x.test', phone: '', url: '', location: '', headline: 'Student' } },
      { id: 'workExperiences-1', name: 'workExperiences', values: [{ company: 'A', jobTitle: 'Intern', date: 'Jan 2024 - Mar 2024', descriptions: ['Did x'] }, { company: 'B', jobTitle: '', date: '', descriptions: [] }] },
    ]);
    const parts = readOlderParts(builder)!;
    expect(parts.map((p) => p.name)).toEqual(['profile', 'workExperience', 'workExperience']);
    expect(parts[1].values).toMatchObject({ name: 'A', title: 'Intern', startDate: 'Jan 2024', endDate: 'Mar 2024', bulletList: ['Did x'] });
    expect(readOlderParts('{oops')).toBeNull();
    expect(readOlderParts('null')).toEqual([]);
  });

  it.each([
    [[500, 500, 200], [[0, 1], [2]]],
    [[1103.76], [[0]]],
    [[1200, 10], [[0], [1]]],
    [[600, 503.76, 1], [[0, 1], [2]]],
  ])('pages of parts %j', (heights, pages) => {
    expect(paginate(heights)).toEqual(pages);
  });
});
