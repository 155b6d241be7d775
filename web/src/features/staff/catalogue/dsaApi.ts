// GET /code/teacher/dsa-stats and the shape the page reads from it.
import { authorisedHttpClient as http } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import type { QuestionTally, StuckQuestion } from './logic';

export const dsaPageSize = 50;
/** Answers stay fresh this long before the same request is sent again. */
export const dsaFreshMs = 30_000;

export type DsaSort = 'inactive' | 'active' | 'solved' | 'stuck';

export interface DsaQuery {
  school_id?: string;
  from: string;
  to: string;
  category_id?: string;
  sub_category_id?: string;
  division_id?: string;
  batch_id?: string;
  min_days: number;
  search?: string;
  sort: DsaSort;
  page: number;
  limit: number;
}

export interface DsaStudent {
  id: string;
  name: string;
  email: string;
  solved: number;
  attemptedUnsolved: number;
  clean: number;
  assisted: number;
  submits: number;
  passes: number;
  activeDays: number;
  activeMinutes: number;
  /** Monday first, seven entries. */
  activity: number[];
  lastActiveAt: string | null;
}

export interface DsaStats {
  roster: number;
  practising: number;
  noActivity: number;
  stuck: number;
  helpOnly: number;
  topStuckQuestion: string;
  medianMinutes: number | null;
  students: DsaStudent[];
  total: number;
  stuckQuestions: StuckQuestion[];
  hardest: QuestionTally[];
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const num = (v: unknown) => (Number.isFinite(Number(v)) ? Number(v) : 0);
const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const arr = (v: unknown) => (Array.isArray(v) ? v.filter(isObject) : []);

export function readDsaStats(body: unknown): DsaStats {
  const d = isObject(body) && isObject(body.data) ? body.data : isObject(body) ? body : {};
  const cards = isObject(d.cards) ? d.cards : d;
  const students = arr(d.students).map((s) => ({
    id: str(s.user_id ?? s.id),
    name: str(s.name) || [str(s.first_name), str(s.last_name)].filter(Boolean).join(' ') || str(s.email),
    email: str(s.email),
    solved: num(s.solved),
    attemptedUnsolved: num(s.attempted_unsolved),
    clean: num(s.clean_passes),
    assisted: num(s.assisted_passes),
    submits: num(s.submits),
    passes: num(s.passes),
    activeDays: num(s.active_days),
    activeMinutes: num(s.active_minutes),
    activity: Array.from({ length: 7 }, (_, i) => num(Array.isArray(s.activity) ? s.activity[i] : 0)),
    lastActiveAt: str(s.last_active_at) || null,
  }));
  return {
    roster: num(d.roster ?? d.roster_size),
    practising: num(cards.practising),
    noActivity: num(cards.no_activity),
    stuck: num(cards.stuck),
    helpOnly: num(cards.help_only),
    topStuckQuestion: str(cards.top_stuck_question),
    medianMinutes: d.median_active_minutes === undefined || d.median_active_minutes === null ? null : num(d.median_active_minutes),
    students,
    total: num(d.total ?? students.length),
    stuckQuestions: arr(d.stuck).map((q) => ({ title: str(q.title ?? q.question), section: str(q.section), stuckStudents: num(q.stuck_students ?? q.students), fails: num(q.fails) })),
    hardest: arr(d.hardest).map((q) => ({ title: str(q.title ?? q.question), attempts: num(q.attempts), fails: num(q.fails), errors: num(q.errors) })),
  };
}

export async function fetchDsaStats(q: DsaQuery, signal?: AbortSignal): Promise<DsaStats> {
  const params = Object.fromEntries(Object.entries(q).filter(([, v]) => v !== undefined && v !== null && v !== ''));
  const res = await http.get(apiUrl('GET /code/teacher/dsa-stats'), { params, signal });
  return readDsaStats(res.data);
}
