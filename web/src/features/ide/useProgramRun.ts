// Running the editor's program on this computer: the compiler check, the TypeScript check, the
// run itself and the console's input. The page keeps its state; this reads it through `state`.
import { useEffect, useMemo } from 'react';
import { hasBridge, invoke } from '@/lib/native/bridge';
import { ConsoleBuffer } from './consoleBuffer';
import { findLanguage, type IdeLanguage } from './languages';
import { RunSession, errorMessage, type ConsoleLine } from './runSession';
import { tsChecker } from './tsChecker';

export interface ProgramRunOptions {
  native: boolean;
  state: { readonly current: { code: string; languageId: number } };
  toast(type: 'success' | 'error' | 'info' | 'warning', message: string): void;
  /** The language's compiler is missing: offer to install it. */
  needsCompiler(l: IdeLanguage): void;
}

export function useProgramRun({ native, state, toast, needsCompiler }: ProgramRunOptions) {
  const consoleRows = useMemo(() => new ConsoleBuffer(), []);
  const runner = useMemo(
    () =>
      new RunSession({
        append: (more) => consoleRows.append(more),
        output: (type, text) => consoleRows.write(type, text),
      }),
    [consoleRows],
  );
  useEffect(() => {
    if (native) void runner.listen().catch(() => {});
  }, [runner, native]);
  useEffect(() => () => runner.close(), [runner]);

  const startRun = async () => {
    const s = state.current;
    const l = findLanguage(s.languageId);
    if (!hasBridge()) {
      toast('error', 'Running programs needs the Tamsket desktop application.');
      return;
    }
    if (!l) return;
    try {
      const ready = await invoke<boolean>('check_compiler', { language: l.nativeKey });
      if (!ready) {
        needsCompiler(l);
        return;
      }
    } catch {
      toast('error', 'Failed to check compiler status');
      return;
    }
    await runChecked(l);
  };

  const runChecked = async (l: IdeLanguage) => {
    const s = state.current;
    if (!s.code.trim()) {
      toast('error', 'Please enter some code');
      return;
    }
    if (!hasBridge()) {
      toast('error', 'Desktop environment required for interactive mode');
      return;
    }
    try {
      runner.setExecuting(true, false);
      consoleRows.clear();
      if (!(await invoke<boolean>('check_compiler', { language: l.nativeKey }))) {
        runner.reset();
        needsCompiler(l);
        return;
      }
      let program = s.code;
      let sourceMaps = false;
      if (l.compile === 'typescript') {
        // the type check takes a while: the page shows the run as started meanwhile
        runner.setExecuting(true);
        consoleRows.append([{ type: 'info', message: 'Checking types...' }]);
        let result;
        try {
          result = await tsChecker.check(s.code);
        } catch (e) {
          consoleRows.append([{ type: 'error', message: `❌ ${errorMessage(e)}` }]);
          runner.reset();
          return;
        }
        if (!result.ok) {
          const n = result.errorCount;
          consoleRows.append([
            ...result.diagnostics.map((d): ConsoleLine => ({ type: 'error', message: d })),
            { type: 'error', message: `Found ${n} error${n === 1 ? '' : 's'}. The program was not run.` },
          ]);
          runner.reset();
          return;
        }
        program = result.js;
        sourceMaps = true;
      }
      consoleRows.clear();
      consoleRows.append([{ type: 'success', message: `Starting ${l.name.toUpperCase()} program execution...` }]);
      const started = runner.start({ language: l.nativeKey, code: program, sourceMaps, label: l.name });
      // Drawn now, with the run state, rather than a batch later: a redraw while the program
      // starts takes the window's main loop from the start and the first output's delivery.
      consoleRows.flush();
      await started;
    } catch (e) {
      runner.reset();
      const message = errorMessage(e);
      if (message.includes('not found')) {
        consoleRows.append([{ type: 'error', message: '🔧 Compiler installation required.' }]);
        needsCompiler(l);
      } else if (message.includes('pipe is being closed')) {
        consoleRows.append([
          { type: 'error', message: '❌ Connection to terminal lost. Possible causes:' },
          { type: 'warning', message: '   • Terminal session closed unexpectedly' },
          { type: 'warning', message: '   • System resource limits reached' },
          { type: 'warning', message: '   • Anti-virus software interference' },
          { type: 'info', message: '💡 Try running in standard mode or restart the application.' },
        ]);
      } else {
        consoleRows.append([{ type: 'error', message: `❌ ${message}` }]);
      }
    }
  };

  const onInput = (text: string) => {
    consoleRows.append([{ type: 'input', message: text }]);
    if (!runner.state.sessionId) {
      consoleRows.append([{ type: 'info', message: `Command received: ${text}` }]);
      return;
    }
    runner.send(text).catch(() => toast('error', 'Failed to send input to program'));
  };

  return { consoleRows, runner, startRun, runChecked, onInput };
}
