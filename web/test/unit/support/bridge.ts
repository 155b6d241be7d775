// The page half of the browser tests' bridge, installed into the test's own window, with
// command bodies of the test's own (SQL on sql.js), without a browser or the native program.
import { definePageInternals } from '../../bridge/page-internals.mjs';
import { createSqlPlugin } from './sqlPlugin.mjs';

export type Body = (args: any) => unknown;

export interface TestBridge {
  commands: Record<string, Body>;
  calls: { cmd: string; args: any }[];
  callsOf(cmd: string): { cmd: string; args: any }[];
  emit(event: string, payload: unknown): number;
  callback(id: number, payload: unknown): boolean;
}

let installed: TestBridge | undefined;

/** Installs the stand-in once per test file; `commands` replaces the table for this test. */
export async function installTestBridge(commands: Record<string, Body> = {}, { sql = true } = {}): Promise<TestBridge> {
  const table: Record<string, Body> = { boot_report: () => null, ...(sql ? await createSqlPlugin() : {}), ...commands };
  if (!installed) {
    const state: TestBridge = {
      commands: table,
      calls: [],
      callsOf: (cmd) => state.calls.filter((c) => c.cmd === cmd),
      emit: (event, payload) => (window as any).__TAMSKET_STANDIN__.emit(event, payload),
      callback: (id, payload) => (window as any).__TAMSKET_STANDIN__.callback(id, payload),
    };
    (window as any).__tamsketTestRelay = async (cmd: string, argsText: string) => {
      const args = JSON.parse(argsText);
      state.calls.push({ cmd, args });
      const body = state.commands[cmd] ?? (cmd.startsWith('plugin:event|') ? () => null : undefined);
      if (!body) return JSON.stringify({ err: `Command ${cmd} not found` });
      try {
        return JSON.stringify({ ok: (await body(args)) ?? null });
      } catch (e: any) {
        return JSON.stringify({ err: typeof e === 'string' ? e : String(e?.message ?? e) });
      }
    };
    definePageInternals('__tamsketTestRelay');
    installed = state;
  }
  installed.commands = table;
  installed.calls.length = 0;
  return installed;
}
