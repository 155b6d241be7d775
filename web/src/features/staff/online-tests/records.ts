// The staff side's records of online tests: rows and cards of the test list, the questions of
// one test, as read from the server's replies. Texts are decoded to plain text here.
import { listPage, type ListPage } from '@/features/staff/kit/serverList';
import { decodeTestText } from '@/features/online-tests/text';
import { flag, isObject, num, text } from '@/features/online-tests/testData';
import { serverId, type ServerId } from '@/features/online-tests/serverId';

/** Query keys shared with the test editor and the result pages. */
export const testListKey = ['test-list-cards'] as const;
export const panelTestKey = (id: string) => ['panel-test', id] as const;

export interface StaffTestRow {
  id: string;
  /** The id in the type the server sent it, for the requests that carry it back. */
  serverId: ServerId;
  title: string;
  draft: boolean;
  active: boolean;
  institute: string;
  schoolId: string;
  courseId: string;
  semesterId: string;
  totalMarks: number;
  duration: number;
  questionCount: number;
  /** Share of assigned students who completed it, 0–100; null when the server gives none. */
  completion: number | null;
  negativeMarking: boolean;
}

const first = (r: Record<string, unknown>, keys: string[]): unknown => keys.map((k) => r[k]).find((v) => v !== undefined && v !== null && v !== '');

export function readTestRow(raw: unknown): StaffTestRow | null {
  if (!isObject(raw)) return null;
  const r = isObject(raw.overview) ? { ...raw, ...raw.overview } : raw;
  const rawId = first(r, ['ot_id', 'id', 'test_id']);
  const id = text(rawId);
  if (!id) return null;
  const completion = first(r, ['completion_rate', 'completion', 'completion_percentage']);
  return {
    id,
    serverId: serverId(rawId),
    title: decodeTestText(first(r, ['ot_title', 'title'])),
    draft: flag(first(r, ['ot_is_draft', 'is_draft'])),
    active: flag(first(r, ['ot_is_active', 'is_active'])),
    institute: decodeTestText(first(r, ['school_name', 'institute_name', 'ot_school_name'])),
    schoolId: text(first(r, ['ot_school_id', 'school_id'])),
    courseId: text(first(r, ['ot_category_id', 'category_id'])),
    semesterId: text(first(r, ['ot_sub_category_id', 'sub_category_id'])),
    totalMarks: num(first(r, ['ot_total_marks', 'total_marks'])),
    duration: num(first(r, ['ot_duration', 'duration'])),
    questionCount: num(first(r, ['total_questions', 'question_count', 'ot_no_of_questions', 'no_of_questions'])),
    completion: completion === undefined ? null : Math.max(0, Math.min(100, num(completion))),
    negativeMarking: flag(first(r, ['ot_negative_marking', 'has_negative_marking'])),
  };
}

export type Trend = 'Increase' | 'Decrease' | 'No Change';

export interface TestCards {
  averageScore: number | null;
  averageScoreTrend: Trend | null;
  completionRate: number | null;
  completionRateTrend: Trend | null;
  totalTests: number | null;
  lowCompletion: number | null;
}

/** The direction of a change against the previous period; null when the server sent none. */
export function trendOf(change: unknown): Trend | null {
  if (change === undefined || change === null || change === '') return null;
  const n = num(change);
  return n > 0 ? 'Increase' : n < 0 ? 'Decrease' : 'No Change';
}

const optionalNum = (v: unknown) => (v === undefined || v === null || v === '' ? null : num(v));

export function readCards(body: unknown): TestCards {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : {};
  const c = [outer.cards, inner.cards].find(isObject) ?? {};
  return {
    averageScore: optionalNum(c.average_score),
    averageScoreTrend: trendOf(c.average_score_change),
    completionRate: optionalNum(c.completion_rate),
    completionRateTrend: trendOf(c.completion_rate_change),
    totalTests: optionalNum(c.total_tests),
    lowCompletion: optionalNum(c.low_completion_tests),
  };
}

export interface TestListPage extends ListPage<StaffTestRow> {
  cards: TestCards;
}

export function readTestList(body: unknown): TestListPage {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : {};
  // the rows sit in `data`, `data.data` or `data.tests`
  const page = listPage<unknown>(Array.isArray(inner.tests) ? { ...inner, data: inner.tests } : body);
  const rows = page.rows.map(readTestRow).filter((r): r is StaffTestRow => r !== null);
  return { rows, total: Math.max(page.total, rows.length), cards: readCards(body) };
}

/** One question of a test as the staff pages edit it: four options, each with an optional image. */
export interface StaffQuestion {
  id: string;
  text: string;
  image: string;
  options: { text: string; image: string }[];
  /** The correct option's number, 1–4; 0 when unknown. */
  answer: number;
}

export function readQuestion(raw: unknown): StaffQuestion | null {
  if (!isObject(raw)) return null;
  const id = text(first(raw, ['id', 'question_id', 'otq_id']));
  if (!id) return null;
  const listed = Array.isArray(raw.options) ? raw.options.filter(isObject) : [];
  const options = [1, 2, 3, 4].map((n, i) => {
    const o = listed[i];
    return {
      text: decodeTestText(o ? first(o, ['option', 'text', 'oto_option']) : raw[`option${n}`]),
      image: text(o ? first(o, ['image', 'oto_image']) : raw[`option${n}_image`]),
    };
  });
  const markedCorrect = listed.findIndex((o) => flag(first(o, ['is_correct', 'oto_is_correct'])));
  const answer = num(raw.answer) || (markedCorrect >= 0 ? markedCorrect + 1 : 0);
  return {
    id,
    text: decodeTestText(first(raw, ['question', 'text', 'otq_question'])),
    image: text(first(raw, ['question_image', 'image', 'otq_image'])),
    options,
    answer: answer >= 1 && answer <= 4 ? answer : 0,
  };
}

/** The questions of a reply: `data`, `data.questions` or `questions`. */
export function readQuestions(body: unknown): StaffQuestion[] {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : {};
  const list = [outer.data, inner.questions, outer.questions, body].find(Array.isArray) as unknown[] | undefined;
  return (list ?? []).map(readQuestion).filter((q): q is StaffQuestion => q !== null);
}

export interface TestSummary {
  id: string;
  /** The id in the type the server sent it; the page's own id when the record names none. */
  serverId: ServerId;
  title: string;
  description: string;
  duration: number;
  totalMarks: number;
  passingPercentage: number;
  questionCount: number;
  negativeMarking: boolean;
  active: boolean;
}

/** The test record of GET /test/{id} or /test/v2/details. */
export function readTestSummary(body: unknown, id: string): TestSummary {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : outer;
  const r = isObject(inner.test) ? inner.test : isObject(inner.overview) ? inner.overview : inner;
  const rawId = first(r, ['ot_id', 'id', 'test_id']);
  return {
    id: text(rawId) || id,
    serverId: rawId === undefined ? id : serverId(rawId),
    title: decodeTestText(first(r, ['ot_title', 'title'])),
    description: decodeTestText(first(r, ['ot_desc', 'description'])),
    duration: num(first(r, ['ot_duration', 'duration'])),
    totalMarks: num(first(r, ['ot_total_marks', 'total_marks'])),
    passingPercentage: num(first(r, ['ot_passing_percentage', 'passing_percentage'])),
    questionCount: num(first(r, ['ot_no_of_questions', 'no_of_questions'])),
    negativeMarking: flag(first(r, ['ot_negative_marking', 'has_negative_marking'])),
    active: flag(first(r, ['ot_is_active', 'is_active'])),
  };
}

/** The test editor: a new test without an id. */
export const testEditorPath = (id?: string) => (id ? `/test/view?ot_id=${encodeURIComponent(id)}` : '/test/view');
/** The attempts of one test, for the institute it belongs to when known. */
export const testResultPath = (id: string, school?: string) =>
  `/panel/test_result?${new URLSearchParams({ test_id: id, ...(school ? { school_id: school } : {}) }).toString()}`;
export const questionAnalysisPath = (id: string) => `/panel/online_test/test_analytics?test_id=${encodeURIComponent(id)}`;
