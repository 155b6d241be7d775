import { describe, expect, it, vi } from 'vitest';
import { DuzivevLabStore, type LabStoreDeps } from '@/features/labs/store';
import type { DuzivevLabInfo, LabProgress } from '@/features/labs/records';

const info = (lab_id: number, downloaded_at = '2024-06-01T00:00:00Z'): DuzivevLabInfo => ({
  lab_id, name: `Lab ${lab_id}`, entry: 'index.html', updated_at: downloaded_at, downloaded_at, total_size: 1000, file_count: 1,
});
const pkg = (lab_id: number) => ({ lab_id, name: `Lab ${lab_id}`, issued_at: '2024-07-01T00:00:00Z', updated_at: '2024-07-01T00:00:00Z', entry: 'index.html', files: [] });

/** A store on stand-ins: `emit` delivers a progress event, `release` finishes a pending download. */
function rig(o: { installed?: DuzivevLabInfo[]; online?: boolean; rows?: any[]; deps?: Partial<LabStoreDeps> } = {}) {
  let handler: ((e: { payload: LabProgress }) => void) | null = null;
  const pending: Array<() => void> = [];
  const download = vi.fn((p: any) => new Promise((resolve) => pending.push(() => resolve(info(p.lab_id, p.issued_at)))));
  const remove = vi.fn(async () => null);
  const get = vi.fn(async (url: string, _config?: unknown) => ({ status: 200, data: { status: 'success', data: pkg(Number(url.split('/')[2])) } }));
  let online = o.online ?? true;
  const store = new DuzivevLabStore({
    native: () => true,
    list: async () => o.installed ?? [],
    download,
    remove,
    listen: async (_event, h) => {
      handler = h as any;
      return () => {};
    },
    client: { get } as any,
    monitor: { isOnline: () => online },
    labRows: async () => o.rows ?? [],
    toast: vi.fn(),
    packageUrl: (id) => `/labs/${id}/duzivev`,
    ...o.deps,
  });
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return {
    store, download, remove, get, settle,
    emit: (p: LabProgress) => handler?.({ payload: p }),
    release: async () => {
      while (!pending.length) await settle();
      pending.shift()!();
      await settle();
    },
    setOnline: (v: boolean) => (online = v),
  };
}

describe('duzivevLabStore', () => {
  it('downloads a lab once for two calls, follows its progress only, and passes the package unchanged', async () => {
    const r = rig();
    const first = r.store.download(5);
    const second = r.store.download(5);
    expect(second).toBe(first);
    while (!r.download.mock.calls.length) await r.settle();
    expect(r.download.mock.calls).toEqual([[pkg(5)]]);
    r.emit({ lab_id: 9, done_files: 1, total_files: 1, done_bytes: 10, total_bytes: 10 });
    r.emit({ lab_id: 5, done_files: 1, total_files: 2, done_bytes: 40, total_bytes: 100 });
    expect(Object.keys(r.store.getState().progress)).toEqual(['5']);
    expect(r.store.getState().progress[5].done_bytes).toBe(40);
    await r.release();
    await first;
    expect(r.store.getState().labs[5].downloaded_at).toBe('2024-07-01T00:00:00Z');
    expect(r.store.getState().progress).toEqual({});
    r.emit({ lab_id: 5, done_files: 2, total_files: 2, done_bytes: 100, total_bytes: 100 });
    expect(r.store.getState().progress).toEqual({});
    expect(r.get).toHaveBeenCalledTimes(1);
    expect(r.get.mock.calls[0][1]).toMatchObject({ __skipCacheCheck__: true, __noStore__: true });
  });

  it.each([
    ['a refused package request with a message', () => Promise.reject(Object.assign(new Error('x'), { isAxiosError: true, response: { status: 403, data: { message: 'Not yours' } } })), 'Not yours'],
    ['a refused package request without one', () => Promise.reject(Object.assign(new Error('x'), { isAxiosError: true, response: { status: 500, data: {} } })), 'This lab could not be downloaded'],
    ['an answer that is not "success"', () => Promise.resolve({ status: 200, data: { status: 'error' } }), 'This lab cannot be downloaded'],
    ['an answer with its own message', () => Promise.resolve({ status: 200, data: { status: 'error', message: 'Lab retired' } }), 'Lab retired'],
  ])('records the error of %s', async (_what, answer, text) => {
    const r = rig({ deps: { client: { get: answer } as any } });
    await expect(r.store.download(5)).rejects.toThrow(text);
    expect(r.store.getState().errors[5]).toBe(text);
    expect(r.store.getState().progress).toEqual({});
    expect(r.download).not.toHaveBeenCalled();
  });

  it('keeps a native error text as it is, and refuses to download offline', async () => {
    const r = rig({ deps: { download: () => Promise.reject('This lab is already downloading') } });
    await expect(r.store.download(5)).rejects.toThrow('This lab is already downloading');
    r.setOnline(false);
    await expect(r.store.download(6)).rejects.toThrow('Downloading a lab needs an internet connection');
  });

  it('refresh removes a copy the server no longer allows and downloads a newer one, once at a time', async () => {
    const rows = [
      { id: 3, is_downloadable: false, updated_at: '2024-06-01T00:00:00Z' },
      { id: 4, is_downloadable: true, updated_at: '2024-08-01T00:00:00Z' },
      { id: 5, is_downloadable: true, updated_at: '2024-06-01T00:00:00Z' },
      { id: 6, is_downloadable: true, updated_at: '2024-09-01T00:00:00Z' },
    ];
    const labRows = vi.fn(async () => rows);
    const r = rig({ installed: [info(3), info(4), info(5)], deps: { labRows } });
    const a = r.store.refresh();
    expect(r.store.refresh()).toBe(a);
    await r.release();
    await a;
    expect(labRows.mock.calls).toEqual([[[3, 4, 5]]]);
    expect(r.remove.mock.calls).toEqual([[3]]);
    expect(r.download.mock.calls.map((c) => (c[0] as any).lab_id)).toEqual([4]);
    expect(Object.keys(r.store.getState().labs)).toEqual(['4', '5']);
  });

  it('a failed list leaves the store ready with no labs', async () => {
    const r = rig({ deps: { list: () => Promise.reject('no store') } });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await r.store.start();
    expect(r.store.getState()).toMatchObject({ ready: true, labs: {} });
    errors.mockRestore();
  });

  it('removal sends a whole-number id and tells a failure without throwing', async () => {
    const toast = vi.fn();
    const remove = vi.fn().mockResolvedValueOnce(null).mockRejectedValueOnce('busy');
    const r = rig({ installed: [info(3), info(4)], deps: { remove, toast } });
    await r.store.start();
    await r.store.remove('3' as unknown as number);
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    await r.store.remove(4);
    errors.mockRestore();
    expect(remove.mock.calls).toEqual([[3], [4]]);
    expect(Object.keys(r.store.getState().labs)).toEqual(['4']);
    expect(toast).toHaveBeenCalledWith('Could not remove the download');
  });

  it.each([
    ['a built-in lab', { id: 33, url: '/virtuals/iot/circuitjs.html' }, true, null],
    ['a downloaded lab', { id: 3, url: 'https://x.example' }, true, 'info'],
    ['a lab that cannot be downloaded', { id: 8, url: 'https://x.example', is_downloadable: false }, true, "This lab isn't available in the desktop app yet"],
    ['a downloadable lab offline', { id: 8, url: 'https://x.example', is_downloadable: true }, false, 'Connect to the internet to download this lab'],
  ])('ensureDuzivev of %s', async (_what, lab, online, want) => {
    const r = rig({ installed: [info(3)], online });
    const run = r.store.ensureDuzivev(lab);
    if (want === null) await expect(run).resolves.toBeNull();
    else if (want === 'info') await expect(run).resolves.toMatchObject({ lab_id: 3 });
    else await expect(run).rejects.toThrow(want);
  });

  it('outside the shell nothing starts and nothing is downloaded for opening', async () => {
    const list = vi.fn(async () => []);
    const r = rig({ deps: { native: () => false, list } });
    await r.store.start();
    expect(r.store.getState().ready).toBe(false);
    await expect(r.store.ensureDuzivev({ id: 8, url: 'https://x.example', is_downloadable: true })).resolves.toBeNull();
    expect(list).not.toHaveBeenCalled();
  });
});
