// "Schedule Test": the form's checks, the record POST /test receives, and the addresses that
// follow it (the server's question pick and the question list).

export interface NewTestForm {
  title: string;
  description: string;
  school: string;
  course: string;
  semester: string;
  division: string;
  questions: string;
  duration: string;
  passPercentage: string;
  attempts: string;
  startDate: string;
  startTime: string;
  endDate: string;
  endTime: string;
  negativeMarking: boolean;
  /** Questions are written by hand instead of picked by the server. */
  manualQuestions: boolean;
}

export const emptyNewTest: NewTestForm = {
  title: '', description: '', school: '', course: '', semester: '', division: '', questions: '', duration: '',
  passPercentage: '', attempts: '', startDate: '', startTime: '', endDate: '', endTime: '', negativeMarking: false, manualQuestions: false,
};

type Field = Exclude<keyof NewTestForm, 'description' | 'negativeMarking' | 'manualQuestions'>;

/** The required fields in form order, with their labels. */
export const newTestLabels: Record<Field, string> = {
  title: 'Title',
  school: 'Institute',
  course: 'Course',
  semester: 'Semester',
  division: 'Division',
  questions: 'No. of Question',
  duration: 'Duration(in min)',
  passPercentage: 'Pass Percentage',
  startDate: 'Start Date',
  startTime: 'Start Time',
  endDate: 'End Date',
  endTime: 'End Time',
  attempts: 'No.of Attempts',
};

const requiredText = (f: Field) => (f === 'duration' ? 'Duration is required' : `${newTestLabels[f]} is required`);
export const endBeforeStartText = 'End date and time must be greater than start date and time.';
const capped: Field[] = ['passPercentage', 'attempts', 'questions'];

/** Local time of a date ("YYYY-MM-DD") and a time ("HH:MM"), or NaN. */
const at = (date: string, time: string) => new Date(`${date}T${time.length === 5 ? `${time}:00` : time}`).getTime();

/** The message of each field that is wrong; an empty object when the form can be sent. */
export function checkNewTest(form: NewTestForm): Partial<Record<Field, string>> {
  const faults: Partial<Record<Field, string>> = {};
  for (const f of Object.keys(newTestLabels) as Field[]) {
    if (!String(form[f]).trim()) faults[f] = requiredText(f);
  }
  for (const f of ['questions', 'duration', 'passPercentage', 'attempts'] as const) {
    if (faults[f]) continue;
    const n = Number(form[f]);
    if (!Number.isFinite(n) || n < (f === 'passPercentage' ? 0 : 1)) faults[f] = `${newTestLabels[f]} must be a valid number`;
    else if (capped.includes(f) && n > 100) faults[f] = `${newTestLabels[f]} cannot be more than 100`;
  }
  if (!faults.startDate && !faults.startTime && !faults.endDate && !faults.endTime) {
    const start = at(form.startDate, form.startTime);
    const end = at(form.endDate, form.endTime);
    if (!(end > start)) faults.endTime = endBeforeStartText;
  }
  return faults;
}

const pad = (n: number) => String(n).padStart(2, '0');
const stamp = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
const seconds = (t: string) => (t.length === 5 ? `${t}:00` : t);

/** The record of a checked form; the fixed values are those every scheduled assessment carries. */
export function newTestBody(form: NewTestForm, userId: unknown, now: Date) {
  return {
    title: form.title.trim(),
    category_id: form.course,
    sub_category_id: form.semester,
    category_division_id: { String: form.division, Valid: form.division !== '' },
    description: form.description.trim(),
    duration: Number(form.duration),
    test_type: 'assessment',
    has_negative_marking: form.negativeMarking ? 1 : 0,
    passing_percentage: Number(form.passPercentage),
    restrict_attempts: 1,
    no_of_attempts: Number(form.attempts),
    is_scheduled: 1,
    start_date: form.startDate,
    end_date: form.endDate,
    start_time: seconds(form.startTime),
    end_time: seconds(form.endTime),
    disable_finish_button: 0,
    hide_solutions: 0,
    is_active: 1,
    show_hint: 0,
    school_id: form.school,
    is_assessment: false,
    coding_questions: '',
    no_of_questions: Number(form.questions),
    coding_durations: '00:00:00',
    created_at: stamp(now),
    updated_at: stamp(now),
    user_id: userId,
  };
}

export interface QuestionListQuery {
  category_id: string;
  sub_category_id: string;
  no_of_questions: string;
  test_id: string;
}

/** The query of GET /test/auto. */
export const autoPickParams = (q: QuestionListQuery, duration: string) => ({
  question_type_id: 6,
  category_id: q.category_id,
  sub_category_id: q.sub_category_id,
  no_of_questions: q.no_of_questions,
  test_id: q.test_id,
  duration,
});

/** The question list of a new test, with the query the pick used. */
export function questionListPath(q: QuestionListQuery): string {
  const query = new URLSearchParams({ question_type_id: '6', category_id: q.category_id, sub_category_id: q.sub_category_id, no_of_questions: q.no_of_questions, test_id: q.test_id });
  return `/panel/online_test/add_test_ques?${query.toString()}`;
}

/** The id of the test the server just made. */
export function createdTestId(body: unknown): string | null {
  const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
  const holders = isObject(body) ? [body, isObject(body.data) ? body.data : {}] : [];
  for (const h of holders) {
    for (const k of ['test_id', 'ot_id', 'id']) {
      const v = h[k];
      if ((typeof v === 'string' && v !== '') || typeof v === 'number') return String(v);
    }
  }
  return null;
}
