// Runs the start-up tasks once after the first render and releases them at unmount.
import { useEffect, useMemo, type ReactNode } from 'react';
import { useStore } from 'react-redux';
import { useQueryClient } from '@tanstack/react-query';
import { useToast } from '@/components/Toast';
import { connectivity } from '@/lib/cache/connectivity';
import { useRouteGuard } from '@/lib/routing/useRouteGuard';
import type { AppStore } from '@/store';
import type { StartupContext, StartupTask } from './context';
import { routeGuard } from './core';
import { runStartupTasks } from './run';
import { startupTasks } from './tasks';

/** Calls `listener` whenever the monitor reports online after it had reported offline. */
export function onReturnOnline(listener: () => void, monitor = connectivity): () => void {
  let online = monitor.isOnline();
  return monitor.subscribe((now) => {
    const back = now && !online;
    online = now;
    if (back) listener();
  });
}

export function Startup({ children, tasks = startupTasks }: { children: ReactNode; tasks?: readonly StartupTask[] }) {
  const store = useStore() as AppStore;
  const queryClient = useQueryClient();
  const { showToast } = useToast();
  const ctx = useMemo<StartupContext>(
    () => ({
      store,
      queryClient,
      notify: (type, message, options) => showToast(type, message, options),
      isOnline: () => connectivity.isOnline(),
      onReturnOnline: (listener) => onReturnOnline(listener),
    }),
    [store, queryClient, showToast],
  );
  const at = tasks.indexOf(routeGuard);
  const before = at < 0 ? tasks : tasks.slice(0, at);
  const after = at < 0 ? [] : tasks.slice(at + 1);
  // Effects run in the order written: the tasks before the guard, the guard, the rest.
  useEffect(() => runStartupTasks(before, ctx), []); // eslint-disable-line react-hooks/exhaustive-deps
  useRouteGuard();
  useEffect(() => runStartupTasks(after, ctx), []); // eslint-disable-line react-hooks/exhaustive-deps
  return <>{children}</>;
}
