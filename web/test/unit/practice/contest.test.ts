import { describe, expect, it } from 'vitest';
import {
  contestAvailable, countdownText, currentAfterStarters, idBatches, isPlacementRunnerPath, submitLabel,
} from '@/features/practice';
import { makeStore } from '@/store';
import hackathonReducer, { addProblem, attemptEnded, clearProblems, setProblems, setTotalTime, storeHolds } from '@/store/hackathonSlice';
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

const empty = { problemIds: [], totalTime: 0, problemName: [], hackathonId: '', attachmentId: '', ended: [] };

describe('contest store', () => {
  it('replaces, appends, sets the time and clears', () => {
    let s = hackathonReducer(undefined, { type: 'init' });
    expect(s).toEqual(empty);
    s = hackathonReducer(s, setProblems({ problemIds: [1, 2], totalTime: 90, problemName: ['A', 'B'], hackathonId: '5', attachmentId: 'X1' }));
    s = hackathonReducer(s, addProblem(3));
    s = hackathonReducer(s, setTotalTime(45));
    expect(s).toEqual({ ...empty, problemIds: [1, 2, 3], totalTime: 45, problemName: ['A', 'B'], hackathonId: '5', attachmentId: 'X1' });
    expect(hackathonReducer(s, clearProblems())).toEqual(empty);
  });

  it('holds one contest and attempt: another contest, another attempt or none is not what it holds', () => {
    const s = hackathonReducer(undefined, setProblems({ problemIds: [1], totalTime: 30, problemName: ['A'], hackathonId: '5', attachmentId: 'X1' }));
    expect(storeHolds(s, '5', 'X1')).toBe(true);
    expect(storeHolds(s, '6', 'X1')).toBe(false);
    expect(storeHolds(s, '5', 'X2')).toBe(false);
    expect(storeHolds(s, '5', '')).toBe(false);
    // a store filled without its ids holds no attempt
    const bare = hackathonReducer(undefined, setProblems({ problemIds: [1], totalTime: 30, problemName: ['A'] }));
    expect(storeHolds(bare, '', '')).toBe(false);
    expect(storeHolds(bare, '5', 'X1')).toBe(false);
  });

  it('an ended attempt is remembered across later contests and clears; its problems go', () => {
    let s = hackathonReducer(undefined, setProblems({ problemIds: [1], totalTime: 30, problemName: ['A'], hackathonId: '5', attachmentId: 'X1' }));
    s = hackathonReducer(s, attemptEnded('X1'));
    expect(s).toEqual({ ...empty, ended: ['X1'] });
    s = hackathonReducer(s, setProblems({ problemIds: [2], totalTime: 20, problemName: ['B'], hackathonId: '6', attachmentId: 'Y1' }));
    // ending an attempt the store does not hold keeps the one it holds
    s = hackathonReducer(s, attemptEnded('X9'));
    expect(s).toMatchObject({ problemIds: [2], attachmentId: 'Y1', ended: ['X1', 'X9'] });
    expect(hackathonReducer(s, clearProblems()).ended).toEqual(['X1', 'X9']);
  });

  it('lives in the application store as hackathonSlice and is never persisted', async () => {
    const { store, persistor } = makeStore();
    store.dispatch(setProblems({ problemIds: [7], totalTime: 30, problemName: ['Seven'] }));
    expect(store.getState().hackathonSlice.problemIds).toEqual([7]);
    await persistor.flush();
    const saved = JSON.parse(localStorage.getItem('persist:root') ?? '{}');
    expect(Object.keys(saved)).not.toContain('hackathonSlice');
    expect(makeStore().store.getState().hackathonSlice).toEqual(empty);
  });

  it('is filled from the contest record as the contest page does, with its contest and attempt', () => {
    const [h] = readHackathonList({ data: [{ id: 5, name: 'Spring', allowed_time: '90', questions: '[11,12]', question_list: '["One","Two"]' }] });
    expect(contestOf(h)).toEqual({ problemIds: [11, 12], totalTime: 90, problemName: ['One', 'Two'] });
    expect(contestOf(h, 'X1')).toEqual({ problemIds: [11, 12], totalTime: 90, problemName: ['One', 'Two'], hackathonId: '5', attachmentId: 'X1' });
    const [broken] = readHackathonList({ data: { id: 6, questions: 'not json', allowed_time: null } });
    expect(contestOf(broken)).toEqual({ problemIds: [], totalTime: 0, problemName: [] });
  });
});
