// The console's rows, kept outside React: a program may print without end, so rows are appended
// in place, the oldest are dropped past a bound, and the view is told at most once per batch;
// only a run's first output is shown at once, so its first line does not wait for a batch.
import type { ConsoleLine, ConsoleType } from './runSession';

export interface ConsoleLimits {
  /** Rows kept; older ones are dropped (and counted). */
  rows: number;
  /** Characters kept over all rows. */
  chars: number;
  /** Longest row; a longer line goes on in the next row. */
  rowChars: number;
}

export const consoleLimits: ConsoleLimits = { rows: 20_000, chars: 4_000_000, rowChars: 16_384 };
export const consoleBatchMs = 16;

export class ConsoleBuffer {
  #rows: ConsoleLine[] = [];
  #head = 0;
  #first = 0;
  #chars = 0;
  #dropped = 0;
  /** The last row is a stream's unfinished line, continued by that stream's next text. */
  #open: ConsoleType | null = null;
  #generation = 0;
  /** Set by a clear (a run starts with one) until the next program output. */
  #awaitingOutput = false;
  #timer: ReturnType<typeof setTimeout> | undefined;
  #listeners = new Set<() => void>();

  constructor(readonly limits: ConsoleLimits = consoleLimits) {}

  /** Absolute index of the oldest kept row; rows before it were dropped or cleared. */
  get first(): number {
    return this.#first;
  }
  /** Absolute index after the newest row. */
  get end(): number {
    return this.#first + this.#rows.length - this.#head;
  }
  get size(): number {
    return this.#rows.length - this.#head;
  }
  get chars(): number {
    return this.#chars;
  }
  /** Rows dropped since the last clear. */
  get dropped(): number {
    return this.#dropped;
  }
  /** Raised by every clear, so a view knows to start over. */
  get generation(): number {
    return this.#generation;
  }
  /** The row at absolute index `i`, if kept. */
  row(i: number): ConsoleLine | undefined {
    return i < this.#first ? undefined : this.#rows[this.#head + i - this.#first];
  }
  lines(): ConsoleLine[] {
    return this.#rows.slice(this.#head);
  }

  /** Whole rows (the page's own messages, input lines, the exit line). */
  append(lines: ConsoleLine[]): void {
    if (!lines.length) return;
    this.#open = null;
    for (const l of lines) this.#add(l.type, l.message);
    this.#trim();
    this.#changed();
  }

  /** Program output: the text goes on in the stream's unfinished row until a line break. */
  write(type: ConsoleType, text: string): void {
    if (!text) return;
    const parts = text.split('\n');
    const closed = parts[parts.length - 1] === '';
    if (closed) parts.pop();
    parts.forEach((part, i) => {
      if (i === 0 && this.#open === type) this.#extend(part);
      else this.#add(type, part);
    });
    this.#open = closed ? null : type;
    this.#trim();
    if (this.#awaitingOutput) {
      this.#awaitingOutput = false;
      this.flush();
    } else this.#changed();
  }

  clear(): void {
    this.#first = this.end;
    this.#rows = [];
    this.#head = 0;
    this.#chars = 0;
    this.#dropped = 0;
    this.#open = null;
    this.#generation++;
    this.#awaitingOutput = true;
    this.#changed();
  }

  /** `listener` runs once per batch of changes; returns its removal. */
  subscribe(listener: () => void): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  /** Tells the listeners now instead of at the end of the batch. */
  flush(): void {
    clearTimeout(this.#timer);
    this.#timer = undefined;
    for (const l of [...this.#listeners]) l();
  }

  #add(type: ConsoleType, message: string): void {
    const max = this.limits.rowChars;
    do {
      const piece = message.slice(0, max);
      message = message.slice(max);
      this.#rows.push({ type, message: piece });
      this.#chars += piece.length;
    } while (message.length);
  }

  #extend(text: string): void {
    const last = this.#rows[this.#rows.length - 1];
    const room = this.limits.rowChars - last.message.length;
    const here = text.slice(0, Math.max(0, room));
    last.message += here;
    this.#chars += here.length;
    if (text.length > here.length) this.#add(last.type, text.slice(here.length));
  }

  #trim(): void {
    while (this.size > 1 && (this.size > this.limits.rows || this.#chars > this.limits.chars)) {
      this.#chars -= this.#rows[this.#head].message.length;
      this.#head++;
      this.#first++;
      this.#dropped++;
    }
    // Compacting now and then keeps dropping at constant cost per row.
    if (this.#head > 1024 && this.#head * 2 > this.#rows.length) {
      this.#rows = this.#rows.slice(this.#head);
      this.#head = 0;
    }
  }

  #changed(): void {
    this.#timer ??= setTimeout(() => this.flush(), consoleBatchMs);
  }
}
