import { describe, expect, it } from 'vitest';
import { improveInstructions, keepsToInput, limitOfPath, resumeForm, fontSizeField, emptyResume } from '@/features/resume';

describe('builder field limits', () => {
  it.each([
    ['profile.headline', 90],
    ['profile.phone', 20],
    ['profile.location', 50],
    ['profile.name', undefined],
    ['workExperiences.0.company', 50],
    ['workExperiences.2.date', 30],
    ['workExperiences.0.descriptions.1', 500],
    ['educations.0.school', 100],
    ['educations.1.degree', 100],
    ['educations.0.gpa', 5],
    ['educations.0.descriptions.0', 500],
    ['projects.0.project', 100],
    ['projects.3.descriptions.0', 500],
    ['skills.descriptions', 500],
    ['certificates.0.description', 400],
    ['achievements.1.description', 400],
    ['hobbies.0.description', 400],
    ['hobbies.0.title', undefined],
  ])('%s → %s', (path, limit) => {
    expect(limitOfPath(path)).toBe(limit);
  });
});

describe('builder form data and AI rewrites', () => {
  it.each([
    [11.6, '12'],
    [0, '12'],
    ['abc', '12'],
    [10, '10'],
  ])('font size %s is sent as %s', (size, sent) => {
    expect(String(fontSizeField(size))).toBe(sent);
    const r = emptyResume();
    r.settings.fontSize = size as number;
    const form = resumeForm(r, 'CV');
    expect(form.get('font_size')).toBe(sent);
    expect([...form.keys()].sort()).toEqual(['file_name', 'font_size', 'score', 'section', 'theme_color']);
  });

  it.each([
    ['keeps every number', 'Cut load time by 40% for 300 users', 'Reduced load time by 40% for 300 users', true],
    ['adds a number', 'Built a quiz app', 'Built a quiz app used by 500 students', false],
    ['drops a number', 'Led a team of 4', 'Led a small team', false],
  ])('an answer that %s', (_, input, answer, ok) => {
    expect(keepsToInput(input, answer)).toBe(ok);
  });

  it('tells the service not to invent facts, for every kind', () => {
    for (const kind of ['summary', 'bullets', 'entry'] as const) {
      expect(improveInstructions(kind)).toMatch(/Do not add employers, numbers, tools, results or dates/);
      expect(improveInstructions(kind)).toMatch(/Keep every number and name/);
    }
  });
});
