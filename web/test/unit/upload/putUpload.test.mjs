// putUpload against a real loopback server (the fake platform with its storage stand-in).
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { startFakeServer } from '../../fake-server/server.mjs';
import { installUploadStandIn } from '../../fake-server/staff.mjs';
import { immutableCacheControl, percentSent, putUpload } from '@/lib/upload/putUpload';
import { uploadStored } from '@/lib/upload/presigned';

let fake;
let stand;
beforeAll(async () => {
  fake = await startFakeServer();
  stand = installUploadStandIn(fake, 200);
});
afterAll(() => fake.close());

const lastPut = () => fake.log.filter((r) => r.method === 'PUT').at(-1);

describe('putUpload', () => {
  it.each([
    ['a typed file', new Blob(['%PDF-1.4'], { type: 'application/pdf' }), 'application/pdf'],
    ['a file without a type', new Blob(['raw bytes']), 'application/octet-stream'],
  ])('%s goes out with its Content-Type, the cache header and no token', async (_, file, type) => {
    const seen = [];
    const result = await putUpload(stand.url('a/b.bin'), file, {
      headers: { 'Cache-Control': immutableCacheControl, Authorization: 'Bearer secret' },
      onProgress: (p) => seen.push(p),
    });
    expect(result).toEqual({ ok: true, status: 200 });
    const put = lastPut();
    expect(put.headers['content-type']).toBe(type);
    expect(put.headers['cache-control']).toBe('public, max-age=31536000, immutable');
    expect(put.headers.authorization).toBeUndefined();
    expect(seen.at(-1)).toBe(100);
  });

  it.each([
    [500, { ok: false, status: 500, reason: 'http' }],
    [403, { ok: false, status: 403, reason: 'http' }],
  ])('an answer of %s is a failure, not an exception', async (mode, outcome) => {
    stand.mode = mode;
    try {
      expect(await putUpload(stand.url('k'), new Blob(['x']))).toEqual(outcome);
    } finally {
      stand.mode = 200;
    }
  });

  it('an unreachable address is a network failure', async () => {
    expect(await putUpload('http://127.0.0.1:1/upload/k', new Blob(['x']))).toMatchObject({ ok: false, reason: 'network' });
  });

  it.each([
    [0, 100, 0],
    [50, 100, 50],
    [2, 3, 66],
    [5, 0, 0],
    [120, 100, 100],
  ])('%d of %d bytes is %d per cent', (loaded, total, percent) => expect(percentSent(loaded, total)).toBe(percent));
});

describe('the three upload steps', () => {
  const file = new File(['%PDF-1.4'], 'notes.pdf', { type: 'application/pdf' });
  it.each([
    ['the address request fails', () => Promise.reject(new Error('403')), 200, false, 0],
    ['the address is not http(s)', async () => ({ data: { upload_url: 'javascript:alert(1)', key: 'k' } }), 200, false, 0],
    ['the PUT answers 500', async () => ({ data: { upload_url: stand.url('k'), key: 'k' } }), 500, false, 0],
    ['every step goes through', async () => ({ data: { upload_url: stand.url('k'), key: 'k' } }), 200, true, 1],
  ])('%s → %s', async (_, ask, mode, ok, confirms) => {
    stand.mode = mode;
    const confirm = vi.fn(async () => undefined);
    const stages = [];
    try {
      expect(await uploadStored(ask, confirm, file, (s) => stages.push(s.stage))).toBe(ok);
    } finally {
      stand.mode = 200;
    }
    expect(confirm).toHaveBeenCalledTimes(confirms);
    if (ok) {
      expect(confirm).toHaveBeenCalledWith('k');
      expect(stages[0]).toBe('preparing');
      expect(stages.at(-1)).toBe('finishing');
    }
  });
});
