// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { emptyResume, sampleResume, samplePerson, sampleTip, scoreOfRecord, scoreResume, writeSection, type Resume } from '@/features/resume';
import { resumeScoreOf } from '@/features/placement/readiness';

/** A résumé of the learner's own that fills the contact part, with `change` applied. */
function resume(change: (r: Resume) => void = () => {}): Resume {
  const r = emptyResume();
  r.profile = { name: 'Kiran Das', email: 'kiran@mail.test', phone: '98200 11223', url: 'https://kiran.dev', location: 'Nagpur', headline: '' };
  change(r);
  return r;
}
const part = (r: Resume, key: string) => scoreResume(r).parts.find((p) => p.key === key)!;
const words = (n: number) => Array.from({ length: n }, (_, i) => `word${i}`).join(' ');
const bullet = (text: string) => text.padEnd(20, '.');

describe('résumé score parts', () => {
  it.each([
    ['three 20-character bullets, one with a digit, a name and dates', { project: 'Quiz App', date: '2024', descriptions: [bullet('Built 3 screens'), bullet('Wrote the API'), bullet('Deployed it')] }, 100],
    ['no digit', { project: 'Quiz App', date: '2024', descriptions: [bullet('Built screens'), bullet('Wrote the API'), bullet('Deployed it')] }, 85],
    ['a 19-character bullet does not count', { project: 'Quiz App', date: '2024', descriptions: [bullet('Built 3 screens'), 'Short bullet 123456'] }, 30 + 10 + 15 + 15],
    ['no dates', { project: 'Quiz App', date: '', descriptions: [bullet('Built 3 screens'), bullet('Wrote the API'), bullet('Deployed it')] }, 90],
  ])('a project: %s', (_, project, score) => {
    expect(part(resume((r) => (r.projects = [project])), 'experience').score).toBe(score);
  });

  it('a work entry without a company misses only the company points, and the better side counts', () => {
    const job = { company: '', jobTitle: 'Intern', date: '2024', descriptions: [bullet('Fixed 4 bugs'), bullet('Wrote tests'), bullet('Reviewed code')] };
    expect(part(resume((r) => (r.workExperiences = [job])), 'experience').score).toBe(85);
    const weak = { project: 'Notes', date: '', descriptions: [] };
    expect(part(resume((r) => ((r.workExperiences = [job]), (r.projects = [weak]))), 'experience').score).toBe(85);
  });

  it.each([
    [0, 0],
    [14, 40],
    [15, 100],
    [80, 100],
    [81, 70],
  ])('a summary of %i words scores %i', (n, score) => {
    expect(part(resume((r) => (r.summary = words(n))), 'summary').score).toBe(score);
  });

  it('skills split at , ; | and • plus a featured skill, compared without case', () => {
    const r = resume((r) => {
      r.skills = { featuredSkills: [{ skill: 'SQL', rating: 3 }], descriptions: ['a, b; c | d • e', 'A, sql'] };
    });
    expect(part(r, 'skills').score).toBe(100);
    const fewer = resume((r) => (r.skills = { featuredSkills: [], descriptions: ['Go, go, Rust'] }));
    expect(part(fewer, 'skills')).toMatchObject({ score: (2 * 100) / 6, tips: ['Add 4 more skills: aim for 6 or more.'] });
  });

  it.each([
    ['name', { name: '' }, 75, 'Add your full name.'],
    ['an e-mail without a domain', { email: 'kiran@' }, 75, 'Add an email address recruiters can reach you on.'],
    ['a 9-digit phone', { phone: '98200 1122' }, 80, 'Add a phone number with at least 10 digits.'],
    ['link', { url: '' }, 80, 'Add a LinkedIn, GitHub or portfolio link.'],
    ['city', { location: ' ' }, 90, 'Add your city.'],
  ])('contact details without %s', (_, change, score, tip) => {
    expect(part(resume((r) => Object.assign(r.profile, change)), 'contact')).toMatchObject({ score, tips: [tip] });
  });

  it.each([
    ['phone', { phone: ' +91 98765  43210 ' }, 80, 'Add a phone number with at least 10 digits.'],
    ['GitHub link', { url: 'HTTPS://github.com/aditi-rao' }, 80, 'Add a LinkedIn, GitHub or portfolio link.'],
    ['city', { location: 'pune, maharashtra' }, 90, 'Add your city.'],
  ])("the sample's %s left in place counts as empty", (_, change, score, tip) => {
    expect(part(resume((r) => Object.assign(r.profile, change)), 'contact')).toMatchObject({ score, tips: [tip] });
  });

  it("a learner's own details with every sample contact field left in place score 50 with three tips", () => {
    const sample = sampleResume().profile;
    const r = resume((r) => Object.assign(r.profile, { phone: sample.phone, url: sample.url, location: sample.location }));
    expect(part(r, 'contact')).toMatchObject({
      score: 50,
      tips: ['Add a phone number with at least 10 digits.', 'Add a LinkedIn, GitHub or portfolio link.', 'Add your city.'],
    });
  });

  it('education averages its entries', () => {
    const r = resume((r) => {
      r.educations = [
        { school: 'IIT', degree: 'B.Tech', date: '2020-24', gpa: '8', descriptions: [] },
        { school: 'DPS', degree: '', date: '', gpa: '', descriptions: [] },
      ];
    });
    expect(part(r, 'education')).toMatchObject({
      score: (100 + 35) / 2,
      tips: ['Add the degree for DPS.', 'Add the years for DPS.', 'Add your CGPA or percentage for DPS.'],
    });
  });
});

describe('résumé score', () => {
  it.each([
    ['e-mail', { email: samplePerson.email.toUpperCase() }],
    ['name', { name: ` ${samplePerson.name} ` }],
  ])('the sample %s scores 0 with the single tip', (_, change) => {
    const s = scoreResume(resume((r) => Object.assign(r.profile, change)));
    expect(s.score).toBe(0);
    expect(s.tips.map((t) => t.text)).toEqual([sampleTip]);
  });

  it('sample texts count as empty and entries made only of them are ignored', () => {
    const sample = sampleResume();
    const r = resume((r) => {
      r.summary = sample.summary;
      r.projects = sample.projects;
    });
    expect(part(r, 'summary').score).toBe(0);
    expect(part(r, 'experience').tips).toEqual(['Add a project or internship with 3 points about what you did.']);
  });

  it('a real value that equals a sample value counts; only untouched sample entries are ignored', () => {
    const sample = sampleResume();
    const r = resume((r) => {
      r.skills = { featuredSkills: [{ skill: 'Python', rating: 3 }], descriptions: ['Go, Rust, SQL, Docker, Linux'] };
      r.educations = [{ school: 'Model Institute', degree: 'B.Tech', date: '2021 - 2025', gpa: '8.4', descriptions: [] }];
    });
    expect(part(r, 'skills')).toMatchObject({ score: 100, tips: [] });
    expect(part(r, 'education')).toMatchObject({ score: 100, tips: [] });
    // the sample's own entries beside the learner's: still ignored, even with only a changed blank
    const kept = resume((r) => {
      r.educations = [...sample.educations.map((e) => ({ ...e, school: ` ${e.school.toUpperCase()} ` })), { school: 'Model Institute', degree: '', date: '', gpa: '', descriptions: [] }];
      r.skills = sample.skills;
      r.custom = sample.custom;
    });
    expect(part(kept, 'education')).toMatchObject({ score: 35 });
    expect(part(kept, 'skills').score).toBe(0);
    expect(part(kept, 'extras').score).toBe(0);
  });

  it('switched-off sections score 0 without tips', () => {
    const r = resume((r) => {
      r.settings.formToShow.summary = false;
      r.settings.formToShow.skills = false;
    });
    const s = scoreResume(r);
    expect(part(r, 'summary')).toMatchObject({ score: 0, tips: [] });
    expect(part(r, 'skills')).toMatchObject({ score: 0, tips: [] });
    expect(s.tips.some((t) => t.part === 'summary' || t.part === 'skills')).toBe(false);
  });

  it('orders tips by the points their part can still win', () => {
    const r = resume((r) => {
      r.profile.phone = '';
      r.summary = words(5);
      r.skills = { featuredSkills: [], descriptions: ['a, b, c, d, e'] };
      r.certificates = [{ title: 'AWS', url: '', description: '' }];
      r.educations = [{ school: 'IIT', degree: 'B.Tech', date: '2024', gpa: '9', descriptions: [] }];
    });
    // experience 30×100, summary 10×60, contact 20×20, extras 10×50, skills 15×(100−83.3)
    expect(scoreResume(r).tips.map((t) => t.part)).toEqual(['experience', 'summary', 'extras', 'contact', 'skills']);
  });

  it('weighs the parts into a whole number', () => {
    const r = resume((r) => {
      r.summary = words(20);
      r.educations = [{ school: 'IIT', degree: 'B.Tech', date: '2024', gpa: '9', descriptions: [] }];
      r.projects = [{ project: 'Quiz', date: '2024', descriptions: [bullet('Built 3 screens'), bullet('Wrote the API'), bullet('Deployed it')] }];
      r.skills = { featuredSkills: [], descriptions: ['a, b, c'] };
    });
    // 20 + 10 + 15 + 30 + 7.5 + 0
    expect(scoreResume(r).score).toBe(83);
  });
});

describe('the score of a stored résumé', () => {
  const content = writeSection(resume());
  it.each([
    ['its content, over the saved score', { id: 1, section: content, score: 12 }, scoreResume(resume()).score],
    ['the saved score without content', { id: 2, section: 'null', score: '64' }, 64],
    ['the saved score when the content cannot be read', { id: 3, section: '{oops', score: 30 }, 30],
    ['nothing without either', { id: 4 }, null],
  ])('is %s', (_, record, score) => {
    expect(scoreOfRecord(record)).toBe(score);
    expect(resumeScoreOf(record)).toBe(score);
  });
});
