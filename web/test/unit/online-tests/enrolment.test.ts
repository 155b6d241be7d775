import { afterEach, describe, expect, it, vi } from 'vitest';
import axios from 'axios';
import { useFakeServer, type FakeServer } from '../support/fakeServer';
import { checkEnrolment, enrolmentCacheKey, enrolmentTimeoutMs } from '@/lib/enrolment';

let fake: FakeServer;
useFakeServer((s) => (fake = s));

const path = 'GET /sapi/v1/checkIfEnrolled';
const client = axios.create({ adapter: 'http' });
const check = (userId: unknown = 301, token: string | null = 'tok') =>
  checkEnrolment(userId, { client, url: `${fake.origin}/sapi/v1/checkIfEnrolled`, token: () => token, storage: localStorage });

afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
});

describe('enrolment check', () => {
  it.each([
    ['data true', 200, { data: true }, 'enrolled'],
    ['data false', 200, { data: false }, 'not-enrolled'],
    ['data neither', 200, { data: 'yes' }, 'undetermined'],
    ['401', 401, { message: 'Unauthorized' }, 'sign-in'],
    ['400 about the JWT', 400, { message: 'JWT malformed' }, 'sign-in'],
    ['400 about the user id', 400, { message: 'Missing User ID' }, 'sign-in'],
    ['400 about the token', 400, { message: 'Token revoked' }, 'sign-in'],
    ['400 about something else', 400, { message: 'Bad course' }, 'undetermined'],
    ['500', 500, { message: 'down' }, 'undetermined'],
  ])('%s', async (_, status, body, outcome) => {
    fake.route(path, () => ({ status, body }));
    expect(await check()).toBe(outcome);
    expect(fake.requests('GET', '/sapi/v1/checkIfEnrolled')[0].headers.authorization).toBe('Bearer tok');
  });

  it('is undetermined when the server cannot be reached', async () => {
    fake.setDown(true);
    expect(await check()).toBe('undetermined');
  });

  it('gives up after 15 s without an answer', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    fake.route(path, () => new Promise(() => undefined));
    const pending = check();
    await vi.waitFor(() => expect(fake.requests('GET', '/sapi/v1/checkIfEnrolled')).toHaveLength(1), { interval: 5 });
    await vi.advanceTimersByTimeAsync(enrolmentTimeoutMs - 100);
    let settled = false;
    void pending.then(() => (settled = true));
    await Promise.resolve();
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(200);
    expect(await pending).toBe('undetermined');
  });

  it('needs a sign-in without a token, and asks nothing', async () => {
    expect(await check(301, null)).toBe('sign-in');
    expect(fake.log).toHaveLength(0);
  });

  it("uses the cached status of this user only; another user's is not looked at", async () => {
    fake.route(path, () => ({ status: 200, body: { data: true } }));
    localStorage.setItem(enrolmentCacheKey, JSON.stringify({ isEnrolled: false, timestamp: 1, userId: 301 }));
    expect(await check(301)).toBe('not-enrolled');
    expect(await check('301', null)).toBe('not-enrolled');
    expect(fake.log).toHaveLength(0);
    expect(await check(302)).toBe('enrolled');
    expect(fake.log).toHaveLength(1);
    localStorage.setItem(enrolmentCacheKey, '{broken');
    expect(await check(301)).toBe('enrolled');
  });
});
