import { act, render, screen } from '@testing-library/react';
import { useState, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { RouterContext } from 'next/dist/shared/lib/router-context.shared-runtime';
import type { NextRouter } from 'next/router';
import { QueryStateAdapter, useQueryState, type QueryStateOptions, type SetQueryState } from './queryState';

interface Navigation {
  method: 'push' | 'replace';
  url: string;
  options: { shallow?: boolean; scroll?: boolean };
}

/**
 * A pages router over a plain address: push/replace take effect a little later, as the real one
 * does after loading the route; `refuse` makes it ignore navigations.
 */
function makeRouter(initial: string, startReady = true) {
  const log: Navigation[] = [];
  let setAddress: (a: string) => void = () => {};
  const state = { refuse: false };
  const navigate = (method: Navigation['method']) => async (url: string, _as: unknown, options: Navigation['options']) => {
    log.push({ method, url, options });
    await new Promise((r) => setTimeout(r, 5));
    if (state.refuse) return false;
    act(() => setAddress(url));
    return true;
  };
  let setReady: (r: boolean) => void = () => {};
  const handlers = new Map<string, Set<(url: string) => void>>();
  const events = {
    on: (e: string, f: (url: string) => void) => void (handlers.get(e) ?? handlers.set(e, new Set()).get(e)!).add(f),
    off: (e: string, f: (url: string) => void) => void handlers.get(e)?.delete(f),
  };
  const emit = (e: string, url: string) => handlers.get(e)?.forEach((f) => f(url));
  function Provider({ children }: { children: ReactNode }) {
    const [asPath, set] = useState(initial);
    const [isReady, ready] = useState(startReady);
    setAddress = set;
    setReady = ready;
    const router = { asPath, pathname: asPath.split(/[?#]/)[0], query: {}, isReady, events, push: navigate('push'), replace: navigate('replace') };
    return <RouterContext.Provider value={router as unknown as NextRouter}>{children}</RouterContext.Provider>;
  }
  return { Provider, log, state, emit, goTo: (a: string) => act(() => setAddress(a)), ready: () => act(() => setReady(true)) };
}

type Setters = Record<string, SetQueryState<any>>;

function Field({ name, options, setters }: { name: string; options?: QueryStateOptions<any>; setters: Setters }) {
  const [value, set] = useQueryState<any>(name, options);
  setters[name] = set;
  return <output data-testid={name}>{value === null ? '(none)' : JSON.stringify(value)}</output>;
}

function mount(address: string, fields: { name: string; options?: QueryStateOptions<any> }[], ready = true) {
  const router = makeRouter(address, ready);
  const setters: Setters = {};
  render(
    <router.Provider>
      <QueryStateAdapter>
        {fields.map((f) => (
          <Field key={f.name} name={f.name} options={f.options} setters={setters} />
        ))}
      </QueryStateAdapter>
    </router.Provider>,
  );
  const shown = (name: string) => screen.getByTestId(name).textContent;
  const settle = () => act(() => new Promise((r) => setTimeout(r, 30)));
  return { ...router, setters, shown, settle };
}

const asInt = { parse: (t: string) => (/^-?\d+$/.test(t) ? Number(t) : null), serialize: (n: number) => String(n) };

describe('reading a key', () => {
  it.each([
    ['present', '/app/course/?tab=videos', {}, '"videos"'],
    ['absent, no default', '/app/course/', {}, '(none)'],
    ['absent, default', '/app/course/', { defaultValue: 'overview' }, '"overview"'],
    ['empty text is a value', '/app/course/?tab=', { defaultValue: 'overview' }, '""'],
    ['repeated key: the first', '/app/course/?tab=a&tab=b', {}, '"a"'],
    ['encoded text', '/x/?tab=a%20%26%20b%E2%9C%93', {}, '"a & b✓"'],
    ['parsed', '/x/?tab=12', { ...asInt }, '12'],
    ['does not parse: the default', '/x/?tab=12abc', { ...asInt, defaultValue: 1 }, '1'],
    ['does not parse, no default', '/x/?tab=abc', { ...asInt }, '(none)'],
  ])('%s', (_name, address, options, expected) => {
    const { shown } = mount(address, [{ name: 'tab', options }]);
    expect(shown('tab')).toBe(expected);
  });

  it('follows the address when the page navigates elsewhere', () => {
    const { shown, goTo } = mount('/x/?tab=a', [{ name: 'tab' }]);
    goTo('/x/?tab=b');
    expect(shown('tab')).toBe('"b"');
  });

  it('before the router is ready the query is not known yet, as in the exported page', () => {
    const { shown, ready } = mount('/x/?tab=a#h', [{ name: 'tab', options: { defaultValue: 'd' } }], false);
    expect(shown('tab')).toBe('"d"');
    ready();
    expect(shown('tab')).toBe('"a"');
  });

  it('without the adapter the hook says what is missing', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Field name="tab" setters={{}} />)).toThrow('useQueryState needs the QueryStateAdapter around the page');
  });
});

describe('writing a key', () => {
  it.each([
    ['replace, shallow, no scroll by default', {}, 'replace', { shallow: true, scroll: false }],
    ['push', { history: 'push' }, 'push', { shallow: true, scroll: false }],
    ['not shallow, with scroll', { shallow: false, scroll: true }, 'replace', { shallow: false, scroll: true }],
  ] as const)('%s', async (_name, options, method, navOptions) => {
    const { setters, log, settle } = mount('/app/course/?id=7#top', [{ name: 'tab', options }]);
    await act(() => setters.tab('videos'));
    await settle();
    expect(log).toEqual([{ method, url: '/app/course/?id=7&tab=videos#top', options: navOptions }]);
  });

  it('shows the new value at once, before the router has taken it', async () => {
    const { setters, shown, log, settle } = mount('/x/', [{ name: 'tab' }]);
    let done!: Promise<void>;
    act(() => {
      done = setters.tab('b');
    });
    expect(shown('tab')).toBe('"b"');
    await act(() => done);
    await settle();
    expect(shown('tab')).toBe('"b"');
    expect(log).toHaveLength(1);
  });

  it.each([
    ['null removes the key', '/x/?tab=a&id=1', null, '/x/?id=1'],
    ['the last key removed leaves no "?"', '/x/?tab=a', null, '/x/'],
    ['text is encoded', '/x/', 'a & b', '/x/?tab=a+%26+b'],
  ])('%s', async (_name, address, value, url) => {
    const { setters, log, settle, shown } = mount(address, [{ name: 'tab', options: { defaultValue: 'd' } }]);
    await act(() => setters.tab(value));
    await settle();
    expect(log.map((n) => n.url)).toEqual([url]);
    expect(shown('tab')).toBe(value === null ? '"d"' : JSON.stringify(value));
  });

  it('writes of one tick become one navigation; a push among them makes it a push', async () => {
    const { setters, log, settle, shown } = mount('/x/?q=old', [{ name: 'q' }, { name: 'page', options: { ...asInt, history: 'push' } }]);
    await act(() => Promise.all([setters.q('new'), setters.page(3)]));
    await settle();
    expect(log).toEqual([{ method: 'push', url: '/x/?q=new&page=3', options: { shallow: true, scroll: false } }]);
    expect([shown('q'), shown('page')]).toEqual(['"new"', '3']);
  });

  it('functional updates in one tick build on each other', async () => {
    const { setters, log, settle, shown } = mount('/x/?page=1', [{ name: 'page', options: { ...asInt, defaultValue: 1 } }]);
    await act(() => Promise.all([setters.page((n: number) => n + 1), setters.page((n: number) => n + 1)]));
    await settle();
    expect(shown('page')).toBe('3');
    expect(log.map((n) => n.url)).toEqual(['/x/?page=3']);
  });

  it('a write while the previous navigation is still running keeps both', async () => {
    const { setters, log, settle, shown } = mount('/x/', [{ name: 'a' }, { name: 'b' }]);
    let first!: Promise<void>;
    act(() => {
      first = setters.a('1');
    });
    // the first navigation has started but the router has not moved yet
    await act(() => new Promise((r) => setTimeout(r, 0)));
    await act(() => setters.b('2'));
    await act(() => first);
    await settle();
    expect(log.map((n) => n.url)).toEqual(['/x/?a=1', '/x/?a=1&b=2']);
    expect([shown('a'), shown('b')]).toEqual(['"1"', '"2"']);
  });

  it.each([
    ['another page', 0, '/x/?tab=a', '/y/'],
    ['the same page with another query', 1, '/x/?tab=a', '/x/?tab=c'],
    // the exported page's first address may lack the trailing slash the router's own writes carry
    ['the same page, its address without the trailing slash', 1, '/x?tab=a', '/x/?tab=c'],
  ])('on its way to %s, the router is sent %i address write(s)', async (_name, sent, from, to) => {
    const { setters, emit, log, settle } = mount(from, [{ name: 'tab' }]);
    emit('routeChangeStart', to);
    await act(() => setters.tab('b'));
    await settle();
    expect(log).toHaveLength(sent);
    emit('routeChangeError', to);
    await act(() => setters.tab('d'));
    await settle();
    expect(log.at(-1)?.url).toBe(`${from.split('?')[0]}?tab=d`);
  });

  it('a write before the router is ready waits for it, then builds on the address it has', async () => {
    const { setters, log, settle, shown, ready } = mount('/x/?tab=a&q=1', [{ name: 'tab' }, { name: 'q' }], false);
    act(() => void setters.tab('b'));
    await settle();
    expect(log).toEqual([]);
    expect(shown('tab')).toBe('"b"');
    ready();
    await settle();
    expect(log.map((n) => n.url)).toEqual(['/x/?tab=b&q=1']);
    expect([shown('tab'), shown('q')]).toEqual(['"b"', '"1"']);
  });

  it('a navigation the router refuses leaves the value the address has', async () => {
    const { setters, state, settle, shown } = mount('/x/?tab=a', [{ name: 'tab' }]);
    state.refuse = true;
    await act(() => setters.tab('b'));
    await settle();
    expect(shown('tab')).toBe('"a"');
  });
});
