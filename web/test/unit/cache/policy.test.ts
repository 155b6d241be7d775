// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { policyFor, policyRuleCount } from '@/lib/cache/policy';
import { cacheUrl, inCacheScope, rewriteToSecondary } from '@/lib/cache/key';

const api = 'https://api.example.test/api/v1';
const sapi = 'https://api.example.test/sapi/v1';

describe('policy table', () => {
  it('has its 52 rules', () => expect(policyRuleCount).toBe(52));

  it.each([
    [`${api}/teacher/lecture/new?from=1&to=2`, 'USER_DATA', -1, false],
    [`${api}/teacher/lecture/overall`, 'NO_CACHE', 0, false],
    [`${api}/admin/attendence/sheet`, 'NO_CACHE', 0, false],
    [`${api}/auth/login`, 'NO_CACHE', 0, false],
    [`${api}/auth/profile`, 'DYNAMIC', 86_400_000, false],
    [`${sapi}/placement/attempt/5`, 'NO_CACHE', 0, false],
    [`${sapi}/ai/hr`, 'NO_CACHE', 0, false],
    [`${sapi}/ai/result/9`, 'USER_DATA', -1, true],
    [`${sapi}/company/list`, 'USER_DATA', -1, true],
    [`${sapi}/code/questions/7/hints`, 'USER_DATA', -1, true],
    [`${sapi}/code/roadmaps`, 'DYNAMIC', 86_400_000, true],
    [`${api}/admin/dashboard/stats`, 'REALTIME', 600_000, false],
    [`${api}/subjects/4`, 'STATIC', -1, false],
    [`${api}/user/profile`, 'USER_DATA', -1, false],
    [`${api}/test/result/3`, 'REALTIME', 300_000, false],
    [`${api}/timetable/week`, 'REALTIME', 1_800_000, false],
    [`${api}/courses?page=2`, 'DYNAMIC', 86_400_000, false],
    [`${api}/blog/1`, 'DYNAMIC', 3_600_000, false],
    [`${api}/something/else`, 'DYNAMIC', 86_400_000, false],
    ['panel-dashboard-snapshot:7', 'USER_DATA', -1, false],
    [`${api}/list?next=/auth/login`, 'DYNAMIC', 86_400_000, false],
  ])('%s -> %s %i %s', (url, category, ttl, networkFirst) => {
    expect(policyFor(url)).toEqual({ category, ttl, networkFirst });
  });
});

describe('cache URLs', () => {
  it.each([
    ['/x', { b: 2, a: 1 }, undefined, '/x?a=1&b=2'],
    ['/x?z=9', { b: 2, a: 1 }, undefined, '/x?z=9&a=1&b=2'],
    ['/x?z=9&y=1', undefined, undefined, '/x?z=9&y=1'],
    ['/x', { B: 1, a: 2 }, undefined, '/x?B=1&a=2'],
    ['/x', { a: null, b: undefined, c: 0 }, undefined, '/x?c=0'],
    ['/x', { 'q s': 'a&b=c' }, undefined, '/x?q%20s=a%26b%3Dc'],
    ['/courses', {}, api, `${api}/courses`],
    ['courses', { p: 1 }, `${api}/`, `${api}/courses?p=1`],
    [`${sapi}/company`, undefined, api, `${sapi}/company`],
  ])('%s + %j on %s', (url, params, base, expected) => {
    expect(cacheUrl(url, params as any, base)).toBe(expected);
  });
});

describe('secondary API base', () => {
  it.each([
    ['/company', true],
    ['/company/12/rounds', true],
    ['/companyx', false],
    ['/aiinterview/', true],
    ['/ai/result/5', true],
    ['/ai/result/5/x', false],
    ['/ai/hr', true],
    ['/ai/other', false],
    ['/checkIfEnrolled', true],
    ['/checkIfEnrolled/3', false],
    ['/admin/resume_templates/2', true],
    ['/resume/summary', true],
    ['/resume/other', false],
    ['/code/submissions?page=1', true],
    ['/code/teacher/dsa-stats', true],
    ['/compiler/prewarm', true],
    ['/insert/excel/status', true],
    ['/newsletter', true],
    ['/theory/questions/4', true],
    ['/theory/questions/upload', false],
    ['/placement', true],
    ['/placement_preparation', false],
    ['/courses', false],
  ])('%s -> %s', (rest, moved) => {
    expect(rewriteToSecondary(`${api}${rest}`, api, sapi)).toBe(moved ? `${sapi}${rest}` : `${api}${rest}`);
  });

  it('leaves other hosts alone', () => {
    expect(rewriteToSecondary('https://other.test/api/v1/company', api, sapi)).toBe('https://other.test/api/v1/company');
  });
});

describe('cache scope', () => {
  it.each([
    ['/relative', true],
    [`${api}/x`, true],
    ['https://api.example.test/sapi/v1/x', true],
    ['https://api.example.test.evil.test/api/v1/x', false],
    ['https://cdn.test/a.png', false],
    ['HTTP://cdn.test/a.png', false],
  ])('%s -> %s', (url, inside) => {
    expect(inCacheScope(url, api, 'https://api.example.test')).toBe(inside);
  });
});
