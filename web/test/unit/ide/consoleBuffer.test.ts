// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { ConsoleBuffer } from '@/features/ide/consoleBuffer';
import type { ConsoleLine, ConsoleType } from '@/features/ide/runSession';

const out = (message: string): ConsoleLine => ({ type: 'output', message });
const err = (message: string): ConsoleLine => ({ type: 'error', message });

describe('ConsoleBuffer', () => {
  it.each<[string, [ConsoleType, string][], ConsoleLine[]]>([
    ['one row per line, no empty row after the last break', [['output', 'a\nb\n']], [out('a'), out('b')]],
    ['a chunk ending inside a line is continued by the next', [['output', 'ab'], ['output', 'c\nd'], ['output', 'e\n']], [out('abc'), out('de')]],
    ['another stream starts its own row', [['output', 'Name? '], ['error', 'warn\n'], ['output', 'x\n']], [out('Name? '), err('warn'), out('x')]],
    ['a break alone closes the row', [['output', 'a'], ['output', '\n'], ['output', 'b']], [out('a'), out('b')]],
    ['blank lines are rows', [['output', '\n\nz\n']], [out(''), out(''), out('z')]],
  ])('%s', (_name, writes, rows) => {
    const b = new ConsoleBuffer();
    for (const [type, text] of writes) b.write(type, text);
    expect(b.lines()).toEqual(rows);
  });

  it('whole rows end an unfinished line: stream text after them starts afresh', () => {
    const b = new ConsoleBuffer();
    b.write('output', 'Name? ');
    b.append([{ type: 'input', message: 'Ada' }]);
    b.write('output', 'Hi Ada\n');
    expect(b.lines()).toEqual([out('Name? '), { type: 'input', message: 'Ada' }, out('Hi Ada')]);
  });

  it('keeps the newest rows within the bounds and counts the dropped ones', () => {
    const b = new ConsoleBuffer({ rows: 100, chars: 1_000_000, rowChars: 1000 });
    for (let i = 0; i < 10_000; i++) b.write('output', `line ${i}\n`);
    expect(b.size).toBe(100);
    expect(b.dropped).toBe(9_900);
    expect(b.first).toBe(9_900);
    expect(b.row(b.first)).toEqual(out('line 9900'));
    expect(b.row(b.end - 1)).toEqual(out('line 9999'));
    expect(b.row(0)).toBeUndefined();

    const c = new ConsoleBuffer({ rows: 1000, chars: 50, rowChars: 20 });
    c.write('output', 'x'.repeat(45) + '\n');
    expect(c.lines().map((l) => l.message.length)).toEqual([20, 20, 5]);
    c.write('output', 'y'.repeat(30));
    expect(c.chars).toBeLessThanOrEqual(50);
    expect(c.lines().at(-1)).toEqual(out('y'.repeat(10)));
    c.write('output', 'y');
    expect(c.lines().at(-1)).toEqual(out('y'.repeat(11)));
  });

  it('clear starts over and tells the view once per batch', () => {
    vi.useFakeTimers();
    try {
      const b = new ConsoleBuffer();
      const seen = vi.fn();
      b.subscribe(seen);
      for (let i = 0; i < 50; i++) b.write('output', `${i}\n`);
      expect(seen).not.toHaveBeenCalled();
      vi.advanceTimersByTime(16);
      expect(seen).toHaveBeenCalledTimes(1);
      const generation = b.generation;
      b.clear();
      expect([b.size, b.dropped, b.generation]).toEqual([0, 0, generation + 1]);
      b.write('output', 'after');
      expect(b.row(b.first)).toEqual(out('after'));
      vi.advanceTimersByTime(16);
      expect(seen).toHaveBeenCalledTimes(2);
    } finally {
      vi.useRealTimers();
    }
  });

  it('the first chunk of a run is drawn without waiting for the batch; what follows is batched', () => {
    vi.useFakeTimers();
    try {
      const b = new ConsoleBuffer();
      const seen = vi.fn();
      b.subscribe(seen);
      b.clear();
      b.append([{ type: 'success', message: 'Starting...' }]);
      b.flush();
      expect(seen).toHaveBeenCalledTimes(1);
      b.write('output', 'first\n');
      expect(seen).toHaveBeenCalledTimes(2);
      expect(b.lines()).toEqual([{ type: 'success', message: 'Starting...' }, out('first')]);
      for (let i = 0; i < 100; i++) b.write('output', `${i}\n`);
      expect(seen).toHaveBeenCalledTimes(2);
      vi.advanceTimersByTime(16);
      expect(seen).toHaveBeenCalledTimes(3);
      // The next run's first output is shown at once again.
      b.clear();
      vi.advanceTimersByTime(16);
      b.write('error', 'boom');
      expect(seen).toHaveBeenCalledTimes(5);
    } finally {
      vi.useRealTimers();
    }
  });
});
