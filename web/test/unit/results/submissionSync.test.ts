import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import axios from 'axios';
import { installTestBridge } from '../support/bridge';
import { mintToken, startFakeServer } from '../../fake-server/server.mjs';
import { SubmissionSync, applySyncResults, papersToSend, type StatusMap } from '@/lib/results/submissionSync';

let fake: Awaited<ReturnType<typeof startFakeServer>>;
let files: Map<string, string>;
let clock: number;
let token: string | null;
let userId: number;

beforeAll(async () => {
  fake = await startFakeServer();
});
afterAll(() => fake.close());

beforeEach(async () => {
  files = new Map();
  await installTestBridge(
    {
      save_cache_to_file: ({ key, value }) => void files.set(key, value),
      load_cache_from_file: ({ key }) => files.get(key) ?? null,
      delete_cache_file: ({ key }) => void files.delete(key),
    },
    { sql: false },
  );
  fake.log.length = 0;
  fake.route('POST /sapi/v1/sync/attempts', (req, body: any) => ({ status: 200, body: { results: body.map((p: any) => `ok ${p.attempt_id}`) } }));
  clock = 1_700_000_000_000;
  token = mintToken({ user_id: 301, role_id: 3 });
  userId = 301;
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

const put = (key: string, value: unknown) => files.set(key, JSON.stringify({ data: JSON.stringify(value), timestamp: 0 }));
const read = (key: string) => JSON.parse(JSON.parse(files.get(key)!).data);
const sync = () =>
  new SubmissionSync({ client: axios.create({ adapter: 'http' }), site: fake.origin, userId: () => userId, token: () => token, now: () => clock });
const uploads = () => fake.requests('POST', '/sapi/v1/sync/attempts');

describe('choosing and applying', () => {
  it('holds back a rejection of the same attempt for 30 minutes only', () => {
    const map = { a: { attempt_id: 'x1' }, b: { attempt_id: 'y2' }, c: { attempt_id: 'z1' }, d: { attempt_id: 'w1' } };
    const statuses: StatusMap = {
      a: { state: 'rejected', reason: '', attempt_id: 'x1', at: clock - 1_799_999 },
      b: { state: 'rejected', reason: '', attempt_id: 'y1', at: clock },
      c: { state: 'retry', reason: '', attempt_id: 'z1', at: clock },
      d: { state: 'rejected', reason: '', attempt_id: 'w1', at: clock - 1_800_000 },
    };
    expect(papersToSend(map, statuses, clock).map((p) => p.testId)).toEqual(['b', 'c', 'd']);
  });

  it('accepts texts, records refusals, leaves newer attempts alone and refuses replies of another length', () => {
    const sent = ['a', 'b', 'c', 'd', 'e'].map((t) => ({ testId: t, submission: { attempt_id: `${t}1` } }));
    const map = { a: { attempt_id: 'a1' }, b: { attempt_id: 'b1' }, c: { attempt_id: 'c1' }, d: { attempt_id: 'd2' }, e: { attempt_id: 'e1' } };
    const reply = {
      results: ['saved', 'ERROR:maximum attempts reached', null, 'saved', ''],
      items: [{}, { status: 'rejected' }, {}, {}, {}],
    };
    const old: StatusMap = { gone: { state: 'retry', reason: '', attempt_id: 1, at: 0 } };
    const r = applySyncResults(sent, reply, map, old, clock)!;
    expect(r.accepted).toEqual(['a']);
    expect(r.map).toEqual({ b: { attempt_id: 'b1' }, c: { attempt_id: 'c1' }, d: { attempt_id: 'd2' }, e: { attempt_id: 'e1' } });
    expect(r.statuses).toEqual({
      b: { state: 'rejected', reason: 'maximum attempts reached', attempt_id: 'b1', at: clock },
      c: { state: 'retry', reason: 'no answer for this paper', attempt_id: 'c1', at: clock },
      e: { state: 'retry', reason: '', attempt_id: 'e1', at: clock },
    });
    expect(applySyncResults(sent, { results: ['x'] }, map, {}, clock)).toBeNull();
    expect(applySyncResults(sent, {}, map, {}, clock)).toBeNull();
  });
});

describe('result sync runs', () => {
  it('uploads due submissions, applies the answer and forgets accepted attempt ids', async () => {
    put('301-submission-map', { 7: { attempt_id: 'o1', test_id: 7 }, 8: { attempt_id: 'o2', test_id: 8 } });
    put('301-test-attempt-ids', { 7: 'o1', 8: 'o2', 9: 'o3' });
    fake.route('POST /sapi/v1/sync/attempts', () => ({ status: 200, body: { results: ['ok', 'ERROR:invalid test id'] } }));
    const r = await sync().trigger();
    expect(r).toEqual({ status: 'success', message: 'Synced', data: { results: ['ok', 'ERROR:invalid test id'] } });
    expect(uploads()[0].body).toEqual([{ attempt_id: 'o1', test_id: 7 }, { attempt_id: 'o2', test_id: 8 }]);
    expect(uploads()[0].headers.authorization).toBe(`Bearer ${token}`);
    expect(read('301-submission-map')).toEqual({ 8: { attempt_id: 'o2', test_id: 8 } });
    expect(read('301-submission-status')).toEqual({ 8: { state: 'retry', reason: 'invalid test id', attempt_id: 'o2', at: clock } });
    expect(read('301-test-attempt-ids')).toEqual({ 8: 'o2', 9: 'o3' });
  });

  it('takes the results of an error reply; reports every early end', async () => {
    put('301-submission-map', { 7: { attempt_id: 'o1' } });
    fake.route('POST /sapi/v1/sync/attempts', () => ({ status: 422, body: { results: ['ERROR:attempted at out of test window'], items: [{ status: 'rejected' }] } }));
    expect((await sync().trigger()).message).toBe('Synced');
    expect(read('301-submission-status')[7].state).toBe('rejected');
    expect(await sync().trigger()).toEqual({ status: 'success', message: 'No submissions due', data: null });
    fake.route('POST /sapi/v1/sync/attempts', () => ({ status: 500, body: { message: 'down' } }));
    clock += 1_800_000;
    expect(await sync().trigger()).toMatchObject({ status: 'failed', message: 'Request failed with status code 500' });
    fake.route('POST /sapi/v1/sync/attempts', () => ({ status: 200, body: { nothing: true } }));
    expect(await sync().trigger()).toEqual({ status: 'failed', message: 'Unexpected reply', data: null });
    token = null;
    expect(await sync().trigger()).toEqual({ status: 'failed', message: 'Not authenticated', data: null });
    files.clear();
    expect(await sync().trigger()).toEqual({ status: 'success', message: 'No submissions to sync', data: null });
    put('301-submission-map', {});
    expect((await sync().trigger()).message).toBe('No submissions to sync');
    userId = 0;
    expect(await sync().trigger()).toEqual({ status: 'failed', message: 'No user ID', data: null });
  });

  it.each([
    // which read fails, as the n-th read of that file in the run
    { file: '301-submission-map', nth: 2, when: 'the map read again after the reply' },
    { file: '301-submission-status', nth: 1, when: 'the status map' },
    { file: '301-test-attempt-ids', nth: 1, when: 'the attempt ids' },
    { file: '301-submission-map', nth: 1, when: 'the first map read' },
  ])('a failed read of $when ends the run without writing any file', async ({ file, nth }) => {
    put('301-submission-map', { 7: { attempt_id: 'o1', test_id: 7 }, 11: { attempt_id: 'o2', test_id: 11 } });
    put('301-submission-status', { 11: { state: 'retry', reason: 'server busy', attempt_id: 'o2', at: 1 } });
    put('301-test-attempt-ids', { 7: 'o1', 11: 'o2' });
    fake.route('POST /sapi/v1/sync/attempts', () => ({ status: 200, body: { results: ['ok', 'ERROR:server busy'] } }));
    const before = new Map(files);
    let reads = 0;
    await installTestBridge(
      {
        save_cache_to_file: ({ key, value }) => void files.set(key, value),
        load_cache_from_file: ({ key }) => {
          if (key === file && ++reads === nth) throw 'Failed to read cache file: Permission denied (os error 13)';
          return files.get(key) ?? null;
        },
      },
      { sql: false },
    );
    const r = await sync().trigger();
    expect(r).toMatchObject({ status: 'failed', message: 'Failed to read cache file: Permission denied (os error 13)' });
    expect(files).toEqual(before);
    expect(read('301-submission-map')[11]).toEqual({ attempt_id: 'o2', test_id: 11 });
  });

  it('an attempt-id file that holds no object after an accepted upload is left as it is, and the paper is not sent again', async () => {
    put('301-submission-map', { 7: { attempt_id: 'o1', test_id: 7 }, 11: { attempt_id: 'o2', test_id: 11 } });
    files.set('301-test-attempt-ids', JSON.stringify({ data: '{"7": "o1",', timestamp: 0 }));
    const ids = files.get('301-test-attempt-ids');
    fake.route('POST /sapi/v1/sync/attempts', () => ({ status: 200, body: { results: ['ok', 'ERROR:server busy'] } }));
    expect(await sync().trigger()).toMatchObject({ status: 'success', message: 'Synced' });
    expect(read('301-submission-map')).toEqual({ 11: { attempt_id: 'o2', test_id: 11 } });
    expect(read('301-submission-status')[11]).toMatchObject({ state: 'retry', attempt_id: 'o2' });
    expect(files.get('301-test-attempt-ids')).toBe(ids);
    fake.route('POST /sapi/v1/sync/attempts', (req, body: any) => ({ status: 200, body: { results: body.map((p: any) => `ok ${p.attempt_id}`) } }));
    await sync().trigger();
    expect(uploads().map((u: any) => u.body.map((p: any) => p.attempt_id))).toEqual([['o1', 'o2'], ['o2']]);
    expect(read('301-submission-map')).toEqual({});
  });

  // what the program answers for each kind of damage, or the text the file holds
  const damage = [
    { kind: 'a cut wrapper', text: '{"data": "{\\"7\\": {', error: null },
    { kind: 'bytes that are not text', text: null, error: 'Failed to read cache file: stream did not contain valid UTF-8' },
    { kind: 'a folder', text: null, error: 'Failed to read cache file: Is a directory (os error 21)' },
    { kind: 'a special file', text: null, error: 'Failed to read cache file: Not a regular file' },
  ];
  const damaged = (file: string, d: (typeof damage)[number]) =>
    installTestBridge(
      {
        save_cache_to_file: ({ key, value }) => void files.set(key, value),
        load_cache_from_file: ({ key }) => {
          if (key !== file) return files.get(key) ?? null;
          if (d.error) throw d.error;
          return d.text;
        },
      },
      { sql: false },
    );

  it.each(damage)('an attempt-id file that is $kind after an accepted upload is left, and the paper is not sent again', async (d) => {
    put('301-submission-map', { 7: { attempt_id: 'o1', test_id: 7 } });
    await damaged('301-test-attempt-ids', d);
    expect(await sync().trigger()).toMatchObject({ status: 'success', message: 'Synced' });
    expect(read('301-submission-map')).toEqual({});
    expect(files.has('301-test-attempt-ids')).toBe(false);
    expect(await sync().trigger()).toMatchObject({ message: 'No submissions to sync' });
    expect(uploads()).toHaveLength(1);
  });

  it.each(damage)('a map that is $kind is refused as unreadable and nothing is sent', async (d) => {
    await damaged('301-submission-map', d);
    expect(await sync().trigger()).toMatchObject({ status: 'failed', message: 'Could not read 301-submission-map' });
    expect(files.has('301-submission-map')).toBe(false);
    expect(uploads()).toEqual([]);
  });

  it('a map file that holds no object is left as it is', async () => {
    files.set('301-submission-map', JSON.stringify({ data: '{"7": {"attempt_id": "o1"', timestamp: 0 }));
    const before = files.get('301-submission-map');
    expect(await sync().trigger()).toMatchObject({ status: 'failed', message: 'Could not read 301-submission-map' });
    expect(files.get('301-submission-map')).toBe(before);
    expect(uploads()).toEqual([]);
  });

  it('two quick triggers share one run', async () => {
    put('301-submission-map', { 7: { attempt_id: 'o1' } });
    const s = sync();
    const [a, b] = [s.trigger(), s.trigger()];
    expect(a).toBe(b);
    expect((await a).message).toBe('Synced');
    expect(uploads()).toHaveLength(1);
  });
});
