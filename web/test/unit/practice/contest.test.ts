import { describe, expect, it } from 'vitest';
import {
  contestAvailable, countdownText, currentAfterStarters, idBatches, isPlacementRunnerPath, submitLabel,
} from '@/features/practice';
import { makeStore } from '@/store';
import hackathonReducer, { addProblem, clearProblems, setProblems, setTotalTime } from '@/store/hackathonSlice';
import { contestOf, readHackathonList } from '@/features/hackathons';

describe('contest countdown', () => {
  it.each([
    [5400, '01H:30M:00S'],
    [59, '00H:00M:59S'],
    [0, '00H:00M:00S'],
    [-3, '00H:00M:00S'],
    [36_061, '10H:01M:01S'],
  ])('%i s → %s', (s, text) => expect(countdownText(s)).toBe(text));
});

describe('available languages', () => {
  const pyJava = { py: 'def f(): pass', java: 'class S {}' };
  it('lists only non-blank starters in the selector order', () => {
    expect(contestAvailable({ js: '  ', java: 'class S {}', py: 'x', c: 'int main(){}' }).map((l) => l.tag)).toEqual(['PY', 'JV', 'C']);
    expect(contestAvailable({})).toEqual([]);
  });
  it.each([
    ['javascript', pyJava, 'python'],
    ['java', pyJava, 'java'],
    ['javascript', { js: 'function f() {}' }, 'javascript'],
    // the first pick follows js, py, cpp, c, java
    ['python', { java: 'class S {}', cpp: 'int f();' }, 'cpp'],
    ['python', {}, 'javascript'],
  ] as const)('current %s with %j → %s', (current, starters, next) => {
    expect(currentAfterStarters(current, starters)).toBe(next);
  });
});

describe('submit label', () => {
  it.each([
    [{ show: false, current: false }, 'Submit'],
    [{ show: false, current: true }, 'Submit'],
    [{ show: true, current: false }, 'Submit & Next'],
    [{ show: true, current: true }, 'Submit & Finish'],
    [{ show: true, current: true, finishesThere: false }, 'Submit & Next'],
    [{ show: true, current: false, finishesThere: false }, 'Submit & Next'],
  ])('%j → %s', (input, label) => expect(submitLabel(input)).toBe(label));
});

describe('playlist id batches', () => {
  it('asks at most 80 ids a request', () => {
    const ids = Array.from({ length: 81 }, (_, i) => i + 1);
    const batches = idBatches(ids);
    expect(batches.map((b) => b.length)).toEqual([80, 1]);
    expect(batches.flat()).toEqual(ids);
    expect(idBatches([])).toEqual([]);
    expect(idBatches(ids.slice(0, 80)).length).toBe(1);
  });
});

describe('placement runner paths', () => {
  it.each([
    ['/placement_preparation', true],
    ['/placement_preparation?placementId=3', true],
    ['/app/placement_preparation/details', true],
    ['/app/code_editor/problem', false],
    ['/app/placement_preparation_old', false],
  ])('%s → %s', (path, yes) => expect(isPlacementRunnerPath(path)).toBe(yes));
});

describe('contest store', () => {
  it('replaces, appends, sets the time and clears', () => {
    let s = hackathonReducer(undefined, { type: 'init' });
    expect(s).toEqual({ problemIds: [], totalTime: 0, problemName: [] });
    s = hackathonReducer(s, setProblems({ problemIds: [1, 2], totalTime: 90, problemName: ['A', 'B'] }));
    s = hackathonReducer(s, addProblem(3));
    s = hackathonReducer(s, setTotalTime(45));
    expect(s).toEqual({ problemIds: [1, 2, 3], totalTime: 45, problemName: ['A', 'B'] });
    expect(hackathonReducer(s, clearProblems())).toEqual({ problemIds: [], totalTime: 0, problemName: [] });
  });

  it('lives in the application store as hackathonSlice and is never persisted', async () => {
    const { store, persistor } = makeStore();
    store.dispatch(setProblems({ problemIds: [7], totalTime: 30, problemName: ['Seven'] }));
    expect(store.getState().hackathonSlice.problemIds).toEqual([7]);
    await persistor.flush();
    const saved = JSON.parse(localStorage.getItem('persist:root') ?? '{}');
    expect(Object.keys(saved)).not.toContain('hackathonSlice');
    expect(makeStore().store.getState().hackathonSlice).toEqual({ problemIds: [], totalTime: 0, problemName: [] });
  });

  it('is filled from the contest record as the contest page does', () => {
    const [h] = readHackathonList({ data: [{ id: 5, name: 'Spring', allowed_time: '90', questions: '[11,12]', question_list: '["One","Two"]' }] });
    expect(contestOf(h)).toEqual({ problemIds: [11, 12], totalTime: 90, problemName: ['One', 'Two'] });
    const [broken] = readHackathonList({ data: { id: 6, questions: 'not json', allowed_time: null } });
    expect(contestOf(broken)).toEqual({ problemIds: [], totalTime: 0, problemName: [] });
  });
});
