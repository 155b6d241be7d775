// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { guardDecision, safeRedirectPath } from './guard';
import { allowListA, allowListB, allowListC, routes } from './routes';

const user = (role_id: number) => ({ user_id: 1, role_id });

describe('route guard', () => {
  it.each([
    // path, role (null: no token), expected
    ['/_error', null, { kind: 'replace', to: '/404' }],
    ['/certificate/view', null, { kind: 'stop' }],
    ['/certificate/anything/else', 3, { kind: 'stop' }],
    ['/app', null, { kind: 'replace', to: '/sign_in' }],
    ['/panel/students', null, { kind: 'replace', to: '/sign_in' }],
    ['/test/view', null, { kind: 'stop' }],
    ['/virtual_labs/ide', null, { kind: 'stop' }],
    ['/sign_in', null, { kind: 'stop' }],
    ['/', null, { kind: 'stop' }],
    ['/placement_preparation', null, { kind: 'stop' }],
    ['/app/placement_preparation', null, { kind: 'replace', to: '/sign_in' }],
    ['/', 3, { kind: 'push', to: '/app' }],
    ['/', 1, { kind: 'push', to: '/panel' }],
    ['/', 6, { kind: 'push', to: '/panel' }],
    ['/app', 3, { kind: 'stop' }],
    ['/app', 1, { kind: 'stop' }],
    ['/panel/students', 3, { kind: 'push', to: '/app' }],
    ['/panel', 3, { kind: 'push', to: '/app' }],
    ['/panel/team', 4, { kind: 'replace', to: '/panel' }],
    ['/panel/categories', 4, { kind: 'stop' }],
    ['/panel/categories', 2, { kind: 'push', to: '/panel' }],
    ['/panel/test_result/', 2, { kind: 'stop' }],
    ['/panel/test_result/', 5, { kind: 'stop' }],
    ['/panel/team', 5, { kind: 'push', to: '/panel' }],
    ['/panel/team', 1, { kind: 'stop' }],
    ['/panel/team', 6, { kind: 'stop' }],
    ['/panel/team', 7, { kind: 'stop' }],
    ['/panel/team', 8, { kind: 'stop' }],
    ['/panel/team', 100, { kind: 'stop' }],
    ['/panel/team', 42, { kind: 'stop' }],
  ] as const)('%s with role %s', (path, role, expected) => {
    const step = guardDecision({ path, hasToken: role !== null, payload: role === null ? null : user(role) });
    expect(step).toEqual(expected);
  });

  it('clears a token whose payload does not decode', () => {
    expect(guardDecision({ path: '/app', hasToken: true, payload: null })).toEqual({ kind: 'replace', to: '/sign_in', clearToken: true });
  });

  it('allow-list entries are routes of the table or known staff paths', () => {
    // "/panel/notice", "/panel/live-classes" and "/panel/virtual_labs/v" are listed without a page.
    const extra = new Set(['/panel/notice', '/panel/live-classes', '/panel/virtual_labs/v']);
    for (const list of [allowListA, allowListB, allowListC]) {
      for (const p of list) expect(p in routes || extra.has(p), p).toBe(true);
    }
    expect([allowListA.size, allowListB.size, allowListC.size]).toEqual([33, 40, 20]);
  });
});

describe('redirect targets', () => {
  it.each([
    ['/app/online_test', '/app/online_test'],
    ['/app/online_test?x=1#h', '/app/online_test?x=1#h'],
    ['//evil.example/x', null],
    ['/\\evil.example', null],
    ['https://evil.example/', null],
    ['javascript:alert(1)', null],
    ['app', null],
    ['/a\nb', null],
    [42, null],
  ])('%s -> %s', (value, expected) => {
    expect(safeRedirectPath(value)).toBe(expected);
  });
});
