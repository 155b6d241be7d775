// The question analysis of one test: per question the share of wrong or blank answers decides
// its tab and the "Needs Attention" note; the most chosen wrong option(s) are marked.
import { decodeTestText } from '@/features/online-tests/text';
import { flag, isObject, num, text } from '@/features/online-tests/testData';

export interface SummaryOption {
  text: string;
  count: number;
  correct: boolean;
}

export interface QuestionSummary {
  id: string;
  text: string;
  options: SummaryOption[];
  correct: number;
  wrong: number;
  unattempted: number;
}

export const problemShare = 40;
export const attentionShare = 25;
export const needsAttentionText =
  'More than 25% students answered this question incorrectly or left it unattempted. The most common incorrect answer(s) is highlighted in red.';

export interface QuestionAnalysis {
  total: number;
  /** (wrong + unattempted) / total × 100; 0 when nobody answered. */
  wrongShare: number;
  correctShare: number;
  area: 'problem' | 'well';
  needsAttention: boolean;
  /** Each option's share of all answers, in option order. */
  optionShares: number[];
  /** Indexes of the most chosen wrong option(s); empty when no wrong option was chosen. */
  commonWrong: number[];
}

export function analyseQuestion(q: QuestionSummary): QuestionAnalysis {
  const total = q.correct + q.wrong + q.unattempted;
  const share = (n: number) => (total > 0 ? (n / total) * 100 : 0);
  const wrongShare = share(q.wrong + q.unattempted);
  const wrongCounts = q.options.map((o) => (o.correct ? 0 : o.count));
  const most = Math.max(0, ...wrongCounts);
  return {
    total,
    wrongShare,
    correctShare: share(q.correct),
    area: wrongShare >= problemShare ? 'problem' : 'well',
    needsAttention: wrongShare >= attentionShare,
    optionShares: q.options.map((o) => share(o.count)),
    commonWrong: most > 0 ? wrongCounts.flatMap((c, i) => (c === most ? [i] : [])) : [],
  };
}

/** A share as shown: whole numbers as they are, others with one decimal. */
export const percentText = (n: number) => `${Number.isInteger(n) ? n : n.toFixed(1)}%`;

const count = (r: Record<string, unknown>, keys: string[]) => num(keys.map((k) => r[k]).find((v) => v !== undefined && v !== null));

function summaryOf(raw: unknown, index: number): QuestionSummary | null {
  if (!isObject(raw)) return null;
  const options = (Array.isArray(raw.options) ? raw.options : []).filter(isObject).map((o) => ({
    text: decodeTestText(o.option ?? o.text ?? o.oto_option),
    count: count(o, ['count', 'selected_count', 'responses']),
    correct: flag(o.is_correct ?? o.correct ?? o.oto_is_correct),
  }));
  return {
    id: text(raw.question_id ?? raw.id ?? raw.otq_id) || String(index + 1),
    text: decodeTestText(raw.question ?? raw.text ?? raw.otq_question),
    options,
    correct: count(raw, ['correct', 'correct_count']),
    wrong: count(raw, ['wrong', 'incorrect', 'wrong_count', 'incorrect_count']),
    unattempted: count(raw, ['unattempted', 'unattempted_count', 'skipped']),
  };
}

/** The questions of GET /test/v2/analytics/question/summary: `data`, `data.questions` or `questions`. */
export function readQuestionSummary(body: unknown): QuestionSummary[] {
  const outer = isObject(body) ? body : {};
  const inner = isObject(outer.data) ? outer.data : {};
  const list = [outer.data, inner.questions, outer.questions].find(Array.isArray) as unknown[] | undefined;
  return (list ?? []).map(summaryOf).filter((q): q is QuestionSummary => q !== null);
}
