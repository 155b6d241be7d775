import { beforeEach, describe, expect, it } from 'vitest';
import { installTestBridge, type TestBridge } from '../support/bridge';
import { PlacementContentStore } from '@/lib/db/placementContentStore';
import { Database } from '@/lib/db/sql';

const v1 = 'a'.repeat(64);
const v2 = 'b'.repeat(64);
const many = (n: number, prefix: string) => Object.fromEntries(Array.from({ length: n }, (_, i) => [`${prefix}${i}`, { n: i, text: `it's "q${i}"` }]));

let bridge: TestBridge;
let store: PlacementContentStore;
beforeEach(async () => {
  bridge = await installTestBridge();
  store = new PlacementContentStore();
});

describe('placementContentStore', () => {
  it('answers nothing before a pack is stored', async () => {
    expect(await store.currentVersion()).toBeNull();
    expect(await store.response('/x')).toBeNull();
    expect(await store.questions('theory', ['1'])).toEqual([]);
    expect(await store.images()).toEqual([]);
    expect(await store.testVersions()).toEqual({});
  });

  it('stores a pack in batches of 100 rows and reads it back', async () => {
    await store.replace({
      version: v1,
      generated_at: '2026-12-01T00:00:00Z',
      responses: many(250, '/r/'),
      theory_questions: many(120, 't'),
      code_questions: { c1: { title: 'sum' } },
      images: ['img/1.png'],
      test_versions: { 17: 'h17' },
    });
    const inserts = bridge.callsOf('plugin:sql|execute').filter((c) => c.args.query.startsWith('INSERT OR REPLACE INTO responses'));
    expect(inserts.map((c) => c.args.values.length / 3)).toEqual([100, 100, 50]);
    expect(inserts.every((c) => !c.args.query.includes("it's"))).toBe(true);
    expect(await store.currentVersion()).toBe(v1);
    expect(await store.generatedAt()).toBe('2026-12-01T00:00:00Z');
    expect(await store.response('/r/249')).toEqual({ n: 249, text: `it's "q249"` });
    expect(await store.response('/r/250')).toBeNull();
    const ids = Array.from({ length: 130 }, (_, i) => `t${129 - i}`);
    const got = (await store.questions('theory', ids)) as { n: number }[];
    expect(got.map((q) => q.n)).toEqual(Array.from({ length: 120 }, (_, i) => 119 - i));
    expect(await store.questions('code', ['c1', 't1'])).toEqual([{ title: 'sum' }]);
    expect(await store.images()).toEqual(['img/1.png']);
    expect(await store.testVersion(17)).toBe('h17');
    expect(await store.testVersion('18')).toBeNull();
  });

  it('a new pack replaces the old version and the remembered values', async () => {
    await store.replace({ version: v1, responses: { '/a': 1 }, test_versions: { 1: 'x' } });
    expect(await store.testVersions()).toEqual({ 1: 'x' });
    await store.replace({ version: v2, responses: { '/b': 2 } });
    expect(await store.currentVersion()).toBe(v2);
    expect(await store.response('/a')).toBeNull();
    expect(await store.response('/b')).toBe(2);
    expect(await store.testVersions()).toEqual({});
    const db = await Database.load('sqlite:placement_content.db');
    expect(await db.select('SELECT DISTINCT version FROM responses')).toEqual([{ version: v2 }]);
  });

  it('an interrupted replace leaves the previous pack readable', async () => {
    await store.replace({ version: v1, responses: { '/a': 1 } });
    const realExecute = bridge.commands['plugin:sql|execute'];
    bridge.commands['plugin:sql|execute'] = (args: any) => {
      if (String(args.query).startsWith('INSERT OR REPLACE INTO meta')) throw 'database is locked';
      return realExecute(args);
    };
    await expect(store.replace({ version: v2, responses: { '/b': 2 } })).rejects.toBe('database is locked');
    bridge.commands['plugin:sql|execute'] = realExecute;
    const fresh = new PlacementContentStore();
    expect(await fresh.currentVersion()).toBe(v1);
    expect(await fresh.response('/a')).toBe(1);
  });
});
