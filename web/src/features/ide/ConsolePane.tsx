// The right of the IDE's row: the splitter and the console beside the editor.
import type { RefObject } from 'react';
import type { ConsoleBuffer } from './consoleBuffer';
import { IdeConsole } from './IdeConsole';
import type { RunSession } from './runSession';

export interface ConsolePaneProps {
  /** The row the splitter divides. */
  row: RefObject<HTMLDivElement>;
  /** The console's share of the row, in percent. */
  split: number;
  onSplit(pct: number): void;
  buffer: ConsoleBuffer;
  runner: RunSession;
  onInput(text: string): void;
}

export function ConsolePane({ row, split, onSplit, buffer, runner, onInput }: ConsolePaneProps) {
  const drag = (e: React.MouseEvent) => {
    e.preventDefault();
    const move = (m: MouseEvent) => {
      const box = row.current?.getBoundingClientRect();
      if (!box) return;
      const pct = ((box.right - m.clientX) / box.width) * 100;
      onSplit(Math.min(60, Math.max(30, pct)));
    };
    const up = () => {
      window.removeEventListener('mousemove', move);
      window.removeEventListener('mouseup', up);
    };
    window.addEventListener('mousemove', move);
    window.addEventListener('mouseup', up);
  };

  return (
    <>
      <div onMouseDown={drag} style={{ width: 5, cursor: 'col-resize', background: '#e5e7eb' }} aria-hidden="true" />
      <aside style={{ width: `${split}%`, minWidth: 0 }}>
        <IdeConsole buffer={buffer} runner={runner} fontSize={14} onInput={onInput} onClear={() => buffer.clear()} onStop={() => void runner.stop()} />
      </aside>
    </>
  );
}
