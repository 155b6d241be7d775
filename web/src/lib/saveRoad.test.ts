import { describe, expect, it } from 'vitest';
import { changedFields, conflictText, saveOverBase } from './saveRoad';
import { threeWayMerge } from './workingCopy';

type Doc = { name: string; owner: string; projects: { title: string; points: string[] }[] };
const doc = (over: Partial<Doc> = {}): Doc => ({ name: 'North', owner: 'Olga', projects: [{ title: 'P1', points: ['a'] }], ...over });

/** A server that keeps what it is sent and moves its version on every write. */
function server(initial: Doc) {
  let state = { value: initial, version: 'v1' };
  let n = 1;
  const writes: { next: Doc; changed: string[] }[] = [];
  return {
    writes,
    get state() {
      return state;
    },
    changeElsewhere(value: Doc) {
      state = { value, version: `v${++n}` };
    },
    readCurrent: async () => state,
    write: async (next: Doc, changed: string[]) => {
      writes.push({ next, changed });
      state = { value: next, version: `v${++n}` };
      return state;
    },
  };
}

describe('saving over the version the edits started from', () => {
  it('sends only the changed fields when nothing changed elsewhere', async () => {
    const s = server(doc());
    const out = await saveOverBase({ base: s.state, value: doc({ owner: 'Omar' }), readCurrent: s.readCurrent, write: s.write });
    expect(out.status).toBe('saved');
    expect(s.writes).toEqual([{ next: doc({ owner: 'Omar' }), changed: ['owner'] }]);
  });

  it('keeps a change made elsewhere to another field: both changes kept', async () => {
    const s = server(doc());
    const base = s.state;
    s.changeElsewhere(doc({ name: 'North Campus' }));
    await saveOverBase({ base, value: doc({ owner: 'Omar' }), readCurrent: s.readCurrent, write: s.write });
    expect(s.state.value).toEqual(doc({ name: 'North Campus', owner: 'Omar' }));
    expect(s.writes[0].changed).toEqual(['owner']);
  });

  it('asks when both changed one field, and writes only what the user then chose', async () => {
    const s = server(doc());
    const base = s.state;
    s.changeElsewhere(doc({ name: 'Theirs' }));
    const opts = { base, value: doc({ name: 'Mine' }), readCurrent: s.readCurrent, write: s.write };
    expect(await saveOverBase(opts)).toMatchObject({ status: 'conflict', sections: ['name'] });
    expect(s.writes).toEqual([]);
    expect(await saveOverBase({ ...opts, resolution: 'keepNewer' })).toMatchObject({ status: 'kept' });
    expect(s.writes).toEqual([]);
    await saveOverBase({ ...opts, resolution: 'useEdits' });
    expect(s.state.value.name).toBe('Mine');
  });

  it('a project added elsewhere survives an edit of another project', async () => {
    const s = server(doc());
    const base = s.state;
    s.changeElsewhere(doc({ projects: [{ title: 'P1', points: ['a'] }, { title: 'P2', points: [] }] }));
    const out = await saveOverBase({ base, value: doc({ projects: [{ title: 'P1', points: ['a, better'] }] }), readCurrent: s.readCurrent, write: s.write });
    expect(out.status).toBe('saved');
    expect(s.state.value.projects).toEqual([{ title: 'P1', points: ['a, better'] }, { title: 'P2', points: [] }]);
  });

  it('writes as it stands when the server copy cannot be read', async () => {
    const s = server(doc());
    const out = await saveOverBase({ base: s.state, value: doc({ owner: 'Omar' }), readCurrent: () => Promise.reject(new Error('offline')), write: s.write });
    expect(out.status).toBe('saved');
    expect(s.writes[0].changed).toEqual(['owner']);
  });

  it('sends nothing when the server already holds the edits', async () => {
    const s = server(doc());
    const base = s.state;
    s.changeElsewhere(doc({ owner: 'Omar' }));
    expect(await saveOverBase({ base, value: doc({ owner: 'Omar' }), readCurrent: s.readCurrent, write: s.write })).toMatchObject({ status: 'saved', changed: [] });
    expect(s.writes).toEqual([]);
  });
});

describe('the list merge', () => {
  const p = (title: string, id?: number) => (id === undefined ? { title } : { id, title });
  it.each([
    ['added on one side', [p('A')], [p('A')], [p('A'), p('B')], [p('A'), p('B')], []],
    ['added on both sides', [p('A')], [p('A'), p('C')], [p('A'), p('B')], [p('A'), p('B'), p('C')], []],
    ['removed on one side, changed on none', [p('A'), p('B')], [p('A')], [p('A'), p('B')], [p('A')], []],
    ['changed on one side, added on the other', [p('A')], [p('A2')], [p('A'), p('B')], [p('A2'), p('B')], []],
    ['both changed one entry', [p('A')], [p('A2')], [p('A3')], [p('A3')], ['l.0.title']],
    ['by id: theirs reordered, mine changed one', [p('A', 1), p('B', 2)], [p('A', 1), p('B2', 2)], [p('B', 2), p('A', 1)], [p('B2', 2), p('A', 1)], []],
    ['by id: theirs removed what mine changed', [p('A', 1), p('B', 2)], [p('A', 1), p('B2', 2)], [p('A', 1)], [p('A', 1)], ['l.2']],
    ['plain values stay one field', ['a'], ['a', 'b'], ['z', 'a'], ['z', 'a'], ['l']],
  ])('%s', (_, original, mine, theirs, merged, conflicts) => {
    expect(threeWayMerge<unknown>({ l: original }, { l: mine }, { l: theirs })).toEqual({ merged: { l: merged }, conflicts });
  });
});

it('names the changed fields and words a conflict by its version', () => {
  expect(changedFields({ a: 1, b: [1] }, { a: 1, b: [2], c: 0 })).toEqual(['b', 'c']);
  expect(conflictText('institute', '2026-03-05T14:07:00', ['name', 'owner_name'], (s) => ({ name: 'Name', owner_name: 'Owner Name' })[s] ?? s)).toBe(
    'This institute was changed on March 5, 2026 at 2:07 PM after these edits (Name, Owner Name).',
  );
});

it('words a conflict of a record whose versions carry no date as changed elsewhere', () => {
  expect(conflictText('note', null, [])).toBe('This note was changed elsewhere since these edits.');
  expect(conflictText('project', null, ['index.html'])).toBe('This project was changed elsewhere since these edits (index.html).');
});
