import { describe, expect, it } from 'vitest';
import { runStartupTasks } from '@/lib/startup/run';
import { onReturnOnline } from '@/lib/startup/Startup';
import { ConnectivityMonitor } from '@/lib/cache/connectivity';
import type { StartupContext, StartupTask } from '@/lib/startup/context';

const ctx = {} as StartupContext;

describe('start-up task runner', () => {
  it('runs every task in order; a throwing or rejecting task does not stop the rest; clean-ups run at the end', async () => {
    const seen: string[] = [];
    let release!: () => void;
    const late = new Promise<void>((r) => (release = r));
    const tasks: StartupTask[] = [
      { name: 'a', run: () => (seen.push('a'), () => seen.push('undo a')) },
      { name: 'b', run: () => { seen.push('b'); throw new Error('b failed'); } },
      { name: 'c', run: async () => { seen.push('c'); throw new Error('c failed'); } },
      { name: 'd', run: async () => { seen.push('d'); await late; return () => seen.push('undo d'); } },
      { name: 'e', run: () => void seen.push('e') },
    ];
    const stop = runStartupTasks(tasks, ctx);
    expect(seen).toEqual(['a', 'b', 'c', 'd', 'e']);
    release();
    await late;
    await Promise.resolve();
    stop();
    expect(seen.slice(5)).toEqual(['undo d', 'undo a']);
  });

  it('a clean-up that arrives after unmount runs at once', async () => {
    const seen: string[] = [];
    let release!: () => void;
    const late = new Promise<void>((r) => (release = r));
    const stop = runStartupTasks([{ name: 'x', run: async () => { await late; return () => seen.push('undone'); } }], ctx);
    stop();
    release();
    await late;
    await new Promise((r) => setTimeout(r, 0));
    expect(seen).toEqual(['undone']);
  });
});

describe('return online', () => {
  it('fires only on a change from offline to online, not on repeated reports', () => {
    const monitor = new ConnectivityMonitor();
    monitor.report(true);
    let n = 0;
    const off = onReturnOnline(() => n++, monitor);
    monitor.report(true);
    monitor.report(false);
    monitor.report(false);
    monitor.report(true);
    monitor.report(true);
    expect(n).toBe(1);
    off();
    monitor.report(false);
    monitor.report(true);
    expect(n).toBe(1);
    monitor.dispose();
  });
});
