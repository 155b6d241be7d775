import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { startIdeSyncRunner } from '@/features/ide/syncRunner';
import { DraftStore } from '@/features/ide/drafts';

const tokenFor = (user_id: number) => `x.${btoa(JSON.stringify({ user_id })).replace(/=+$/, '')}.y`;

describe('the IDE sync runner', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('runs at once, after a return online, every 5 minutes when due; another user drops the previous drafts', async () => {
    let token: string | null = tokenFor(7);
    let online = true;
    const runs: string[] = [];
    let returnOnline = () => {};
    let sessionChange = () => {};
    let pending = 0;
    const resets: number[] = [];
    const store = {
      resetRetryDelays: async (u: number) => void resets.push(u),
      countPending: async () => pending,
      hasSyncRows: async () => false,
    } as any;
    const sync = { syncPending: async ({ mode }: { mode: string }) => (runs.push(mode), { reason: 'done' }), lastSyncedAt: () => Date.now() } as any;
    const drafts = new DraftStore(() => localStorage, () => 8);
    localStorage.setItem('ovx-ide-7-71', 'old user');
    localStorage.setItem('ovx-ide-0-71', 'signed out');
    const stop = startIdeSyncRunner(
      {
        isOnline: () => online,
        onReturnOnline: (l) => ((returnOnline = l), () => {}),
        onSessionChange: (l) => ((sessionChange = l), () => {}),
      },
      { store, sync, drafts, token: () => token, inShell: () => true },
    );
    expect(runs).toEqual(['background']);
    await vi.advanceTimersByTimeAsync(300_000);
    expect(runs).toHaveLength(1);
    pending = 2;
    await vi.advanceTimersByTimeAsync(300_000);
    expect(runs).toHaveLength(2);
    online = false;
    await vi.advanceTimersByTimeAsync(300_000);
    expect(runs).toHaveLength(2);
    online = true;
    returnOnline();
    await vi.advanceTimersByTimeAsync(0);
    expect(resets).toEqual([7]);
    expect(runs).toHaveLength(3);
    token = tokenFor(8);
    sessionChange();
    expect(localStorage.getItem('ovx-ide-7-71')).toBeNull();
    expect(localStorage.getItem('ovx-ide-0-71')).toBe('signed out');
    token = null;
    sessionChange();
    token = tokenFor(8);
    sessionChange();
    stop();
    await vi.advanceTimersByTimeAsync(600_000);
    expect(runs).toHaveLength(5);
  });
});
