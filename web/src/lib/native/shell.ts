// Detection of the native shell and the thin call into its bridge.

interface Internals {
  invoke(cmd: string, args?: Record<string, unknown>, options?: unknown): Promise<unknown>;
  transformCallback(fn: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  convertFileSrc(path: string, protocol?: string): string;
  metadata?: { currentWindow?: { label?: string } };
}

declare global {
  interface Window {
    __TAMSKET_INTERNALS__?: Internals;
    __TAMSKET__?: unknown;
  }
}

export const appScheme = 'tamsket:';

/** The bridge global, the optional global API object, or the app scheme itself. */
export function isNativeShell(): boolean {
  if (typeof window === 'undefined') return false;
  return Boolean(window.__TAMSKET_INTERNALS__ || window.__TAMSKET__ || window.location.protocol === appScheme);
}

export function bridge(): Internals {
  const b = typeof window === 'undefined' ? undefined : window.__TAMSKET_INTERNALS__;
  if (!b) throw new Error('The native bridge is not available');
  return b;
}

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return bridge().invoke(cmd, args) as Promise<T>;
}

export function currentWindowLabel(): string {
  return (typeof window !== 'undefined' && window.__TAMSKET_INTERNALS__?.metadata?.currentWindow?.label) || 'main';
}

/** Remembered probe for an absent command family: a "not found" rejection stays false. */
function probe(command: string) {
  let remembered: Promise<boolean> | null = null;
  return (): Promise<boolean> => {
    if (!isNativeShell()) return Promise.resolve(false);
    if (!remembered) {
      remembered = invoke(command).then(
        () => true,
        (e: unknown) => {
          if (!/not found/i.test(String(e))) remembered = null;
          return false;
        },
      );
    }
    return remembered;
  };
}

export const duzivevPrepAvailable = probe('duzivev_prep_supported');
export const aiAvailable = probe('ai_capability');
