// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { djb2, generalTipId, generalTipOfDay, generalTips, dayNumber, tipStoreKey } from '@/features/placement/tips';
import { markTipSeen, tipIsNew, tipOfDay, tipKey, type TipInput } from '@/features/placement/overview/tipOfDay';

const memory = (entries: Record<string, string> = {}) => ({
  entries,
  getItem: (k: string) => entries[k] ?? null,
  setItem: (k: string, v: string) => {
    entries[k] = v;
  },
});
const failing = { getItem: () => null, setItem: () => { throw new Error('quota'); } };
const now = new Date(2025, 5, 20, 9, 0);
const day = dayNumber(now);
const input = (extra: Partial<TipInput> = {}): TipInput => ({ focus: 'practice', weakestTopic: null, accuracy: null, targets: [], ...extra });
const stored = (s: ReturnType<typeof memory>, user = 7) => JSON.parse(s.entries[tipStoreKey(user)]);

describe('tip of the day', () => {
  it('shows the same tip all day', () => {
    const s = memory();
    const first = tipOfDay(input({ weakestTopic: 'Graphs' }), 7, now, s);
    expect(first?.text).toMatch(/Graphs/);
    const evening = new Date(now);
    evening.setHours(22);
    expect(tipOfDay(input({ weakestTopic: 'Graphs' }), 7, evening, s)).toEqual(first);
    expect(stored(s).today).toMatchObject({ day, v: 7, text: first?.text });
  });

  it('a new key chooses again and keeps the history', () => {
    const s = memory();
    const before = tipOfDay(input(), 7, now, s)!;
    const pinned = input({ targets: [{ kind: 'COMPANY', name: 'Acme', untried: true, weakest: null }] });
    const after = tipOfDay(pinned, 7, now, s)!;
    expect(after.text).toMatch(/Acme/);
    const { history, today } = stored(s);
    expect(today.key).toBe(tipKey(pinned));
    expect(Object.values(history)).toEqual([day, day]);
    expect(Object.keys(history)).toContain(generalTipId(before.text));
  });

  it('forgets history of 124 days and more', () => {
    const s = memory({ [tipStoreKey(7)]: JSON.stringify({ history: { old: day - 124, kept: day - 123 }, today: { day: day - 1, key: 'x', text: 'y', v: 7 } }) });
    tipOfDay(input(), 7, now, s);
    const { history } = stored(s);
    expect(history.old).toBeUndefined();
    expect(history.kept).toBe(day - 123);
  });

  it('a tip shown recently waits; the oldest-shown one is chosen', () => {
    const practice = generalTips.practice.map(generalTipId);
    const history = Object.fromEntries(practice.map((id, i) => [id, i === 5 ? day - 50 : day - 10]));
    const s = memory({ [tipStoreKey(7)]: JSON.stringify({ history }) });
    expect(tipOfDay(input(), 7, now, s)?.text).toBe(generalTips.practice[5]);
  });

  it('falls back to the general tip of the day when it cannot be stored', () => {
    expect(tipOfDay(input({ weakestTopic: 'Graphs' }), 7, now, failing)).toEqual({ text: generalTipOfDay(day)?.text, stored: false });
  });

  it('a tip is new until its text is marked seen', () => {
    const s = memory();
    expect(tipIsNew('Tip one', s)).toBe(true);
    markTipSeen('Tip one', s);
    expect([tipIsNew('Tip one', s), tipIsNew('Tip two', s)]).toEqual([false, true]);
  });
});

describe('general tips', () => {
  it('"a" has the id g:3t3a', () => {
    expect(`g:${djb2('a')}`).toBe('g:3t3a');
  });

  it.each([
    ['practice', 69],
    ['interview', 25],
    ['resume', 25],
  ] as const)('%s holds %i distinct single sentences', (part, n) => {
    const list = generalTips[part];
    expect(new Set(list).size).toBe(n);
    expect(list).toHaveLength(n);
    for (const t of list) expect(t).toMatch(/^[A-Z].*[.!]$/);
  });

  it('ids do not collide', () => {
    const all = [...generalTips.practice, ...generalTips.interview, ...generalTips.resume];
    expect(new Set(all.map(generalTipId)).size).toBe(all.length);
  });
});
