// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { builtInTemplates, readTemplate, templateErrors, templateRecord, textOn, type ResumeTemplate } from '@/features/resume';

const one = (): ResumeTemplate => ({ ...structuredClone(builtInTemplates[0]), builtIn: false, id: 't1', name: 'Mine' });

describe('template rules', () => {
  it.each<[string, (t: ResumeTemplate) => void, object]>([
    ['a sound template', () => {}, {}],
    ['no name', (t) => (t.name = ' '), { name: 'Give the template a name.' }],
    ['a short colour', (t) => (t.accentColor = '#28'), { accentColor: 'Theme colour must be a hex colour like #289DE9.' }],
    ['a full colour', (t) => (t.accentColor = '#289DE9'), {}],
    ['one column with backgrounds', (t) => (t.columnBackgrounds = ['#FFFFFF']), { columnBackgrounds: 'Needs 2 or 3 columns' }],
    [
      'two columns with backgrounds',
      (t) => ((t.layout = { ...t.layout, columns: 2, widths: [65, 35] }), (t.columnBackgrounds = ['#FFFFFF', '#EEF4FB'])),
      {},
    ],
    ['a background that is no colour', (t) => ((t.layout = { ...t.layout, columns: 2, widths: [65, 35] }), (t.columnBackgrounds = ['blue'])), { columnBackgrounds: 'Theme colour must be a hex colour like #289DE9.' }],
  ])('%s', (_, change, want) => {
    const t = one();
    change(t);
    expect(templateErrors(t)).toEqual(want);
  });

  it.each([
    ['#1F3A5F', '#FFFFFF'],
    ['#000000', '#FFFFFF'],
    ['#EEF4FB', '#1A1A1A'],
    ['#FFFF00', '#1A1A1A'],
  ])('text on %s is %s', (bg, want) => expect(textOn(bg)).toBe(want));

  it('a saved design reads back as the same template', () => {
    const t = { ...one(), layout: { ...one().layout, columns: 3 as const, widths: [50, 25, 25], sideSections: ['skills' as const] }, columnBackgrounds: ['#FFFFFF', '#EEEEEE', '#DDDDDD'], sectionOrder: ['educations' as const, 'skills' as const] };
    const r = templateRecord(t);
    expect(readTemplate({ rt_id: 't1', ...r })).toEqual(t);
  });
});
