import { describe, expect, it, vi } from 'vitest';
import { chunkUrls, firstSlot, LectureLoader, quarterChunks, scopeQuery, type Lecture } from '@/features/lectures/calendar';

const d = (s: string) => new Date(`${s}T00:00:00`);

describe('quarter chunks', () => {
  it.each([
    ['2025-11-20', '2026-02-10', [['2025-10-01', '2026-01-01'], ['2026-01-01', '2026-04-01']]],
    ['2026-01-01', '2026-01-08', [['2026-01-01', '2026-04-01']]],
    ['2026-03-31', '2026-04-01', [['2026-01-01', '2026-04-01']]],
    ['2026-03-31', '2026-04-02', [['2026-01-01', '2026-04-01'], ['2026-04-01', '2026-07-01']]],
  ])('%s to %s', (start, end, chunks) => {
    expect(quarterChunks(d(start), d(end)).map((c) => [c.start, c.end])).toEqual(chunks);
  });
});

describe('scope preference', () => {
  it.each([
    [{ branch_id: 3, division_id: 4, sub_cat_id: 5, instructor_id: 6 }, '&branch_id=3'],
    [{ branch_id: '', division_id: 4, sub_cat_id: 5 }, '&division_id=4'],
    [{ sub_cat_id: 5, instructor_id: 6, sub_inst_id: 7 }, '&sub_cat_id=5'],
    [{ instructor_id: 6, sub_inst_id: 7 }, '&instructor_id=6&sub_inst_id=7'],
    [{ instructor_id: 6 }, '&instructor_id=6&sub_inst_id=6'],
    [{}, null],
  ])('%j', (scope, query) => {
    expect(scopeQuery(scope)).toBe(query);
  });

  it('asks nothing without a scope', () => {
    expect(chunkUrls(d('2026-01-01'), d('2026-02-01'), {})).toEqual([]);
  });
});

const row = (id: number, start = '2026-01-05T09:00:00') => ({ lecture_id: id, course_title: `L${id}`, start_time: start, end_time: start });

describe('loading', () => {
  const range = [d('2025-12-01'), d('2026-01-20')] as const;
  const scope = { sub_cat_id: 9 };

  it('merges the chunks, keeps one of each lecture and skips a failed chunk', async () => {
    const fetch = vi.fn(async (url: string) => {
      if (url.includes('start_date_str=2025-10-01')) return { data: [row(1), row(2)] };
      throw new Error('down');
    });
    const loader = new LectureLoader(fetch, () => true);
    expect((await loader.load(...range, scope)).lectures.map((l) => l.id)).toEqual(['1', '2']);

    const both = vi.fn(async (_url: string) => ({ data: [row(2), row(3), { no_id: 1 }] }));
    const r = await new LectureLoader(both, () => true).load(...range, scope);
    expect(r.lectures.map((l) => l.id)).toEqual(['2', '3']);
    expect(both.mock.calls.map(([u]) => u)).toEqual([
      expect.stringMatching(/\/teacher\/lecture\/new\?page=1&limit=0&start_date_str=2025-10-01&end_date_str=2026-01-01&sub_cat_id=9$/),
      expect.stringMatching(/start_date_str=2026-01-01&end_date_str=2026-04-01&sub_cat_id=9$/),
    ]);
  });

  it('rejects when every chunk failed', async () => {
    const loader = new LectureLoader(async () => Promise.reject(new Error('down')), () => true);
    await expect(loader.load(...range, scope)).rejects.toThrow('down');
  });

  it('does not fetch the same set of URLs twice in a row unless forced', async () => {
    const fetch = vi.fn(async () => ({ data: [row(1)] }));
    const loader = new LectureLoader(fetch, () => true);
    await loader.load(...range, scope);
    await loader.load(d('2025-12-02'), d('2026-01-21'), scope);
    expect(fetch).toHaveBeenCalledTimes(2);
    await loader.load(...range, scope, { force: true });
    expect(fetch).toHaveBeenCalledTimes(4);
    await loader.load(...range, { sub_cat_id: 10 });
    expect(fetch).toHaveBeenCalledTimes(6);
  });

  it('warms around the view and today, skipping URLs in flight, and not offline', async () => {
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const fetch = vi.fn(async () => (await gate, { data: [] }));
    let online = true;
    const loader = new LectureLoader(fetch, () => online);
    const loading = loader.load(d('2026-05-04'), d('2026-05-11'), scope);
    const warmed = loader.warm(d('2026-05-04'), d('2026-05-11'), scope, d('2026-07-02'));
    // view ± 30 days spans 2026-04-04..2026-06-10 (Q2, in flight); today ± 7 days spans Q2 and Q3
    expect(warmed).toEqual([expect.stringContaining('start_date_str=2026-07-01&end_date_str=2026-10-01')]);
    release();
    await loading;
    online = false;
    expect(loader.warm(d('2026-05-04'), d('2026-05-11'), scope)).toEqual([]);
  });
});

describe('first slot', () => {
  const at = (time: string) => ({ start: `2026-01-05T${time}:00` }) as Lecture;
  it.each([
    ['09:10', '08:30:00'],
    ['09:20', '09:00:00'],
    ['09:45', '09:30:00'],
    ['09:50', '09:30:00'],
    ['00:05', '00:00:00'],
  ])('earliest at %s starts the day at %s', (time, slot) => {
    expect(firstSlot([at('14:00'), at(time)])).toBe(slot);
  });

  it('starts at 06:00 without lectures', () => {
    expect(firstSlot([])).toBe('06:00:00');
  });
});
