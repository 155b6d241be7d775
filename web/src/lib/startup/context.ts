// What every start-up task is handed by the app component.
import type { QueryClient } from '@tanstack/react-query';
import type { AppStore } from '@/store';
import type { ToastOptions } from '@/components/Toast';

export type Cleanup = () => void;
export type Notify = (type: 'success' | 'error' | 'info' | 'warning', message: string, options?: ToastOptions) => void;

export interface StartupContext {
  store: AppStore;
  queryClient: QueryClient;
  /** The frame's toasts. */
  notify: Notify;
  /** The connectivity monitor's state. */
  isOnline(): boolean;
  /** Calls `listener` each time the monitor goes from offline to online; returns the unsubscribe. */
  onReturnOnline(listener: () => void): Cleanup;
}

/**
 * One start-up task. `run` may return (or resolve to) a clean-up for unmount. A task catches its
 * own errors; anything that still escapes is dropped so the other tasks go on.
 */
export interface StartupTask {
  name: string;
  run(ctx: StartupContext): void | Cleanup | Promise<void | Cleanup>;
}
