import { describe, expect, it } from 'vitest';
import { emptyResume, isBuilderShape, linkedEntryOf, writeSection } from '@/features/resume';
import { resumesOf } from '@/features/placement/overview/figures';
import { entryChoices } from '@/features/resume/builder/EntryLink';

const linked = (entry: { id: string | number; name: string } | null) => {
  const r = emptyResume();
  r.settings.entry = entry;
  return writeSection(r, 1);
};

describe('the résumé–entry link', () => {
  it.each([
    ['in the content', { id: 1, section: linked({ id: 7, name: 'Acme' }) }, { id: 7, name: 'Acme' }],
    ['kept on the record by an older writer', { id: 1, section: linked(null), com_id: 7, com_name: 'Acme' }, { id: '7', name: 'Acme' }],
    ['the content wins over the record', { id: 1, section: linked({ id: 9, name: 'Globex' }), company_id: 7 }, { id: 9, name: 'Globex' }],
    ['none', { id: 1, section: linked(null) }, null],
    ['unreadable content, with a link on the record', { id: 1, section: '{not json', resume_com_id: 7 }, { id: '7', name: '' }],
  ])('is read the same by every page: %s', (_, record, entry) => {
    expect(linkedEntryOf(record)).toEqual(entry);
    expect(resumesOf({ data: [record] })[0].entryId).toBe(entry ? String(entry.id) : null);
  });

  it('offers the targets, then the practised entries, once each', () => {
    expect(
      entryChoices({ COMPANY: { com_id: 7, com_name: 'Acme' }, ROLE: null, SUBJECT: { com_id: 3, com_name: 'GATE' } }, [
        { company_id: '7', company_name: 'Acme' },
        { company_id: '12', company_name: 'Globex' },
      ]),
    ).toEqual([{ id: '7', name: 'Acme' }, { id: '3', name: 'GATE' }, { id: '12', name: 'Globex' }]);
  });
});

describe('builder-made résumés in the older editor', () => {
  it('tells the builder shape from the older parts', () => {
    expect(isBuilderShape(writeSection(emptyResume(), 1))).toBe(true);
    expect(isBuilderShape(JSON.stringify([{ id: 's', name: 'summary', values: { summary: 'x' }, status: { summary: true } }]))).toBe(false);
    expect(isBuilderShape('')).toBe(false);
    expect(isBuilderShape('{not json')).toBe(false);
  });
});
