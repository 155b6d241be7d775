import { afterEach, describe, expect, it } from 'vitest';
import {
  addFiveMinutes, clampMinutes, finishTimer, readTimerChoice, setPaused, startTimer, tick, timerChoiceKey, timerText,
  writeTimerChoice, type TimerState,
} from '@/features/practice';

afterEach(() => localStorage.clear());

// 'tick': one second later; { ticks: n }: n seconds later in one late tick, as a throttled
// window delivers them; { ms }: time passes without a tick.
type Step = 'tick' | 'pause' | 'resume' | 'add5' | 'accepted' | { ticks: number } | { ms: number };

function run(start: (now: number) => TimerState, steps: Step[]): TimerState {
  let now = 1_000_000;
  let t = start(now);
  for (const s of steps) {
    if (typeof s === 'object' && 'ms' in s) now += s.ms;
    else if (typeof s === 'object') t = tick(t, (now += s.ticks * 1000));
    else if (s === 'tick') t = tick(t, (now += 1000));
    else if (s === 'pause') t = setPaused(t, true, now);
    else if (s === 'resume') t = setPaused(t, false, now);
    else if (s === 'add5') t = addFiveMinutes(t, now);
    else t = finishTimer(t, now);
  }
  return t;
}

describe('timer model', () => {
  const countdown15 = (now: number) => startTimer({ kind: 'countdown', minutes: 15 }, now);
  const stopwatch = (now: number) => startTimer({ kind: 'stopwatch' }, now);
  it.each<[string, (now: number) => TimerState, Step[], { seconds: number; total?: number; paused?: boolean; finished?: boolean }]>([
    ['a countdown stops at zero', countdown15, [{ ticks: 15 * 60 + 30 }], { seconds: 0 }],
    ['"Add 5 minutes" on 15 min gives 20 min in all', countdown15, ['add5', { ticks: 20 * 60 + 5 }], { seconds: 0, total: 1200 }],
    ['"Add 5 minutes" restarts a countdown at zero', countdown15, [{ ticks: 900 }, 'add5', { ticks: 10 }], { seconds: 290, total: 1200 }],
    ['a paused countdown stands still, then resumes', countdown15, [{ ticks: 60 }, 'pause', { ticks: 100 }, 'resume', { ticks: 40 }], { seconds: 800, paused: false }],
    ['pause is refused at zero', countdown15, [{ ticks: 900 }, 'pause'], { seconds: 0, paused: false }],
    ['a stopwatch counts up', stopwatch, [{ ticks: 3725 }], { seconds: 3725, total: 0 }],
    ['"Add 5 minutes" leaves a stopwatch alone', stopwatch, [{ ticks: 5 }, 'add5'], { seconds: 5, total: 0 }],
    ['an accepted submission stops it where it stands', stopwatch, [{ ticks: 42 }, 'accepted', { ticks: 100 }, 'resume', 'tick'], { seconds: 42, finished: true }],
    ['no time added once finished', countdown15, [{ ticks: 60 }, 'accepted', 'add5', 'tick'], { seconds: 840, total: 900, finished: true }],
    ['seconds count by the clock, not by ticks', stopwatch, ['tick', { ms: 2500 }, 'tick', { ms: 400 }, 'tick'], { seconds: 5 }],
    ['a pause counts the time up to it', stopwatch, [{ ms: 3200 }, 'pause', { ms: 60_000 }, 'resume', { ticks: 2 }], { seconds: 5 }],
    ['an accepted submission counts up to its moment', countdown15, [{ ms: 4000 }, 'accepted', { ticks: 50 }], { seconds: 896, finished: true }],
  ])('%s', (_, start, steps, want) => {
    expect(run(start, steps)).toMatchObject(want);
  });

  it('idle stays idle', () => {
    expect(run(() => null, ['tick', 'pause', 'add5', 'accepted'])).toBeNull();
  });

  it.each([
    [0, 1],
    [999, 180],
    [-5, 1],
    [45.6, 46],
    [Number.NaN, 1],
  ])('custom %s minutes → %s', (given, want) => {
    expect(clampMinutes(given)).toBe(want);
    expect(startTimer({ kind: 'countdown', minutes: given }, 0).seconds).toBe(want * 60);
  });

  it.each([
    [0, '00:00'],
    [65, '01:05'],
    [3599, '59:59'],
    [3600, '1:00:00'],
    [36061, '10:01:01'],
  ])('%s s reads %s', (s, text) => {
    expect(timerText(s)).toBe(text);
  });

  it('keeps the last choice; unreadable storage is none', () => {
    expect(readTimerChoice()).toBeNull();
    writeTimerChoice({ kind: 'countdown', minutes: 45 });
    expect(JSON.parse(localStorage.getItem(timerChoiceKey)!)).toEqual({ kind: 'countdown', minutes: 45 });
    expect(readTimerChoice()).toEqual({ kind: 'countdown', minutes: 45 });
    localStorage.setItem(timerChoiceKey, '{oops');
    expect(readTimerChoice()).toBeNull();
    localStorage.setItem(timerChoiceKey, JSON.stringify({ kind: 'stopwatch' }));
    expect(readTimerChoice()).toEqual({ kind: 'stopwatch' });
  });
});
