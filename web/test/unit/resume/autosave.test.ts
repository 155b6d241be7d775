// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Autosave, autosaveTexts, emptyResume, holdsOnlySample, sampleResume, type AutosaveStatus, type Resume } from '@/features/resume';

interface Harness {
  saver: Autosave<Resume>;
  saves: Resume[];
  statuses: AutosaveStatus[];
  /** Answers of the next saves, in order; true when the list runs out. */
  answers: boolean[];
}

function harness(saved: Resume | null, held?: (r: Resume) => boolean): Harness {
  const h: Harness = { saves: [], statuses: [], answers: [], saver: null as unknown as Autosave<Resume> };
  h.saver = new Autosave<Resume>(
    {
      save: async (r) => {
        h.saves.push(r);
        if (h.answers.length && !h.answers.shift()) throw new Error('offline');
      },
      held,
      onStatus: (s) => h.statuses.push(s),
    },
    saved,
  );
  return h;
}

const edited = (name: string, base = emptyResume()) => ({ ...base, profile: { ...base.profile, name } });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('autosave', () => {
  it('sends one save 2,000 ms after the last of two edits 1 s apart', async () => {
    const h = harness(emptyResume());
    h.saver.change(edited('A'));
    await vi.advanceTimersByTimeAsync(1_000);
    h.saver.change(edited('AB'));
    await vi.advanceTimersByTimeAsync(1_999);
    expect(h.saves).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.saves.map((r) => r.profile.name)).toEqual(['AB']);
    expect(h.saver.status).toBe('saved');
    expect(autosaveTexts[h.saver.status]).toBe('All changes saved');
  });

  it('waits 5, 10, 20, 40, 60 and 60 s after failures, keeps the retry text, and a success resets the waits', async () => {
    const h = harness(emptyResume());
    h.answers = [false, false, false, false, false, false, false, true];
    h.saver.change(edited('A'));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(h.saves).toHaveLength(1);
    const gaps: number[] = [];
    for (let i = 0; i < 6; i++) {
      let waited = 0;
      const before = h.saves.length;
      while (h.saves.length === before) {
        await vi.advanceTimersByTimeAsync(1_000);
        waited += 1_000;
        expect(h.saver.status === 'retrying' || h.saves.length > before).toBe(true);
      }
      gaps.push(waited);
    }
    expect(gaps).toEqual([5_000, 10_000, 20_000, 40_000, 60_000, 60_000]);
    expect(h.statuses).not.toContain('saved');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(h.saves).toHaveLength(8);
    expect(h.saver.status).toBe('saved');

    // after the success, a new failure starts again at 5 s
    h.answers = [false, true];
    h.saver.change(edited('B'));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(h.saves).toHaveLength(9);
    await vi.advanceTimersByTimeAsync(4_999);
    expect(h.saves).toHaveLength(9);
    await vi.advanceTimersByTimeAsync(1);
    expect(h.saves).toHaveLength(10);
  });

  it('edits during a retry wait do not bring the try forward; the try sends the latest state', async () => {
    const h = harness(emptyResume());
    h.answers = [false];
    h.saver.change(edited('A'));
    await vi.advanceTimersByTimeAsync(2_000);
    h.saver.change(edited('AB'));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(h.saves).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(3_000);
    expect(h.saves.map((r) => r.profile.name)).toEqual(['A', 'AB']);
  });

  it('never saves a new résumé that holds only the sample, and saves once its text changes', async () => {
    const held = (r: Resume) => holdsOnlySample(r);
    const h = harness(null, held);
    h.saver.change(sampleResume());
    const moved = sampleResume();
    moved.settings.themeColor = '#112233';
    h.saver.change(moved);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(await h.saver.flush()).toBe(true);
    expect(h.saves).toHaveLength(0);
    expect(h.saver.status).toBe('sample');
    h.saver.change(edited('Lena Learner', sampleResume()));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(h.saves).toHaveLength(1);
  });

  it('saves a change of settings alone, and nothing when the state is back to what was saved', async () => {
    const saved = edited('Lena');
    const h = harness(saved);
    h.saver.change(structuredClone(saved));
    await vi.advanceTimersByTimeAsync(5_000);
    expect(h.saves).toHaveLength(0);
    const look = structuredClone(saved);
    look.settings.documentSize = 'Letter';
    h.saver.change(look);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(h.saves.map((r) => r.settings.documentSize)).toEqual(['Letter']);
  });

  it('flush sends a pending or failed save at once and reports whether the server has it', async () => {
    const h = harness(emptyResume());
    h.answers = [false, false];
    h.saver.change(edited('A'));
    expect(await h.saver.flush()).toBe(false);
    expect(h.saver.status).toBe('retrying');
    // leaving with the failed save pending tries once more
    expect(await h.saver.flush()).toBe(false);
    expect(await h.saver.flush()).toBe(true);
    expect(h.saves).toHaveLength(3);
    expect(await h.saver.flush()).toBe(true);
    expect(h.saves).toHaveLength(3);
  });

  it('a save that asks the user stops saving until the next change or flush; a merged answer is what counts as saved', async () => {
    const saves: Resume[] = [];
    const statuses: AutosaveStatus[] = [];
    const outcomes: Array<'paused' | { saved: Resume } | undefined> = ['paused'];
    const merged = edited('B merged');
    const saver = new Autosave<Resume>(
      {
        save: async (r) => {
          saves.push(r);
          return outcomes.length ? outcomes.shift() : { saved: merged };
        },
        onStatus: (s) => statuses.push(s),
      },
      emptyResume(),
    );
    saver.change(edited('A'));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(statuses.at(-1)).toBe('conflict');
    expect(autosaveTexts.conflict).toBe('Not saved yet: this resume was changed elsewhere');
    // no retry while the question stands
    await vi.advanceTimersByTimeAsync(120_000);
    expect(saves).toHaveLength(1);
    // the answer: the flush sends it again
    await expect(saver.flush()).resolves.toBe(true);
    expect(saves).toHaveLength(2);
    // the builder then shows the merged state: nothing left to send
    saver.change(merged);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(saves).toHaveLength(2);
    expect(saver.pending).toBe(false);
  });

  it('while held for a first save on its way it says so and sends nothing', async () => {
    let held = true;
    const saves: Resume[] = [];
    const statuses: AutosaveStatus[] = [];
    const saver = new Autosave<Resume>(
      { save: async (r) => void saves.push(r), held: () => held, heldStatus: () => 'creating', onStatus: (s) => statuses.push(s) },
      null,
    );
    saver.change(edited('A'));
    await vi.advanceTimersByTimeAsync(10_000);
    expect([saves.length, statuses.at(-1)]).toEqual([0, 'creating']);
    // found: the page settles what the server holds and goes on
    held = false;
    saver.settled(edited('A'));
    saver.change(edited('AB'));
    await vi.advanceTimersByTimeAsync(2_000);
    expect(saves.map((r) => r.profile.name)).toEqual(['AB']);
  });
});
