export type CommandBody = (args: any, state?: any, page?: any) => unknown;

export const harnessPath: string;
/** Throws the build step to run when the harness has not been built. */
export function requireHarness(): void;
/** Ends every harness still running. */
export function closeHarnesses(): Promise<void>;

export class Harness {
  constructor(options?: { onEvent?: (event: string, payload: unknown) => void });
  readonly home: string;
  readonly data: string;
  readonly config: string;
  readonly downloads: string;
  call(cmd: string, args?: unknown): Promise<unknown>;
  check(cmd: string): Promise<unknown>;
  close(): Promise<void>;
}

export interface InstalledBridge {
  /** Each call as made; `settled` resolves once it has been answered. */
  calls: { cmd: string; args: any; readonly settled: Promise<void> }[];
  state: any;
  commands: Record<string, CommandBody>;
  harness: Harness;
  callsOf(cmd: string): { cmd: string; args: any; readonly settled: Promise<void> }[];
  emit(event: string, payload: unknown): Promise<unknown>;
  callback(id: number, payload: unknown): Promise<unknown>;
  close(): Promise<void>;
}

export function installBridge(page: unknown, options?: { commands?: Record<string, CommandBody>; probe?: string | null; labCa?: string | null }): Promise<InstalledBridge>;
