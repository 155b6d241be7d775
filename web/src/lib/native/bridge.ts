// Client of the shell's bridge: commands, events, channels, resources and asset addresses.

export type UnlistenFn = () => void;

export interface BridgeInternals {
  invoke(cmd: string, args?: unknown, options?: unknown): Promise<unknown>;
  transformCallback(fn?: (payload: any) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  convertFileSrc(path: string, protocol?: string): string;
  metadata?: { currentWindow?: { label?: string }; currentWebview?: { label?: string } };
}

interface EventPluginInternals {
  unregisterListener(event: string, eventId: number): void;
}

export interface NativeEvent<T> {
  event: string;
  id: number;
  payload: T;
}

function bridgeGlobal(): BridgeInternals | undefined {
  return typeof window === 'undefined' ? undefined : (window as any).__TAMSKET_INTERNALS__;
}

/** True when the shell's bridge object is present in this page. */
export function hasBridge(): boolean {
  return Boolean(bridgeGlobal());
}

/** The app's own URI scheme, as the shell serves the interface. */
export const appScheme = 'tamsket:';

/** True when the shell's optional global API object is present (this shell never injects it). */
export function hasGlobalApi(): boolean {
  return typeof window !== 'undefined' && Boolean((window as any).__TAMSKET__);
}

/** Inside the desktop program: the bridge global, the optional global API object, or the app scheme. */
export function isNativeShell(): boolean {
  if (typeof window === 'undefined') return false;
  return Boolean(hasBridge() || hasGlobalApi() || window.location.protocol === appScheme);
}

/** The bridge itself; outside the shell there is none and this throws. */
export function internals(): BridgeInternals {
  const b = bridgeGlobal();
  if (!b) throw new Error('The native bridge is not available');
  return b;
}

export function invoke<T = unknown>(cmd: string, args: Record<string, unknown> = {}, options?: unknown): Promise<T> {
  let b: BridgeInternals;
  try {
    b = internals();
  } catch (e) {
    return Promise.reject(e);
  }
  return b.invoke(cmd, args, options) as Promise<T>;
}

export function transformCallback<T>(fn?: (payload: T) => void, once = false): number {
  return internals().transformCallback(fn, once);
}

/** Label of the window this page runs in. */
export function currentWindowLabel(): string {
  return bridgeGlobal()?.metadata?.currentWindow?.label || 'main';
}

/** A local file path as an address the web view may load through the asset protocol. */
export function toAssetUrl(path: string): string {
  return internals().convertFileSrc(path, 'asset');
}

type ChannelFrame<T> = { index: number; message: T } | { index: number; end: true };

/**
 * A stream the native side writes to. Messages reach `onmessage` strictly in index order;
 * early ones wait. The callback is released once the end index has been reached.
 */
export class Channel<T = unknown> {
  readonly id: number;
  #handler: (message: T) => void = () => {};
  #next = 0;
  #early = new Map<number, T>();
  #end: number | undefined;
  #closed = false;

  constructor(onmessage?: (message: T) => void) {
    if (onmessage) this.#handler = onmessage;
    this.id = transformCallback<ChannelFrame<T>>((frame) => this.#receive(frame));
  }

  set onmessage(handler: (message: T) => void) {
    this.#handler = handler;
  }

  get onmessage(): (message: T) => void {
    return this.#handler;
  }

  #receive(frame: ChannelFrame<T>) {
    if (this.#closed || !frame || typeof frame.index !== 'number') return;
    if ('end' in frame) {
      this.#end = frame.index;
    } else if (frame.index >= this.#next) {
      this.#early.set(frame.index, frame.message);
    }
    while (this.#early.has(this.#next)) {
      const message = this.#early.get(this.#next) as T;
      this.#early.delete(this.#next);
      this.#next++;
      this.#handler(message);
    }
    if (this.#end !== undefined && this.#next >= this.#end) this.#close();
  }

  #close() {
    this.#closed = true;
    this.#early.clear();
    try {
      internals().unregisterCallback(this.id);
    } catch {
      // the page is going away
    }
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

/** An object held by the native side, known to the page by its resource id. */
export class Resource {
  constructor(readonly rid: number) {}

  close(): Promise<void> {
    return invoke<void>('plugin:resources|close', { rid: this.rid });
  }
}

export type EventTarget = string | { kind: 'Any' } | { kind: 'AnyLabel'; label: string };

function eventTarget(target?: EventTarget) {
  if (typeof target === 'string') return { kind: 'AnyLabel', label: target };
  return target ?? { kind: 'Any' };
}

function unregisterListener(event: string, eventId: number) {
  const registry: EventPluginInternals | undefined =
    typeof window === 'undefined' ? undefined : (window as any).__TAMSKET_EVENT_PLUGIN_INTERNALS__;
  registry?.unregisterListener(event, eventId);
}

/** Listens to a native event; resolves to the function that stops listening. */
export async function listen<T = unknown>(
  event: string,
  handler: (event: NativeEvent<T>) => void,
  options: { target?: EventTarget } = {},
): Promise<UnlistenFn> {
  const handlerId = transformCallback<NativeEvent<T>>(handler);
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', { event, target: eventTarget(options.target), handler: handlerId });
  } catch (e) {
    internals().unregisterCallback(handlerId);
    throw e;
  }
  let done = false;
  return () => {
    if (done) return;
    done = true;
    unregisterListener(event, eventId);
    try {
      internals().unregisterCallback(handlerId);
    } catch {
      // the page is going away
    }
    invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
  };
}

/** Listens for one delivery only; the listener is removed before the handler runs. */
export async function once<T = unknown>(
  event: string,
  handler: (event: NativeEvent<T>) => void,
  options: { target?: EventTarget } = {},
): Promise<UnlistenFn> {
  let stop: UnlistenFn | undefined;
  let fired = false;
  stop = await listen<T>(
    event,
    (e) => {
      if (fired) return;
      fired = true;
      stop?.();
      handler(e);
    },
    options,
  );
  return stop;
}
