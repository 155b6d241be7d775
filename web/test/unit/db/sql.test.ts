import { beforeEach, describe, expect, it } from 'vitest';
import { installTestBridge, type TestBridge } from '../support/bridge';
import { Database, rowObjects } from '@/lib/db/sql';

describe('rowObjects', () => {
  it.each([
    ['row objects as they are', [{ a: 1 }, { a: 2 }], [{ a: 1 }, { a: 2 }]],
    ['nothing', [], []],
    ['not an array', null, []],
    [
      'blocks spelled out, in order',
      [
        { columns: ['id', 'name'], rows: [[1, 'x'], [2, null]] },
        { columns: ['n'], rows: [[3]] },
      ],
      [{ id: 1, name: 'x' }, { id: 2, name: null }, { n: 3 }],
    ],
    ['a block without rows', [{ columns: ['a'], rows: [] }], []],
    // A row object that merely has members called so is not a block.
    ['an object row named like a block', [{ columns: 'c', rows: 'r' }], [{ columns: 'c', rows: 'r' }]],
  ])('%s', (_, answer, rows) => {
    expect(rowObjects(answer)).toEqual(rows);
  });

  it('keeps a column called __proto__ as a plain member', () => {
    const [row] = rowObjects<Record<string, unknown>>([{ columns: ['__proto__', 'b'], rows: [[{ polluted: true }, 2]] }]);
    expect(Object.getPrototypeOf(row)).toBe(Object.prototype);
    expect(Object.keys(row)).toEqual(['__proto__', 'b']);
    expect(({} as any).polluted).toBeUndefined();
  });
});

describe('Database.select', () => {
  let bridge: TestBridge;
  beforeEach(async () => {
    bridge = await installTestBridge({
      'plugin:sql|load': ({ db }) => db,
      'plugin:sql|select': () => [{ columns: ['k', 'v'], rows: [['a', 1], ['b', 2]] }],
    });
  });

  it('asks for the short form and answers row objects', async () => {
    const db = await Database.load('sqlite:t.db');
    expect(await db.select('SELECT k, v FROM t WHERE v > $1', [0])).toEqual([
      { k: 'a', v: 1 },
      { k: 'b', v: 2 },
    ]);
    expect(bridge.callsOf('plugin:sql|select')[0].args).toEqual({
      db: 'sqlite:t.db',
      query: 'SELECT k, v FROM t WHERE v > $1',
      values: [0],
      rows: 'columns',
    });
  });
});
