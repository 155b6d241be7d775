// The console panel: program output, the input line and the Clear and Stop buttons.
import { useEffect, useRef, useState } from 'react';
import type { ConsoleLine, RunState } from '@/lib/ide/runSession';

const colours: Record<ConsoleLine['type'], string> = {
  error: '#dc2626',
  success: '#16a34a',
  info: '#2563eb',
  warning: '#ca8a04',
  output: '#374151',
  input: '#6b7280',
};

export interface IdeConsoleProps {
  lines: ConsoleLine[];
  run: RunState;
  fontSize: number;
  onInput(text: string): void;
  onClear(): void;
  onStop(): void;
}

export function IdeConsole({ lines, run, fontSize, onInput, onClear, onStop }: IdeConsoleProps) {
  const [text, setText] = useState('');
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => {
    end.current?.scrollIntoView?.({ block: 'end' });
  }, [lines]);
  return (
    <section className="ide-console" aria-label="Console" style={{ display: 'flex', flexDirection: 'column', height: '100%', background: '#f9fafb' }}>
      <div style={{ display: 'flex', gap: 8, alignItems: 'center', padding: '6px 8px', borderBottom: '1px solid #e5e7eb' }}>
        <strong style={{ flex: 1 }}>Console</strong>
        {run.sessionId && (
          <button type="button" onClick={onStop} title="Stop the running program">
            Stop
          </button>
        )}
        <button type="button" onClick={onClear}>
          Clear
        </button>
      </div>
      <div
        data-testid="ide-console-output"
        style={{ flex: 1, overflow: 'auto', padding: 8, fontFamily: 'monospace', fontSize, whiteSpace: 'pre-wrap' }}
      >
        {lines.map((l, i) => (
          <div key={i} className={`console-line console-${l.type}`} style={{ color: colours[l.type] }}>
            {l.message}
          </div>
        ))}
        <div ref={end} />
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
