// Local copies that belong to one user: a stored document's key followed by ":" and the user's
// id, so the next user on the computer neither sees nor saves over it.
type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export const userKey = (key: string, userId: number | string) => `${key}:${userId}`;

/**
 * `storage` seen by one user: the keys in `owned` read and write the user's own copies. A value
 * an earlier version kept under the bare key (before copies had owners) is taken over once, by
 * the first user who opens it, and the bare key is removed. `earlier` is where that version kept
 * it (default `storage` itself; the tab's session storage for copies that moved to local storage).
 */
export function userStorage<S extends Store>(storage: S, userId: number | string, owned: readonly string[], earlier: Store = storage): Store {
  const own = (key: string) => (owned.includes(key) ? userKey(key, userId) : key);
  return {
    getItem(key) {
      const mine = storage.getItem(own(key));
      if (mine !== null || !owned.includes(key)) return mine;
      const old = earlier.getItem(key);
      if (old === null) return null;
      try {
        storage.setItem(own(key), old);
        earlier.removeItem(key);
      } catch {
        // read as it is this time
      }
      return old;
    },
    setItem: (key, value) => storage.setItem(own(key), value),
    removeItem: (key) => storage.removeItem(own(key)),
  };
}
