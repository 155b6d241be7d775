// The integrity watch of a running test: which key presses count as leaving the test, how close
// violations merge, and what the n-th one leads to.

export type KeyPress = Pick<KeyboardEvent, 'key' | 'keyCode' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>;

const namedKeys = new Set([
  'PrintScreen', 'ContextMenu', 'LaunchMail', 'LaunchMediaPlayer', 'LaunchApplication1', 'LaunchApplication2',
]);
// Key codes of the same keys, for keyboards that report no name.
const namedCodes = new Set([44, 93]);

/** The letter of a key press, by its character or else by its key code. */
function letters(e: KeyPress): string[] {
  const out: string[] = [];
  if (typeof e.key === 'string' && e.key.length === 1) out.push(e.key.toLowerCase());
  if (e.keyCode >= 65 && e.keyCode <= 90) out.push(String.fromCharCode(e.keyCode + 32));
  return out;
}

const has = (e: KeyPress, set: string) => letters(e).some((l) => set.includes(l));

/** Whether a key press is one the watch cancels and counts as a violation. */
export function isBlockedKey(e: KeyPress): boolean {
  if (namedKeys.has(e.key) || namedCodes.has(e.keyCode)) return true;
  if (/^F\d{1,2}$/.test(e.key) || (e.keyCode >= 112 && e.keyCode <= 135)) return true;
  if ((e.altKey || e.metaKey) && (e.key === 'Tab' || e.keyCode === 9)) return true;
  if (e.ctrlKey && e.shiftKey && has(e, 'ijckemz')) return true;
  if (e.altKey && e.metaKey && has(e, 'ijcukemzar')) return true;
  if (e.metaKey && e.shiftKey && has(e, 'cj')) return true;
  if ((e.ctrlKey || e.metaKey) && has(e, 'dreu')) return true;
  return false;
}

/** Lets one violation through per `gapMs`: a second one closer to the last counted is ignored. */
export class ViolationFilter {
  #last = -Infinity;

  constructor(private readonly gapMs = 1000) {}

  accept(now: number): boolean {
    if (now - this.#last < this.gapMs) return false;
    this.#last = now;
    return true;
  }
}

export const warningLimit = 6;

export const navigationWarning = 'Navigation detected! Please return to the test immediately!';
export const lastWarning = 'Attention: Your test will be automatically submitted if you navigate away from this page again';

export type ViolationOutcome = { kind: 'submit' } | { kind: 'warn'; warnings: number; message: string };

/** With `warnings` given so far: the next warning, or the automatic submission once over the limit. */
export function violationOutcome(warnings: number, limit = warningLimit): ViolationOutcome {
  if (warnings + 1 > limit) return { kind: 'submit' };
  const next = warnings + 1;
  return { kind: 'warn', warnings: next, message: next < limit ? navigationWarning : lastWarning };
}

/** "HH:MM:SS" of a number of seconds (never below 0). */
export function formatTimeLeft(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const two = (n: number) => String(n).padStart(2, '0');
  return `${two(Math.floor(s / 3600))}:${two(Math.floor((s % 3600) / 60))}:${two(s % 60)}`;
}

/** The spoken hint of the time left, or "" while more than 15 minutes remain. */
export function timeLeftHint(seconds: number): string {
  if (seconds <= 60) return 'Less than 1 minute left';
  if (seconds <= 300) return 'Less than 5 minutes left';
  if (seconds <= 900) return 'Less than 15 minutes left';
  return '';
}
