// Usage events of a problem opened from a DSA topic card: what was opened and how each
// submission went.
import { analytics } from '@/lib/analytics/analytics';
import { difficultyOf, type LoadedProblem, type PlaylistDetail, type Verdict } from '@/features/practice';

export interface DsaContext {
  module: 'dsa';
  question_id: number | string;
  question_title: string;
  difficulty: string;
  playlist_id: string;
  section_id: number | string | null;
  section_title: string | null;
  already_solved: boolean;
}

/** The problem's place in the playlist; details that failed to load leave the section unknown. */
export function dsaContext(problem: LoadedProblem, playlistId: string, details: PlaylistDetail | undefined): DsaContext {
  const q = problem.question;
  const inList = details?.questions.find((x) => String(x.question_id) === String(q.id));
  const section = inList?.section_id == null ? undefined : details?.sections.find((s) => String(s.section_id) === String(inList.section_id));
  return {
    module: 'dsa',
    question_id: q.id,
    question_title: q.name ?? inList?.name ?? '',
    difficulty: difficultyOf(q),
    playlist_id: playlistId,
    section_id: inList?.section_id ?? null,
    section_title: section?.name ?? null,
    already_solved: inList?.solved ?? false,
  };
}

export interface SubmittedFacts {
  language: string;
  passed: boolean;
  verdict: Verdict | 'error';
  hints_unlocked: number;
  hints_total: number;
  run_count: number;
  time_spent_sec: number;
}

export const problemOpened = (c: DsaContext) => void analytics.capture('dsa.problem_opened', { ...c });
export const problemSubmitted = (c: DsaContext, facts: SubmittedFacts) => void analytics.capture('dsa.problem_submitted', { ...c, ...facts });
