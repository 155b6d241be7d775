// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { SaveQueue, errorRetryMs, offlineRetryMs, queueKey, type QueueEntry } from '@/features/placement/saveQueue';

class MemoryStorage implements Storage {
  private m = new Map<string, string>();
  get length() {
    return this.m.size;
  }
  clear() {
    this.m.clear();
  }
  getItem(k: string) {
    return this.m.get(k) ?? null;
  }
  key(i: number) {
    return [...this.m.keys()][i] ?? null;
  }
  removeItem(k: string) {
    this.m.delete(k);
  }
  setItem(k: string, v: string) {
    this.m.set(k, v);
  }
}

const reply = (status: number, data: unknown = {}) => Object.assign(new Error(`status ${status}`), { response: { status, data } });
const offline = () => new Error('Network Error');

interface Harness {
  queue: SaveQueue;
  storage: MemoryStorage;
  sent: QueueEntry[];
  saved: string[];
  ended: boolean[];
  timers: { fn: () => void; ms: number }[];
}

/** A queue whose sends answer from `answers` in turn (an Error is thrown), then succeed. */
function harness(answers: (Error | number)[] = [], storage = new MemoryStorage()): Harness {
  const h = { storage, sent: [], saved: [], ended: [], timers: [] } as unknown as Harness;
  let i = 0;
  h.queue = new SaveQueue({
    storage,
    key: queueKey(900),
    send: async (e) => {
      h.sent.push({ ...e });
      const a = answers[i++];
      if (a instanceof Error) throw a;
      return a ?? 1;
    },
    onSaved: (e) => h.saved.push(`${e.questionId}=${e.answered}`),
    onEnded: (timeUp) => h.ended.push(timeUp),
    setTimer: (fn, ms) => h.timers.push({ fn, ms }),
    clearTimer: () => {},
  });
  return h;
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('the save queue', () => {
  it.each<[string, Error | number, { saved: string[]; left: number; ended: boolean[]; retryMs: number | null; next: boolean }]>([
    ['200 confirms and sends the next', 7, { saved: ['1=a', '2=b'], left: 0, ended: [], retryMs: null, next: true }],
    ['409 "TIME_UP" ends as time up and clears', reply(409, { code: 'TIME_UP' }), { saved: [], left: 0, ended: [true], retryMs: null, next: false }],
    ['409 "ATTEMPT_ENDED" ends', reply(409, { code: 'ATTEMPT_ENDED' }), { saved: [], left: 0, ended: [false], retryMs: null, next: false }],
    ['409 without a code ends', reply(409), { saved: [], left: 0, ended: [false], retryMs: null, next: false }],
    ['400 drops the entry and goes on', reply(400), { saved: ['2=b'], left: 0, ended: [], retryMs: null, next: true }],
    ['404 drops the entry and goes on', reply(404), { saved: ['2=b'], left: 0, ended: [], retryMs: null, next: true }],
    ['422 drops the entry and goes on', reply(422), { saved: ['2=b'], left: 0, ended: [], retryMs: null, next: true }],
    ['no reply keeps both and retries after 5 s', offline(), { saved: [], left: 2, ended: [], retryMs: offlineRetryMs, next: false }],
    ['500 keeps both and retries after 10 s', reply(500), { saved: [], left: 2, ended: [], retryMs: errorRetryMs, next: false }],
  ])('%s', async (_name, first, want) => {
    const h = harness([first]);
    h.queue.put('900-31', '1', 'a');
    h.queue.put('900-31', '2', 'b');
    await settle();
    expect(h.saved).toEqual(want.saved);
    expect(h.queue.size).toBe(want.left);
    expect(h.ended).toEqual(want.ended);
    expect(h.timers.map((t) => t.ms)).toEqual(want.retryMs === null ? [] : [want.retryMs]);
    expect(h.sent.some((e) => e.questionId === '2')).toBe(want.next);
    if (want.left) expect(JSON.parse(h.storage.getItem(queueKey(900))!)).toHaveLength(2);
    else expect(h.storage.getItem(queueKey(900))).toBeNull();
  });

  it('a retry after no reply sends what waited, in insertion order', async () => {
    const h = harness([offline()]);
    h.queue.put('900-31', '1', 'a');
    h.queue.put('900-31', '2', 'b');
    await settle();
    h.timers[0].fn();
    await settle();
    expect(h.sent.map((e) => e.questionId)).toEqual(['1', '1', '2']);
    expect(h.saved).toEqual(['1=a', '2=b']);
  });

  it('a newer answer replaces a waiting one in its place, and one confirmed while newer waits stays', async () => {
    let release: () => void = () => {};
    const storage = new MemoryStorage();
    const sent: string[] = [];
    const q = new SaveQueue({
      storage,
      key: 'k',
      send: (e) => {
        sent.push(`${e.questionId}=${e.answered}`);
        return sent.length === 1 ? new Promise((r) => (release = () => r(1))) : Promise.resolve(1);
      },
    });
    q.put('900-31', '1', 'a'); // on its way, held back
    q.put('900-31', '2', 'x');
    q.put('900-31', '1', 'b');
    q.put('900-31', '1', 'c');
    expect(q.entries().map((e) => `${e.questionId}=${e.answered}`)).toEqual(['1=c', '2=x']);
    release();
    await vi.waitFor(() => expect(q.size).toBe(0));
    expect(sent).toEqual(['1=a', '1=c', '2=x']);
  });

  it('a reload picks up what was waiting', async () => {
    const storage = new MemoryStorage();
    const first = harness([offline()], storage);
    first.queue.put('900-31', '1', 'a');
    await settle();
    const again = harness([], storage);
    expect(again.queue.entries().map((e) => e.answered)).toEqual(['a']);
    await again.queue.flush();
    expect(again.saved).toEqual(['1=a']);
  });

  it('two pages of one attempt share the stored list: a confirmation in one never drops an answer the other put', async () => {
    const storage = new MemoryStorage();
    let release: () => void = () => {};
    const first = new SaveQueue({ storage, key: queueKey(900), send: () => new Promise((r) => (release = () => r(1))) });
    first.put('900-31', '1', 'a'); // on its way, held back
    const second = harness([], storage);
    second.queue.pause();
    second.queue.put('900-31', '2', 'b');
    release();
    await vi.waitFor(() => expect(first.size).toBe(1));
    expect(second.queue.entries().map((e) => `${e.questionId}=${e.answered}`)).toEqual(['2=b']);
    expect(JSON.parse(storage.getItem(queueKey(900))!).map((e: QueueEntry) => e.questionId)).toEqual(['2']);
  });

  it('a full storage keeps the answers waiting in the page', async () => {
    const storage = new MemoryStorage();
    storage.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError');
    };
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const h = harness([offline()], storage);
    h.queue.put('900-31', '1', 'a');
    await settle();
    expect(h.queue.entries().map((e) => e.answered)).toEqual(['a']);
  });
});
