// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { catalogueTip, dayNumber, djb2, generalTipOfDay, interleavedTips, storedTipText, tipStoreKey } from '@/features/placement/tips';

const storageWith = (entries: Record<string, string>) => ({ getItem: (k: string) => entries[k] ?? null });

describe('tip of the day', () => {
  const now = new Date(2025, 6, 14, 23, 30); // a local date late in the day
  const day = dayNumber(now);

  it('day number counts local calendar days from 1970', () => {
    expect(dayNumber(new Date(1970, 0, 1, 0, 5))).toBe(0);
    expect(dayNumber(new Date(2025, 6, 15, 0, 1)) - day).toBe(1);
  });

  it('general tip ids are djb2 in base 36', () => {
    expect(djb2('')).toBe((5381).toString(36));
    expect(djb2('a')).toBe((5381 * 33 + 97).toString(36));
    // wraps to 32 bits
    expect(Number.parseInt(djb2('x'.repeat(50)), 36)).toBeLessThan(2 ** 32);
    expect(interleavedTips().every((t) => t.id === `g:${djb2(t.text)}`)).toBe(true);
  });

  it.each([
    ['today, same version', { day, key: 'k', text: 'Stored tip', v: 7 }, 'Stored tip'],
    ['yesterday', { day: day - 1, key: 'k', text: 'Stored tip', v: 7 }, null],
    ['an older version', { day, key: 'k', text: 'Stored tip', v: 6 }, null],
    ['no text', { day, key: 'k', v: 7 }, null],
  ])('stored: %s', (_, today, shown) => {
    expect(storedTipText({ today }, day)).toBe(shown);
  });

  it('a stored tip for another key does not count when the key is asked for', () => {
    const store = { today: { day, key: '{"focus":"resume"}', text: 'Stored tip', v: 7 } };
    expect(storedTipText(store, day, '{"focus":"resume"}')).toBe('Stored tip');
    expect(storedTipText(store, day, '{"focus":"practice"}')).toBeNull();
  });

  it.each([
    ['today stored for the user', { [tipStoreKey(301)]: JSON.stringify({ today: { day, key: 'x', text: 'Stored tip', v: 7 } }) }, 'Stored tip'],
    ['stored for another user', { [tipStoreKey(302)]: JSON.stringify({ today: { day, key: 'x', text: 'Stored tip', v: 7 } }) }, 'general'],
    ['stored yesterday', { [tipStoreKey(301)]: JSON.stringify({ today: { day: day - 1, text: 'Stored tip', v: 7 } }) }, 'general'],
    ['unreadable', { [tipStoreKey(301)]: '{not json' }, 'general'],
    ['nothing stored', {}, 'general'],
  ])('catalogue: %s', (_, entries, shown) => {
    const general = generalTipOfDay(day)?.text;
    expect(catalogueTip(301, now, storageWith(entries))).toBe(shown === 'general' ? general : shown);
  });

  it('the general tip follows the day number around the interleaved list', () => {
    const all = interleavedTips();
    expect(all.length).toBeGreaterThan(1);
    expect(all[0].part).toBe('practice');
    expect(all[1].part).toBe('interview');
    for (let d = day; d < day + all.length * 2; d++) expect(generalTipOfDay(d)).toEqual(all[d % all.length]);
  });
});
