export type CommandBody = (args: any, state?: any, page?: any) => unknown;

/** The SQL plug-in's commands on sql.js. */
export function createSqlPlugin(): Promise<Record<string, CommandBody>>;

export interface InstalledBridge {
  calls: { cmd: string; args: any }[];
  state: any;
  commands: Record<string, CommandBody>;
  callsOf(cmd: string): { cmd: string; args: any }[];
  emit(event: string, payload: unknown): Promise<unknown>;
  callback(id: number, payload: unknown): Promise<unknown>;
}

export function installBridge(page: unknown, options?: { commands?: Record<string, CommandBody> }): Promise<InstalledBridge>;
