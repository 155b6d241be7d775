// Quiz report records (a student's totals, one quiz of a student) and the rows of the export.
export interface QuizStudent {
  id: string;
  name: string;
  email: string;
  correct: number;
  attempted: number;
  /** Percent, as the server gives it. */
  average: number;
}

export interface StudentQuiz {
  id: string;
  title: string;
  attempted: boolean;
  correct: number;
  total: number;
  /** Minutes, when the server measured them. */
  minutes: number | null;
}

const str = (v: unknown) => (typeof v === 'string' || typeof v === 'number' ? String(v) : '');
const num = (v: unknown) => {
  const n = Number(v);
  return v !== null && v !== undefined && v !== '' && Number.isFinite(n) ? n : 0;
};

export function readQuizStudent(r: Record<string, unknown>): QuizStudent {
  const name = str(r.name ?? r.student_name ?? r.user_name) || [str(r.first_name), str(r.last_name)].filter(Boolean).join(' ');
  return {
    id: str(r.id ?? r.user_id ?? r.student_id),
    name: name || str(r.email) || '-',
    email: str(r.email),
    correct: num(r.correct_answers ?? r.total_correct),
    attempted: num(r.quizzes_attempted ?? r.total_attempted ?? r.attempted),
    average: num(r.average_performance ?? r.avg_performance),
  };
}

export function readStudentQuiz(r: Record<string, unknown>, index = 0): StudentQuiz {
  const raw = r.attempted ?? r.is_attempted;
  const minutes = r.duration ?? r.time_taken ?? r.minutes;
  return {
    id: str(r.id ?? r.quiz_id) || String(index),
    title: str(r.title ?? r.quiz_title ?? r.name) || 'Quiz',
    attempted: raw === true || raw === 1 || raw === '1' || raw === 'true',
    correct: num(r.correct_answers ?? r.score ?? r.correct),
    total: num(r.total_questions ?? r.total),
    minutes: minutes === null || minutes === undefined || minutes === '' || !Number.isFinite(Number(minutes)) ? null : Number(minutes),
  };
}

/** "72.5%": at most two decimals. */
export const averageText = (n: number) => `${Math.round(n * 100) / 100}%`;

export const exportFileName = 'Quiz_Reports';
export const exportHeader = ['#', 'Name', 'Email', 'Correct Answers', 'Quizzes Attempted', 'Average Performance'];

/** The export's rows, numbered from 1, in the order the server gave them. */
export const exportRows = (rows: QuizStudent[]): (string | number)[][] =>
  rows.map((s, i) => [i + 1, s.name, s.email || '-', s.correct, s.attempted, averageText(s.average)]);
