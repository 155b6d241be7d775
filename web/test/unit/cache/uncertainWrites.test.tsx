import { beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { mintToken } from '../../fake-server/server.mjs';
import { installTestBridge } from '../support/bridge';
import { claimsOf } from '../support/fakeServer';
import { KitProvider } from '@/ui';
import { RequestQueue } from '@/lib/cache/requestQueue';
import { RequestSync } from '@/lib/cache/requestSync';
import { setAuthToken } from '@/lib/session/tokenStore';
import UncertainWrites, { uncertainTitle } from '@/lib/cache/UncertainWrites';

let queue: RequestQueue;
let sent: { method: string; url: string }[];
let sync: RequestSync;

beforeEach(async () => {
  await installTestBridge();
  localStorage.clear();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  queue = new RequestQueue();
  sent = [];
  const client = { request: async (c: { method: string; url: string }) => (sent.push({ method: c.method, url: c.url }), { status: 200 }) } as any;
  sync = new RequestSync({ queue, client, notify: () => {} });
  setAuthToken(mintToken(claimsOf(3) as any), new Date(Date.now() + 3_600_000));
  // a POST whose send a reload cut off
  await queue.enqueue({ user_id: 301, url: 'https://api.example.test/api/v1/student/leave', method: 'POST', body: { leave_reason: 'Fair' }, timestamp: Date.now() });
  await queue.markSending((await queue.pending(301))[0]);
});

const shown = () => render(<KitProvider><UncertainWrites sync={sync} replay={() => sync.replay()} /></KitProvider>);
const status = async () => (await queue.database.open()).select<{ status: string }>('SELECT status FROM request_queue').then((r) => r.map((x) => x.status));

describe('a write that may have been sent', () => {
  it('"Send again" sends it once and the question goes', async () => {
    shown();
    await act(() => sync.replay());
    await screen.findByText(/\(POST \/api\/v1\/student\/leave\) may have been sent before the window was closed or reloaded\./);
    expect(sent).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Send again' }));
    await waitFor(() => expect(sent).toEqual([{ method: 'POST', url: 'https://api.example.test/api/v1/student/leave' }]));
    await waitFor(() => expect(screen.queryByText(uncertainTitle)).toBeNull());
    expect(await status()).toEqual(['synced']);
  });

  it('closing the question decides nothing: nothing is sent and the next replay asks again', async () => {
    shown();
    await act(() => sync.replay());
    await screen.findByText(uncertainTitle);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await waitFor(() => expect(screen.queryByText(uncertainTitle)).toBeNull());
    expect(await status()).toEqual(['sending']);
    await act(() => sync.replay());
    await screen.findByText(uncertainTitle);
    expect(sent).toEqual([]);
  });

  it("is not asked of another user's sign-in", async () => {
    await sync.replay();
    setAuthToken(mintToken(claimsOf(1) as any), new Date(Date.now() + 3_600_000));
    shown();
    await act(async () => {});
    expect(screen.queryByText(uncertainTitle)).toBeNull();
  });
});
