import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import * as sass from 'sass';
import { type CompileRequest, compileRequest } from '@/features/webdev/scssCompile';
import { ScssCompiler, compileLimitMs, compileScss } from '@/features/webdev/scss';

describe("the worker's compile", () => {
  it('gives compressed CSS, or the compiler\'s message for an error', () => {
    expect(compileRequest(sass, { id: 1, source: '$c: red; p{color:$c}' })).toEqual({ id: 1, css: 'p{color:red}' });
    const failed = compileRequest(sass, { id: 2, source: 'p { color: ' });
    expect(failed.id).toBe(2);
    expect('error' in failed && failed.error).toMatch(/expected/i);
  });
});

/**
 * A worker that answers with the real compiler once it has "loaded" (load()), except for the
 * sources in `endless`, which it never answers, as a stylesheet that never ends.
 */
class Worker {
  static made: Worker[] = [];
  static endless = new Set<string>();
  onmessage: ((e: { data: unknown }) => void) | null = null;
  onerror: ((e: { message: string; preventDefault(): void }) => void) | null = null;
  inbox: CompileRequest[] = [];
  loaded = false;
  terminated = false;
  constructor() {
    Worker.made.push(this);
  }
  postMessage(m: CompileRequest) {
    this.inbox.push(m);
    this.#work();
  }
  terminate() {
    this.terminated = true;
  }
  load() {
    this.loaded = true;
    this.onmessage?.({ data: { ready: true } });
    this.#work();
  }
  fail(message: string) {
    this.onerror?.({ message, preventDefault() {} });
  }
  #work() {
    if (!this.loaded || this.terminated) return;
    while (this.inbox.length) {
      const m = this.inbox[0];
      if (Worker.endless.has(m.source)) return;
      this.inbox.shift();
      this.onmessage?.({ data: compileRequest(sass, m) });
    }
  }
}

const endless = '$i: 0; @while $i >= 0 { $i: $i + 1; }';
let log: ReturnType<typeof vi.spyOn>;
const make = () => new ScssCompiler(() => new Worker() as unknown as globalThis.Worker);
const logged = () => log.mock.calls.map((c) => c.join(' '));

beforeEach(() => {
  vi.useFakeTimers();
  Worker.made = [];
  Worker.endless = new Set([endless]);
  log = vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  log.mockRestore();
});

describe('the SCSS compiler of the page', () => {
  it('compiles in its worker; an error is logged; the same text again is answered without compiling', async () => {
    const c = make();
    const first = c.compile('$c: red; p{color:$c}');
    Worker.made[0].load();
    expect(await first).toEqual({ ok: true, css: 'p{color:red}' });
    expect(await c.compile('p { color: ')).toEqual({ ok: false, reason: 'error' });
    expect(logged()[0]).toMatch(/^web lab: SCSS compile error:/);
    expect(c.known('p { color: ')).toEqual({ ok: false, reason: 'error' });
    expect(await c.compile('p { color: ')).toEqual({ ok: false, reason: 'error' });
    expect(Worker.made[0].inbox).toEqual([]);
    expect(log).toHaveBeenCalledTimes(1);
    expect(c.known('  ')).toEqual({ ok: true, css: '' });
  });

  it('ends a compile past its time limit, counted from when the compiler has loaded, as a compile error', async () => {
    const c = make();
    let outcome: unknown;
    void c.compile(endless).then((o) => (outcome = o));
    // a slow load is not the stylesheet's time
    await vi.advanceTimersByTimeAsync(compileLimitMs * 2);
    expect(outcome).toBeUndefined();
    Worker.made[0].load();
    await vi.advanceTimersByTimeAsync(compileLimitMs - 1);
    expect(outcome).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome).toEqual({ ok: false, reason: 'timeout' });
    expect(Worker.made[0].terminated).toBe(true);
    expect(logged()).toEqual([`web lab: SCSS compile error: the stylesheet took longer than ${compileLimitMs / 1000} s to compile`]);
    // the same text is not run again; another one gets a new worker
    expect(await c.compile(endless)).toEqual({ ok: false, reason: 'timeout' });
    expect(Worker.made).toHaveLength(1);
    const next = c.compile('p{a:b}');
    Worker.made[1].load();
    expect(await next).toEqual({ ok: true, css: 'p{a:b}' });
  });

  it('keeps only the newest compile waiting behind a running one', async () => {
    const c = make();
    const running = c.compile(endless);
    const older = c.compile('p{a:b}');
    const newest = c.compile('p{c:d}');
    expect(await older).toEqual({ ok: false, reason: 'superseded' });
    Worker.made[0].load();
    await vi.advanceTimersByTimeAsync(compileLimitMs);
    expect(await running).toEqual({ ok: false, reason: 'timeout' });
    Worker.made[1].load();
    expect(await newest).toEqual({ ok: true, css: 'p{c:d}' });
    expect(Worker.made[1].inbox).toEqual([]);
  });

  it('a compiler that does not load gives no CSS and is loaded again by the next compile', async () => {
    const c = make();
    const first = c.compile('p{a:b}');
    Worker.made[0].fail('chunk failed');
    expect(await first).toEqual({ ok: false, reason: 'unavailable' });
    expect(logged()[0]).toContain('chunk failed');
    expect(c.known('p{a:b}')).toBeUndefined();
    const again = c.compile('p{a:b}');
    Worker.made[1].load();
    expect(await again).toEqual({ ok: true, css: 'p{a:b}' });
  });

  it('a page that compiles once gets "" for a time-out and its worker ended', async () => {
    const c = make();
    const text = compileScss(endless, c);
    Worker.made[0].load();
    await vi.advanceTimersByTimeAsync(compileLimitMs);
    expect(await text).toBe('');
    expect(Worker.made[0].terminated).toBe(true);
  });
});
