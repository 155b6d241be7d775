import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge, type TestBridge } from '../support/bridge';
import { DuzivevCache } from '@/lib/native/duzivevCache';

// The four cache-file commands over a map, as the native side keeps them in files.
function cacheFiles(files: Map<string, string>) {
  return {
    save_cache_to_file: ({ key, value }: any) => void files.set(key, value),
    load_cache_from_file: ({ key }: any) => files.get(key) ?? null,
    delete_cache_file: ({ key }: any) => void files.delete(key),
    get_all_cache_keys: () => [...files.keys()],
  };
}

let files: Map<string, string>;
let bridge: TestBridge;
beforeEach(async () => {
  files = new Map();
  bridge = await installTestBridge(cacheFiles(files), { sql: false });
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('DuzivevCache', () => {
  it('stores the value with its time and reads it back', async () => {
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ['Date'] });
    await DuzivevCache.saveData('301-submission-map', { a: 1 });
    expect(JSON.parse(files.get('301-submission-map')!)).toEqual({ data: { a: 1 }, timestamp: 1_700_000_000_000 });
    expect(await DuzivevCache.loadData('301-submission-map')).toEqual({ a: 1 });
  });

  it.each([
    ['younger than the maximum age', 30_000, { a: 1 }, true],
    ['exactly the maximum age', 60_000, { a: 1 }, true],
    ['two minutes old', 120_000, null, false],
  ])('with maxAgeMs 60000, a value %s', async (_, age, expected, kept) => {
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ['Date'] });
    await DuzivevCache.saveData('k', { a: 1 });
    vi.setSystemTime(1_700_000_000_000 + age);
    expect(await DuzivevCache.loadData('k', 60_000)).toEqual(expected);
    expect(files.has('k')).toBe(kept);
  });

  it.each([
    ['missing', undefined],
    ['not JSON', '{oops'],
    ['JSON null', 'null'],
  ])('a %s file gives null', async (_, text) => {
    if (text !== undefined) files.set('k', text);
    expect(await DuzivevCache.loadData('k')).toBeNull();
  });

  it('a failing load gives null, a failing save rejects', async () => {
    bridge.commands.load_cache_from_file = () => {
      throw 'disk gone';
    };
    bridge.commands.save_cache_to_file = () => {
      throw 'disk full';
    };
    expect(await DuzivevCache.loadData('k')).toBeNull();
    await expect(DuzivevCache.saveData('k', 1)).rejects.toBe('disk full');
  });

  it('lists keys (empty on failure) and clears them all', async () => {
    await DuzivevCache.saveData('a', 1);
    await DuzivevCache.saveData('b', 2);
    expect((await DuzivevCache.getAllKeys()).sort()).toEqual(['a', 'b']);
    await DuzivevCache.clearAll();
    expect(files.size).toBe(0);
    bridge.commands.get_all_cache_keys = () => {
      throw 'nope';
    };
    expect(await DuzivevCache.getAllKeys()).toEqual([]);
  });
});
