import type { Cache } from '@/features/online-tests';

/** Native cache files held in memory, by key; `values` holds what was stored. */
export function memoryCache(values: Record<string, unknown> = {}): { cache: Cache; values: Record<string, unknown> } {
  const cache = {
    loadData: async (key: string) => (key in values ? values[key] : null),
    readData: async (key: string) => (key in values ? values[key] : null),
    saveData: async (key: string, value: unknown) => {
      values[key] = value;
    },
  };
  return { cache: cache as unknown as Cache, values };
}
