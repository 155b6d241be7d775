// @vitest-environment node
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startFakeServer } from '../../fake-server/server.mjs';
import { installUploadStandIn } from '../../fake-server/staff.mjs';

describe('fake server test support', () => {
  let s;
  beforeAll(async () => {
    s = await startFakeServer();
  });
  afterAll(() => s.close());

  it('logs the fields of a multipart body', async () => {
    const form = new FormData();
    form.append('category_id', '[5]');
    form.append('file', new Blob(['a,b\n1,2\n'], { type: 'text/csv' }), 'rows.csv');
    await fetch(`${s.apiBase}/user/upload/11`, { method: 'POST', body: form });
    const [logged] = s.requests('POST', '/api/v1/user/upload/11');
    expect(logged.fields).toEqual({ category_id: '[5]', file: { filename: 'rows.csv', type: 'text/csv', size: 8, head: Buffer.from('a,b\n1,2\n').toString('hex') } });
  });

  it.each([
    [200, 200],
    [403, 403],
    [500, 500],
  ])('the upload stand-in in mode %s answers %s', async (mode, status) => {
    const stand = installUploadStandIn(s, mode);
    const res = await fetch(stand.url('a/b.pdf'), { method: 'PUT', body: new Uint8Array(3) });
    expect(res.status).toBe(status);
    expect(stand.received.at(-1)).toMatchObject({ key: 'a/b.pdf', size: 3 });
  });

  it('the upload stand-in can leave a request unanswered', async () => {
    const stand = installUploadStandIn(s, 'hang');
    await expect(fetch(stand.url('k'), { method: 'PUT', body: 'x', signal: AbortSignal.timeout(300) })).rejects.toThrow();
    expect(stand.received).toHaveLength(1);
  });
});
