import { describe, expect, it, vi } from 'vitest';
import { duzivevAddress, isSafeLabAddress, linkTarget, onlineAddress, openLabLink, withQueryValue } from '@/features/labs/addresses';
import { LabAccessKey } from '@/features/labs/accessKey';

const shell = { protocol: 'tamsket:', hostname: 'localhost' };
const shellHttp = { protocol: 'http:', hostname: 'tamsket.localhost' };
const elsewhere = { protocol: 'http:', hostname: '127.0.0.1' };

describe('lab addresses', () => {
  it.each([
    ['the app scheme', shell, false, 7, 'index.html', undefined, 'ovxlab://localhost/7/index.html'],
    ["the shell's http origin", shellHttp, false, 7, 'index.html', undefined, 'http://ovxlab.localhost/7/index.html'],
    ['a page elsewhere', elsewhere, false, 7, 'index.html', undefined, 'ovxlab://localhost/7/index.html'],
    ['a page elsewhere on Windows', elsewhere, true, 7, 'index.html', undefined, 'http://ovxlab.localhost/7/index.html'],
    ['an entry with blanks, segment by segment', shell, false, 9, 'a b/c d.html', undefined, 'ovxlab://localhost/9/a%20b/c%20d.html'],
    ['an example asked for', shell, false, 9, 'x/?.html', 'e 1', 'ovxlab://localhost/9/x/%3F.html?example_id=e%201'],
  ])('device copy from %s', (_what, loc, windows, id, entry, example, want) => {
    expect(duzivevAddress(id, entry, example, loc, windows)).toBe(want);
  });

  it.each([
    ['an IDE address already carrying a key gets exactly one', { url: 'https://ide.example/ide/?lang=1&key=old&x=2' }, { accessKey: 'K9' }, 'https://ide.example/ide/?lang=1&x=2&key=K9'],
    ['a relative IDE address stays relative', { url: '/virtual_labs/ide/?lang=71&key=1&key=2' }, { accessKey: '4729' }, '/virtual_labs/ide/?lang=71&key=4729'],
    ['a relative path without a leading slash stays as it is', { url: 'labs/IDE?lang=4' }, { accessKey: 'k' }, 'labs/IDE?lang=4&key=k'],
    ['an unparsable address is edited as text', { url: 'http://[bad/ide?key=a&lang=1#top' }, { accessKey: 'a b' }, 'http://[bad/ide?lang=1&key=a%20b#top'],
    ['no key for an address that does not lead to the IDE', { url: '/virtuals/iot/circuitjs.html' }, { accessKey: 'k' }, '/virtuals/iot/circuitjs.html'],
    ['no key without one', { url: '/virtual_labs/ide/?lang=1' }, {}, '/virtual_labs/ide/?lang=1'],
    ['example_id added after the key', { url: '/virtual_labs/ide/?lang=1' }, { accessKey: 'k', exampleId: 5 }, '/virtual_labs/ide/?lang=1&key=k&example_id=5'],
    ['the user id for a saved lab', { url: '/virtual_labs/web', is_saved: true }, { userId: 12 }, '/virtual_labs/web?user_id=12'],
    ['no user id for a saved external lab', { url: 'https://x.example/lab', is_saved: 1, is_external: 1 }, { userId: 12 }, 'https://x.example/lab'],
    ['no user id when nobody is signed in', { url: '/virtual_labs/web', is_saved: true }, { userId: 0 }, '/virtual_labs/web'],
  ])('online address: %s', (_what, lab, o, want) => {
    expect(onlineAddress(lab, o)).toBe(want);
  });

  it('sets one value and keeps the rest of the address', () => {
    expect(withQueryValue('/a/b#h', 'k', 'v')).toBe('/a/b?k=v#h');
    expect(withQueryValue('https://h.example/p?k=1', 'k', '2')).toBe('https://h.example/p?k=2');
  });

  it('link targets: external labs go to their address, others to the viewer', () => {
    expect(linkTarget({ id: 3, url: 'https://lab.example/ide', is_external: true }, { accessKey: 'k', exampleId: 2 })).toBe('https://lab.example/ide?key=k&example_id=2');
    expect(linkTarget({ id: 3, url: 'https://lab.example/x', is_external: false }, { exampleId: 2 })).toBe('/virtual_labs/view/?id=3&example_id=2');
  });

  it.each([
    ['https://lab.example/x', true],
    ['HTTP://lab.example/x', true],
    ['/virtuals/iot/circuitjs.html', true],
    ['javascript:alert(1)', false],
    ['data:text/html,hi', false],
    ['//evil.example/x', false],
    ['/\\evil.example', false],
    [' https://lab.example', false],
    ['virtuals/x.html', false],
    ['ftp://lab.example/x', false],
    [null, false],
  ])('server address %s usable: %s', (address, ok) => {
    expect(isSafeLabAddress(address)).toBe(ok);
  });

  it('opens paths in the page and web addresses in the system browser inside the shell; refuses the rest', async () => {
    const navigate = vi.fn();
    const external = vi.fn().mockResolvedValue(null);
    const openWindow = vi.fn().mockReturnValue(true);
    const inShell = { native: () => true, navigate, external, openWindow };
    await openLabLink('/virtual_labs/view/?id=3', inShell);
    await openLabLink('https://lab.example/x', inShell);
    await expect(openLabLink('javascript:alert(1)', inShell)).rejects.toThrow('Failed to open lab');
    external.mockRejectedValueOnce('refused');
    await expect(openLabLink('https://lab.example/y', inShell)).rejects.toThrow('Failed to open lab');
    expect(navigate.mock.calls).toEqual([['/virtual_labs/view/?id=3']]);
    expect(external.mock.calls.map((c) => c[0])).toEqual(['https://lab.example/x', 'https://lab.example/y']);
    expect(openWindow).not.toHaveBeenCalled();
    await openLabLink('/virtual_labs/view/?id=3', { ...inShell, native: () => false });
    expect(openWindow.mock.calls).toEqual([['/virtual_labs/view/?id=3']]);
  });
});

describe('lab access key', () => {
  const monitor = (online: boolean) => ({ isOnline: () => online });
  it('uses the fallback offline, on refusal and without a key; keeps a key for 10 minutes', async () => {
    let now = 0;
    const get = vi.fn();
    const client = { get } as any;
    const key = new LabAccessKey({ client, monitor: monitor(true), url: '/prewarm', fallback: '4729', now: () => now });
    get.mockRejectedValueOnce(new Error('down'));
    expect(await key.get()).toBe('4729');
    get.mockResolvedValueOnce({ status: 200, data: {} });
    expect(await key.get()).toBe('4729');
    get.mockResolvedValueOnce({ status: 200, data: { key: 'srv1' } });
    expect(await Promise.all([key.get(), key.get()])).toEqual(['srv1', 'srv1']);
    now += 9 * 60_000;
    expect(await key.get()).toBe('srv1');
    now += 2 * 60_000;
    get.mockResolvedValueOnce({ status: 200, data: { data: { key: 'srv2' } } });
    expect(await key.get()).toBe('srv2');
    expect(get).toHaveBeenCalledTimes(4);
    expect(get.mock.calls[0][1]).toMatchObject({ __noStore__: true });

    const off = new LabAccessKey({ client, monitor: monitor(false), url: '/prewarm', fallback: '4729' });
    expect(await off.get()).toBe('4729');
    expect(get).toHaveBeenCalledTimes(4);
  });
});
