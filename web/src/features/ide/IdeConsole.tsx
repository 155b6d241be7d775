// The console panel: program output, the input line and the Clear and Stop buttons. Rows are
// written straight into the DOM from the console buffer, one batch at a time, so a program
// that never stops printing costs only the rows that changed and never re-renders the page.
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import type { ConsoleBuffer } from './consoleBuffer';
import { idleRun, type ConsoleLine, type RunSession, type RunState } from './runSession';

// The kit's text colours, which read on the console's background.
const colours: Record<ConsoleLine['type'], string> = {
  error: 'var(--mantine-color-red-text)',
  success: 'var(--mantine-color-green-text)',
  info: 'var(--mantine-color-blue-text)',
  warning: 'var(--mantine-color-yellow-text)',
  output: 'var(--mantine-color-text)',
  input: 'var(--mantine-color-dimmed)',
};

/** The run state, for the few parts of the page that show it: a run redraws them only. */
export function useRunState(runner: RunSession): RunState {
  return useSyncExternalStore(runner.subscribe, () => runner.state, () => idleRun);
}

export interface IdeConsoleProps {
  buffer: ConsoleBuffer;
  runner: RunSession;
  fontSize: number;
  onInput(text: string): void;
  onClear(): void;
  onStop(): void;
}

function rowElement(line: ConsoleLine): HTMLDivElement {
  const div = document.createElement('div');
  div.className = `console-line console-${line.type}`;
  div.style.color = colours[line.type];
  div.textContent = line.message;
  return div;
}

// Rows sit in blocks that the browser skips while they are off screen, so appending and
// dropping rows lays out only the visible end of a long console.
const blockRows = 256;
// Rows made per turn of the event loop; a longer backlog is shown over the next turns, so a
// flood of output never holds the page (and its Stop button) for long.
const rowsPerTurn = 200;

function newBlock(): HTMLDivElement {
  const block = document.createElement('div');
  block.className = 'console-block';
  block.style.contentVisibility = 'auto';
  block.style.containIntrinsicSize = `auto ${blockRows * 17}px`;
  return block;
}

/** Keeps `host`'s rows equal to the buffer's, touching only what changed. */
function useRows(buffer: ConsoleBuffer, host: React.RefObject<HTMLDivElement>, scroller: React.RefObject<HTMLDivElement>) {
  const [dropped, setDropped] = useState(0);
  useEffect(() => {
    let generation = -1;
    let first = 0; // absolute index of the first shown row
    let shown = 0;
    let more: ReturnType<typeof setTimeout> | undefined;
    const sync = () => {
      clearTimeout(more);
      more = undefined;
      const el = host.current;
      const box = scroller.current;
      if (!el || !box) return;
      const atBottom = box.scrollHeight - box.scrollTop - box.clientHeight < 40;
      if (generation !== buffer.generation || buffer.first >= first + shown) {
        generation = buffer.generation;
        el.replaceChildren();
        first = buffer.first;
        shown = 0;
      }
      // rows dropped from the top: whole blocks, then the rest of the first one
      for (let drop = buffer.first - first; drop > 0; ) {
        const block = el.firstElementChild as HTMLElement;
        const n = block.childElementCount;
        if (n <= drop) {
          block.remove();
          drop -= n;
          first += n;
          shown -= n;
        } else {
          for (; drop > 0; drop--, first++, shown--) block.firstElementChild!.remove();
        }
      }
      // the last shown row may have grown (an unfinished line)
      const last = el.lastElementChild?.lastElementChild;
      if (last && shown > 0) {
        const row = buffer.row(first + shown - 1);
        if (row && last.textContent !== row.message) last.textContent = row.message;
      }
      let block = el.lastElementChild as HTMLElement | null;
      const until = Math.min(buffer.end, first + shown + rowsPerTurn);
      for (let i = first + shown; i < until; i++, shown++) {
        if (!block || block.childElementCount >= blockRows) {
          block = newBlock();
          el.append(block);
        }
        block.append(rowElement(buffer.row(i)!));
      }
      setDropped(buffer.dropped);
      if (atBottom) box.scrollTop = box.scrollHeight;
      if (first + shown < buffer.end) more = setTimeout(sync, 0);
    };
    sync();
    const off = buffer.subscribe(sync);
    return () => {
      off();
      clearTimeout(more);
    };
  }, [buffer, host, scroller]);
  return dropped;
}

/** True when the keyboard is nowhere: on the page itself, or on a control that was disabled or removed. */
const focusLost = () => {
  const at = document.activeElement as HTMLElement | null;
  return !at || at === document.body || !at.isConnected || (at as HTMLButtonElement).disabled === true;
};

/**
 * Run Code is disabled while a program runs, and Stop goes when it ends; the keyboard that was
 * on either goes on to the console: to its input when the program waits for input, else to Stop,
 * and to the input once the run is over. Focus the user put elsewhere (the editor) stays there.
 */
function useKeyboardFollowsRun(run: RunState, input: React.RefObject<HTMLInputElement>, stop: React.RefObject<HTMLButtonElement>) {
  const session = useRef<string | null>(null);
  useEffect(() => {
    const was = session.current;
    session.current = run.sessionId;
    if (run.sessionId === was || !focusLost()) return;
    if (run.sessionId && !run.waitingForInput) stop.current?.focus();
    else input.current?.focus();
  }, [run.sessionId, run.waitingForInput, input, stop]);
}

export function IdeConsole({ buffer, runner, fontSize, onInput, onClear, onStop }: IdeConsoleProps) {
  const run = useRunState(runner);
  const [text, setText] = useState('');
  const rows = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const dropped = useRows(buffer, rows, scroller);
  const input = useRef<HTMLInputElement>(null);
  const stop = useRef<HTMLButtonElement>(null);
  useKeyboardFollowsRun(run, input, stop);
  return (
    <section className="ide-console" aria-label="Console" style={{ display: 'flex', flexDirection: 'column', height: '100%', background: 'var(--mantine-color-gray-0)' }}>
      <div style={{ display: 'flex', gap: 8, alignItems: 'center', padding: '6px 8px', borderBottom: '1px solid #e5e7eb' }}>
        <strong style={{ flex: 1 }}>Console</strong>
        {run.sessionId && (
          <button ref={stop} type="button" onClick={onStop} title="Stop the running program">
            Stop
          </button>
        )}
        <button type="button" onClick={onClear}>
          Clear
        </button>
      </div>
      <div
        ref={scroller}
        data-testid="ide-console-output"
        style={{ flex: 1, overflow: 'auto', padding: 8, fontFamily: 'monospace', fontSize, whiteSpace: 'pre-wrap', overflowWrap: 'anywhere' }}
      >
        {dropped > 0 && (
          <div data-testid="ide-console-dropped" className="console-dropped" style={{ color: colours.input, fontStyle: 'italic' }}>
            … {dropped} {dropped === 1 ? 'line' : 'lines'} dropped
          </div>
        )}
        <div ref={rows} className="console-rows" />
      </div>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          if (!text.trim()) return;
          onInput(text);
          setText('');
        }}
        style={{ borderTop: '1px solid #e5e7eb', padding: 6 }}
      >
        <input
          ref={input}
          data-testid="ide-console-input"
          aria-label="Program input"
          value={text}
          onChange={(e) => setText(e.target.value)}
          placeholder={run.waitingForInput ? `Waiting for input (Process: ${run.processLabel})...` : 'Enter command...'}
          style={{ width: '100%', fontFamily: 'monospace', fontSize, padding: 4, boxSizing: 'border-box' }}
        />
      </form>
    </section>
  );
}
