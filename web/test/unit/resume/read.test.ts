// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { defaultSettings, emptyResume, readSection, sampleResume, writeSection, type Resume } from '@/features/resume';

const opened = (section: unknown, record = {}): Resume => {
  const r = readSection(section, record);
  if (!r.ok) throw new Error('not readable');
  return r.resume;
};

describe('reading the current shape', () => {
  it('reads back what was written', () => {
    const r = sampleResume();
    r.settings.formToShow.hobbies = false;
    r.settings.formsOrder = ['projects', ...r.settings.formsOrder.filter((k) => k !== 'projects')];
    expect(opened(writeSection(r, 1700000000000))).toEqual(r);
    expect(JSON.parse(writeSection(r, 17)).map((p: { id: string }) => p.id)).toContain('certificate-17');
  });

  it('takes the defaults for missing and empty parts', () => {
    const r = opened(JSON.stringify([
      { id: 'profile-1', name: 'profile', values: { name: 'Meera' } },
      { id: 'projects-1', name: 'projects', values: [] },
      { id: 'settings-1', name: 'settings', values: { formsOrder: ['skills'], formToShow: { custom: false } } },
    ]));
    expect(r.profile).toEqual({ ...emptyResume().profile, name: 'Meera' });
    expect(r.projects).toEqual([]);
    expect(r.settings.formsOrder[0]).toBe('skills');
    expect(r.settings.formsOrder).toHaveLength(defaultSettings().formsOrder.length);
    expect(r.settings.formToShow).toEqual({ ...defaultSettings().formToShow, custom: false });
  });

  it.each([
    ['nothing', undefined, true],
    ['an empty text', '', true],
    ['"undefined"', 'undefined', true],
    ['"null"', 'null', true],
    ['a JSON string "null"', '"null"', true],
    ['text that is not JSON', '{profile: oops', false],
    ['JSON that is not a list', '{"profile": {}}', false],
  ])('%s', (_, section, readable) => {
    const r = readSection(section);
    expect(r.ok).toBe(readable);
    if (r.ok) expect(r.resume).toEqual(emptyResume());
  });

  it('fills the look from the record when the settings lack it', () => {
    const r = opened('[]', { theme_color: '#112233', font_size: '11' });
    expect([r.settings.themeColor, r.settings.fontSize]).toEqual(['#112233', 11]);
  });
});

describe('reading the list-of-entries shape', () => {
  const stored = JSON.stringify([
    { name: 'education', header: 'Education Header', status: { enabled: true }, values: [{ name: 'VIT', title: 'B.Sc', startDate: '2019', endDate: '2022', bulletList: ['Topper'] }] },
    { name: 'workExperience', header: 'Internships', status: { enabled: false }, values: [{ name: 'Acme', title: 'Intern', startDate: 'May 2023', description: 'Built a tool' }] },
    { name: 'certificates', header: 'Courses', status: { enabled: true }, values: [{ name: 'ML', link: 'https://c.test/1', description: 'Online' }] },
    { name: 'profile', values: [{ name: 'Sam', email: 'sam@mail.test' }] },
  ]);

  it('maps names, fields, dates and bullets', () => {
    const r = opened(stored);
    expect(r.educations).toEqual([{ school: 'VIT', degree: 'B.Sc', date: '2019 - 2022', gpa: '', descriptions: ['Topper'] }]);
    expect(r.workExperiences).toEqual([{ company: 'Acme', jobTitle: 'Intern', date: 'May 2023 - Present', descriptions: ['Built a tool'] }]);
    expect(r.certificates).toEqual([{ title: 'ML', url: 'https://c.test/1', description: 'Online' }]);
    expect(r.profile.name).toBe('Sam');
  });

  it('takes headings, shown flags and the order from the parts', () => {
    const { settings } = opened(stored, { theme_color: '#0000ff', font_size: 12 });
    expect(settings.formToHeading.educations).toBe('Education');
    expect(settings.formToHeading.workExperiences).toBe('Internships');
    expect(settings.formToHeading.certificates).toBe('Courses');
    expect(settings.formToShow.workExperiences).toBe(false);
    expect(settings.formsOrder.slice(0, 4)).toEqual(['educations', 'workExperiences', 'certificates', 'summary']);
    expect([settings.themeColor, settings.fontSize]).toEqual(['#0000ff', 12]);
  });
});

describe('reading the single-entry shape', () => {
  it('puts what has no place of its own into the custom section', () => {
    const r = opened(JSON.stringify([
      { id: 1, name: 'profile', status: true, values: { name: 'Ravi', title: 'Developer' } },
      { id: 2, name: 'workExperience', header: 'Jobs', values: { company: 'Acme', jobTitle: 'Dev', location: 'Pune', bulletList: ['Shipped'] } },
      { id: 3, name: 'workExperience', values: { company: 'Globex', jobTitle: 'Intern' } },
      { id: 4, name: 'summary', values: { summary: 'First' } },
      { id: 5, name: 'summary', header: 'Objective', values: { summary: 'Second' } },
      { id: 6, name: 'certificate', values: { title: 'AWS', description: 'Cloud', url: 'https://aws.test/c' } },
      { id: 7, name: 'achievements', values: { title: 'Winner', description: 'Hackathon' } },
      { id: 8, name: 'languages', header: 'Languages', values: 'Hindi' },
      { id: 9, name: 'customSection', values: { description: 'Volunteer' } },
    ]));
    expect(r.profile.name).toBe('Ravi');
    expect(r.workExperiences.map((w) => w.company)).toEqual(['Acme', 'Globex']);
    expect(r.summary).toBe('First');
    expect(r.certificates).toEqual([]);
    expect(r.custom.descriptions).toEqual([
      'Title: Developer',
      'Work Experience Header: Jobs',
      'Work Location (Acme): Pune',
      'Objective: Second',
      'Certificate: AWS - Cloud (https://aws.test/c)',
      'Achievement: Winner - Hackathon',
      'Languages: Hindi',
      'Volunteer',
    ]);
  });
});
