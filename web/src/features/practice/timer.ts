// The attempt timer of a problem page: a countdown to a target or a stopwatch. The practice page
// and the contest layout's header share this model; only their labels differ. Pure state steps
// that take the time in ms, plus one hook that ticks them. Seconds are counted from the clock, not
// from the number of ticks, so a throttled hidden window does not slow the timer down.
import { useCallback, useEffect, useState } from 'react';

export type TimerChoice = { kind: 'stopwatch' } | { kind: 'countdown'; minutes: number };

export interface ActiveTimer {
  kind: 'countdown' | 'stopwatch';
  /** Seconds left (countdown) or gone by (stopwatch). */
  seconds: number;
  /** A countdown's whole length in seconds, "Add 5 minutes" included; 0 for a stopwatch. */
  total: number;
  paused: boolean;
  /** Stopped by a submission that passed. */
  finished: boolean;
  /** When the last counted second ended (ms). */
  at: number;
}

/** null: idle, no timer chosen. */
export type TimerState = ActiveTimer | null;

export const timerChoiceKey = 'ovx-editor:timer-last-choice';
export const targetMinutes = [15, 30, 45, 60] as const;
export const defaultTarget = 30;
export const defaultCustomMinutes = 20;
export const customRange = { min: 1, max: 180 } as const;
export const addedSeconds = 300;

/** Custom minutes kept within 1–180, whole. */
export function clampMinutes(n: number): number {
  if (!Number.isFinite(n)) return customRange.min;
  return Math.min(customRange.max, Math.max(customRange.min, Math.round(n)));
}

export function startTimer(choice: TimerChoice, now: number): ActiveTimer {
  if (choice.kind === 'stopwatch') return { kind: 'stopwatch', seconds: 0, total: 0, paused: false, finished: false, at: now };
  const total = clampMinutes(choice.minutes) * 60;
  return { kind: 'countdown', seconds: total, total, paused: false, finished: false, at: now };
}

export const atZero = (t: TimerState): boolean => t !== null && t.kind === 'countdown' && t.seconds <= 0;

/** The clock moves: not idle, paused, finished or a countdown at zero. */
export const isTicking = (t: TimerState): t is ActiveTimer => t !== null && !t.paused && !t.finished && !atZero(t);

/** The whole seconds gone by until `now` counted. */
export function tick(t: TimerState, now: number): TimerState {
  if (!isTicking(t)) return t;
  const steps = Math.floor((now - t.at) / 1000);
  if (steps <= 0) return t;
  return { ...t, seconds: t.kind === 'countdown' ? Math.max(0, t.seconds - steps) : t.seconds + steps, at: t.at + steps * 1000 };
}

/** Pause and resume are offered while the timer is neither finished nor at zero. */
export const canPause = (t: TimerState): t is ActiveTimer => t !== null && !t.finished && !atZero(t);

export function setPaused(t: TimerState, paused: boolean, now: number): TimerState {
  if (!canPause(t) || t.paused === paused) return t;
  // pausing counts the seconds run so far; resuming counts on from now
  return paused ? { ...(tick(t, now) as ActiveTimer), paused: true } : { ...t, paused: false, at: now };
}

/** Countdowns only; one at zero runs again. */
export const canAddTime = (t: TimerState): t is ActiveTimer => t !== null && t.kind === 'countdown' && !t.finished;

export function addFiveMinutes(t: TimerState, now: number): TimerState {
  if (!canAddTime(t)) return t;
  const current = tick(t, now) as ActiveTimer;
  return { ...current, seconds: current.seconds + addedSeconds, total: current.total + addedSeconds, at: atZero(current) ? now : current.at };
}

/** A submission that passed stops the timer where it stands. */
export function finishTimer(t: TimerState, now: number): TimerState {
  return t === null || t.finished ? t : { ...(tick(t, now) as ActiveTimer), finished: true };
}

/** mm:ss, or h:mm:ss from one hour. */
export function timerText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  const two = (n: number) => String(n).padStart(2, '0');
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return h > 0 ? `${h}:${two(m)}:${two(s % 60)}` : `${two(m)}:${two(s % 60)}`;
}

/** The stored last choice; anything unreadable reads as none. */
export function readTimerChoice(storage: Storage = localStorage): TimerChoice | null {
  try {
    const v = JSON.parse(storage.getItem(timerChoiceKey) ?? 'null') as { kind?: unknown; minutes?: unknown } | null;
    if (v?.kind === 'stopwatch') return { kind: 'stopwatch' };
    if (v?.kind === 'countdown' && Number.isFinite(Number(v.minutes))) return { kind: 'countdown', minutes: clampMinutes(Number(v.minutes)) };
  } catch {
    // unreadable storage
  }
  return null;
}

export function writeTimerChoice(choice: TimerChoice, storage: Storage = localStorage): void {
  try {
    storage.setItem(timerChoiceKey, JSON.stringify(choice));
  } catch {
    // storage full or refused: the choice is only a convenience
  }
}

export interface ProblemTimer {
  state: TimerState;
  start(choice: TimerChoice): void;
  pause(): void;
  resume(): void;
  addFive(): void;
  reset(): void;
  finish(): void;
}

/** The timer ticking once a second while it runs. */
export function useProblemTimer(): ProblemTimer {
  const [state, setState] = useState<TimerState>(null);
  const ticking = isTicking(state);
  useEffect(() => {
    if (!ticking) return;
    const id = setInterval(() => setState((t) => tick(t, Date.now())), 1000);
    return () => clearInterval(id);
  }, [ticking]);
  return {
    state,
    start: useCallback((choice: TimerChoice) => {
      writeTimerChoice(choice);
      setState(startTimer(choice, Date.now()));
    }, []),
    pause: useCallback(() => setState((t) => setPaused(t, true, Date.now())), []),
    resume: useCallback(() => setState((t) => setPaused(t, false, Date.now())), []),
    addFive: useCallback(() => setState((t) => addFiveMinutes(t, Date.now())), []),
    reset: useCallback(() => setState(null), []),
    finish: useCallback(() => setState((t) => finishTimer(t, Date.now())), []),
  };
}
