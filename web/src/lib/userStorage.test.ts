import { describe, expect, it } from 'vitest';
import { userKey, userStorage } from './userStorage';

const memory = () => {
  const m = new Map<string, string>();
  return { m, getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v), removeItem: (k: string) => void m.delete(k) };
};

describe('a user\'s own local copies', () => {
  it('keeps each user\'s copy apart and leaves other keys alone', () => {
    const s = memory();
    const a = userStorage(s, 301, ['sqlDatabases']);
    const b = userStorage(s, 302, ['sqlDatabases']);
    a.setItem('sqlDatabases', 'A');
    a.setItem('theme', 'dark');
    expect(b.getItem('sqlDatabases')).toBeNull();
    expect(a.getItem('sqlDatabases')).toBe('A');
    expect(b.getItem('theme')).toBe('dark');
    expect([...s.m.keys()].sort()).toEqual([userKey('sqlDatabases', 301), 'theme']);
  });

  it('an unowned copy of an earlier version goes to the first user who opens it, once', () => {
    const s = memory();
    s.setItem('sqlDatabases', 'old');
    expect(userStorage(s, 301, ['sqlDatabases']).getItem('sqlDatabases')).toBe('old');
    expect(userStorage(s, 302, ['sqlDatabases']).getItem('sqlDatabases')).toBeNull();
    expect(s.getItem('sqlDatabases')).toBeNull();
  });

  it('a copy an earlier version kept in another storage is moved into the user\'s own, once', () => {
    const local = memory();
    const session = memory();
    session.setItem('pp_runner_queue:900', 'waiting');
    const own = userStorage(local, 301, ['pp_runner_queue:900'], session);
    expect(own.getItem('pp_runner_queue:900')).toBe('waiting');
    expect([...local.m.entries()]).toEqual([[userKey('pp_runner_queue:900', 301), 'waiting']]);
    expect(session.m.size).toBe(0);
    expect(userStorage(local, 302, ['pp_runner_queue:900'], session).getItem('pp_runner_queue:900')).toBeNull();
  });
});
