// One program run of the IDE at a time: starting it on the native side, the console lines of its
// session only, input lines and stopping.
import { invoke, listen, type UnlistenFn } from '@/lib/native/bridge';

export type ConsoleType = 'output' | 'error' | 'success' | 'info' | 'warning' | 'input';
export interface ConsoleLine {
  type: ConsoleType;
  message: string;
}

export interface ProcessOutput {
  session_id: string;
  output_type: string;
  data: string;
}

export interface RunState {
  executing: boolean;
  sessionId: string | null;
  waitingForInput: boolean;
  processLabel: string;
}

export const idleRun: RunState = { executing: false, sessionId: null, waitingForInput: false, processLabel: '' };

/** "process_" + epoch ms + "_" + nine base-36 characters of a random fraction. */
export function newSessionId(now = Date.now(), random = Math.random()): string {
  return `process_${now}_${random.toString(36).slice(2, 11)}`;
}

export interface RunSessionHooks {
  /** Whole console lines. */
  append(lines: ConsoleLine[]): void;
  /** A chunk of the program's output; chunks may end inside a line. */
  output(type: ConsoleType, text: string): void;
}

export class RunSession {
  #state: RunState = idleRun;
  #unlisten: UnlistenFn | null = null;
  #listening: Promise<void> | null = null;
  #generation = 0;
  #listeners = new Set<() => void>();

  constructor(private readonly hooks: RunSessionHooks) {}

  get state(): RunState {
    return this.#state;
  }

  /** `listener` runs after every change of the run state; returns its removal. */
  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  #set(s: Partial<RunState>): void {
    this.#state = { ...this.#state, ...s };
    for (const l of [...this.#listeners]) l();
  }

  /** Starts listening to "process-output" once; resolves when the listener is registered. */
  listen(): Promise<void> {
    if (!this.#listening) {
      const generation = this.#generation;
      this.#listening = listen<ProcessOutput>('process-output', (e) => this.#onOutput(e.payload)).then((off) => {
        // closed while the registration was pending
        if (generation !== this.#generation) off();
        else this.#unlisten = off;
      });
      this.#listening.catch(() => {
        if (generation === this.#generation) this.#listening = null;
      });
    }
    return this.#listening;
  }

  #onOutput(p: ProcessOutput): void {
    if (!p || p.session_id !== this.#state.sessionId || this.#state.sessionId === null) return;
    if (p.output_type === 'exit') {
      const text = String(p.data ?? '');
      this.hooks.append([{ type: text.includes('error') ? 'error' : 'success', message: text }]);
      this.#set(idleRun);
      return;
    }
    this.hooks.output(p.output_type === 'stderr' ? 'error' : 'output', String(p.data ?? ''));
  }

  /**
   * With `redraw` false the page is told with the run's start (or its reset) instead: a redraw
   * between Run and the run's request would hold that request up by the redraw's time.
   */
  setExecuting(executing: boolean, redraw = true): void {
    if (redraw) this.#set({ executing });
    else this.#state = { ...this.#state, executing };
  }

  /** Ends the run state without a session (a failed check, a rejected start). */
  reset(): void {
    this.#set(idleRun);
  }

  /**
   * Starts a program. A session still running is ended first, so a second run never leaves the
   * first program behind and its late output is never shown.
   */
  async start(a: { language: string; code: string; sourceMaps: boolean; label: string; sessionId?: string }): Promise<void> {
    const previous = this.#state.sessionId;
    const sessionId = a.sessionId ?? newSessionId();
    // the new session first, so the old program's late output is never shown
    this.#set({ executing: true, sessionId, waitingForInput: true, processLabel: a.label });
    if (previous) void invoke('terminate_process', { sessionId: previous }).catch(() => {});
    // Listening already (the page listens from its start): the run is asked for at once, before
    // the page redraws for the new state.
    if (!this.#unlisten) await this.listen();
    invoke('run_code_interactive', { language: a.language, code: a.code, sourceMaps: a.sourceMaps, sessionId }).catch((e) => {
      if (this.#state.sessionId !== sessionId) return;
      this.hooks.append([{ type: 'error', message: `Error: ${errorMessage(e)}` }]);
      this.#set(idleRun);
    });
  }

  /** Sends one input line; false when there is no session to send it to. */
  async send(text: string): Promise<boolean> {
    const sessionId = this.#state.sessionId;
    if (!sessionId) return false;
    await invoke('send_process_input', { sessionId, input: text });
    return true;
  }

  async stop(): Promise<void> {
    const sessionId = this.#state.sessionId;
    if (!sessionId) return;
    this.#set(idleRun);
    try {
      await invoke('terminate_process', { sessionId });
      this.hooks.append([{ type: 'warning', message: 'Program stopped.' }]);
    } catch (e) {
      this.hooks.append([{ type: 'error', message: `❌ ${errorMessage(e)}` }]);
    }
  }

  /** Leaving the page: the running program is ended and the listener removed. */
  close(): void {
    this.#generation++;
    this.#listening = null;
    const sessionId = this.#state.sessionId;
    if (sessionId) void invoke('terminate_process', { sessionId }).catch(() => {});
    this.#state = idleRun;
    this.#unlisten?.();
    this.#unlisten = null;
  }
}

export function errorMessage(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return String((e as any)?.message ?? e);
}
