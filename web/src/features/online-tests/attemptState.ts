// The state of a test in progress, kept in local storage so a crash or a reload resumes it.

export interface SavedTestState {
  user_id: string;
  attempt_id: string;
  test_id: string;
  /** Seconds. */
  timeLeft: number;
  /** Index of the current question. */
  selectedQuestion: number;
  /** The current question's answer. */
  selectedOption: string;
  /** Ids of visited questions. */
  attemptedQuestions: string[];
  /** Question id → answer. */
  completedQuestions: Record<string, string>;
  /** Integrity warnings given so far. */
  alerts: number;
}

export const testStateKey = (attemptId: string) => `test_${attemptId}`;

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

const localStore = (): Store | null => (typeof window === 'undefined' ? null : window.localStorage);

const finite = (v: unknown, fallback: number) => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);

/** The saved state of this attempt of this test, or null when there is none or it belongs to another. */
export function readTestState(testId: string, attemptId: string, store: Store | null = localStore()): SavedTestState | null {
  let raw: unknown;
  try {
    const text = store?.getItem(testStateKey(attemptId));
    if (!text) return null;
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!raw || typeof raw !== 'object') return null;
  const s = raw as Record<string, unknown>;
  if (String(s.test_id) !== testId || String(s.attempt_id) !== attemptId) return null;
  const answers: Record<string, string> = {};
  if (s.completedQuestions && typeof s.completedQuestions === 'object') {
    for (const [k, v] of Object.entries(s.completedQuestions as Record<string, unknown>)) {
      if (typeof v === 'string') answers[k] = v;
    }
  }
  return {
    user_id: String(s.user_id ?? ''),
    attempt_id: attemptId,
    test_id: testId,
    timeLeft: finite(s.timeLeft, NaN),
    selectedQuestion: Math.max(0, Math.trunc(finite(s.selectedQuestion, 0))),
    selectedOption: typeof s.selectedOption === 'string' ? s.selectedOption : '',
    attemptedQuestions: Array.isArray(s.attemptedQuestions) ? s.attemptedQuestions.map(String) : [],
    completedQuestions: answers,
    alerts: Math.max(0, Math.trunc(finite(s.alerts, 0))),
  };
}

/** False when the browser refused to store it (storage full or switched off). */
export function writeTestState(state: SavedTestState, store: Store | null = localStore()): boolean {
  try {
    store?.setItem(testStateKey(state.attempt_id), JSON.stringify(state));
    return Boolean(store);
  } catch {
    return false;
  }
}

export function removeTestState(attemptId: string, store: Store | null = localStore()): void {
  try {
    store?.removeItem(testStateKey(attemptId));
  } catch {
    // nothing left to do
  }
}
