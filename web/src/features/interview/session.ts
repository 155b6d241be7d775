// The interview's stored choice and the saved record built from the session.
import { text } from '@/features/placement/records';
import { interviewAccuracy, interviewDateKey, interviewPercentage } from './scores';
import type { InsightResult, Rating } from './ai';

export interface StoredChoice {
  questionType: string;
  category: string;
  mockInterviewIndex: number;
  mockInterviewTitle: string;
  questions: string[];
}

export function storeChoice(c: StoredChoice) {
  localStorage.setItem('selectedMockInterview', JSON.stringify(c));
}

/** The learner's interview form, when one was filled in. */
export function interviewForm(): Record<string, unknown> {
  try {
    const v = JSON.parse(localStorage.getItem('userFormData') ?? 'null');
    return v && typeof v === 'object' ? v : {};
  } catch {
    return {};
  }
}

export function appendAnswer(answer: string) {
  let list: unknown[] = [];
  try {
    const v = JSON.parse(localStorage.getItem('final_answers') ?? '[]');
    if (Array.isArray(v)) list = v;
  } catch {
    // a broken list starts again
  }
  list.push(answer);
  localStorage.setItem('final_answers', JSON.stringify(list));
}

export interface RecordInput {
  user: Record<string, unknown>;
  form: Record<string, unknown>;
  questions: string[];
  answers: (string | null)[];
  ratings: Rating[];
  photoReview: string[] | null;
  insights: InsightResult[];
  /** The photo as a data URL. */
  photo: string | null;
  /** A placement round's interview id; else the mock interview's kind. */
  roundInterviewId: string | null;
  questionType: string;
  category: string;
  now: Date;
}

export function interviewRecord(i: RecordInput) {
  const percentage = interviewPercentage(i.insights.map((x) => x.rating));
  const pick = (...keys: string[]) => {
    for (const k of keys) {
      const v = text(i.form[k] ?? '').trim();
      if (v) return v;
    }
    return '';
  };
  const photo = i.photo ?? '';
  const comma = photo.indexOf(',');
  const record: Record<string, unknown> = {
    user_id: i.user.user_id,
    name: pick('name', 'user_name') || text(i.user.user_name),
    college: pick('college', 'institute', 'school'),
    mobile: pick('mobile', 'phone') || text(i.user.mobile ?? i.user.phone),
    pass_year: pick('pass_year', 'passYear', 'year'),
    email: pick('email') || text(i.user.email),
    questions: JSON.stringify(i.questions),
    results: JSON.stringify(i.answers.map((a) => a ?? '')),
    questions_review: JSON.stringify(i.ratings.map((r, k) => ({ question: i.questions[k], rating: r.rating, review: r.review }))),
    presentaion_review: JSON.stringify(i.photoReview ?? []),
    overall_review: JSON.stringify(i.insights),
    profile: photo.startsWith('data:') && comma >= 0 ? photo.slice(comma + 1) : photo,
    percentage,
    ai_interview_date_key: interviewDateKey(i.now),
  };
  if (i.roundInterviewId) record.ai_interview_id = i.roundInterviewId;
  else {
    record.ai_interview_type = i.questionType;
    record.ai_interview_module_type = i.category;
  }
  return { record, percentage, accuracy: interviewAccuracy(i.ratings.map((r) => r.rating), i.questions.length) };
}
