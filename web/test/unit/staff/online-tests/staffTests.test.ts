import { describe, expect, it } from 'vitest';
import {
  analyseQuestion,
  checkNewTest,
  emptyNewTest,
  endBeforeStartText,
  newTestBody,
  newTestLabels,
  paperInstructions,
  questionListPath,
  readQuestions,
  readTestList,
  type NewTestForm,
  type QuestionSummary,
} from '@/features/staff/online-tests';

const filled: NewTestForm = {
  ...emptyNewTest,
  title: 'Unit 3 check',
  school: '11',
  course: '10',
  semester: '21',
  division: '31',
  questions: '20',
  duration: '45',
  passPercentage: '40',
  attempts: '2',
  startDate: '2026-03-01',
  startTime: '09:00',
  endDate: '2026-03-01',
  endTime: '10:00',
};

describe('the creation checks', () => {
  it('accepts a complete form', () => {
    expect(checkNewTest(filled)).toEqual({});
  });

  const missing: [keyof typeof newTestLabels, string][] = [
    ['title', 'Title is required'],
    ['school', 'Institute is required'],
    ['course', 'Course is required'],
    ['semester', 'Semester is required'],
    ['division', 'Division is required'],
    ['questions', 'No. of Question is required'],
    ['duration', 'Duration is required'],
    ['passPercentage', 'Pass Percentage is required'],
    ['attempts', 'No.of Attempts is required'],
    ['startDate', 'Start Date is required'],
    ['startTime', 'Start Time is required'],
    ['endDate', 'End Date is required'],
    ['endTime', 'End Time is required'],
  ];
  it.each(missing)('a missing %s reads "%s" and nothing else', (field, message) => {
    expect(checkNewTest({ ...filled, [field]: '  ' })).toEqual({ [field]: message });
  });

  it.each(['passPercentage', 'attempts', 'questions'] as const)('%s: 100 passes, 101 is refused', (field) => {
    expect(checkNewTest({ ...filled, [field]: '100' })).toEqual({});
    expect(checkNewTest({ ...filled, [field]: '101' })[field]).toMatch(/cannot be more than 100/);
  });

  it('the duration has no upper limit', () => {
    expect(checkNewTest({ ...filled, duration: '240' })).toEqual({});
  });

  it.each([
    ['end equal to start', '2026-03-01', '09:00'],
    ['end before start, same day', '2026-03-01', '08:59'],
    ['end on an earlier day', '2026-02-28', '23:00'],
  ])('%s is refused', (_case, endDate, endTime) => {
    expect(checkNewTest({ ...filled, endDate, endTime })).toEqual({ endTime: endBeforeStartText });
  });
});

describe('the new test record and the question list address', () => {
  it('carries the form values and the fixed values of a scheduled assessment', () => {
    const body = newTestBody({ ...filled, negativeMarking: true }, 5, new Date(2026, 1, 3, 4, 5, 6));
    expect(body).toMatchObject({
      title: 'Unit 3 check', category_id: '10', sub_category_id: '21', category_division_id: { String: '31', Valid: true },
      duration: 45, passing_percentage: 40, no_of_attempts: 2, no_of_questions: 20, has_negative_marking: 1,
      start_date: '2026-03-01', start_time: '09:00:00', end_time: '10:00:00', school_id: '11', user_id: 5,
      test_type: 'assessment', restrict_attempts: 1, is_scheduled: 1, is_active: 1, disable_finish_button: 0, hide_solutions: 0,
      show_hint: 0, is_assessment: false, coding_questions: '', coding_durations: '00:00:00', created_at: '2026-02-03 04:05:06',
    });
  });

  it('opens the question list with the pick\'s query', () => {
    expect(questionListPath({ category_id: '10', sub_category_id: '21', no_of_questions: '20', test_id: '77' })).toBe(
      '/panel/online_test/add_test_ques?question_type_id=6&category_id=10&sub_category_id=21&no_of_questions=20&test_id=77',
    );
  });
});

describe('the question analysis', () => {
  const q = (correct: number, wrong: number, unattempted: number, options: [number, boolean][] = []): QuestionSummary => ({
    id: '1', text: 'Q', correct, wrong, unattempted, options: options.map(([count, isCorrect]) => ({ text: 'o', count, correct: isCorrect })),
  });
  it.each([
    ['10 wrong of 40: the note, still well understood', q(30, 10, 0), 25, 'well', true],
    ['16 wrong of 40: a problem area', q(24, 16, 0), 40, 'problem', true],
    ['9 wrong of 40: no note', q(31, 9, 0), 22.5, 'well', false],
    ['unattempted answers count as wrong', q(24, 6, 10), 40, 'problem', true],
    ['everybody left it blank', q(0, 0, 12), 100, 'problem', true],
    ['nobody answered', q(0, 0, 0), 0, 'well', false],
  ] as const)('%s', (_case, summary, share, area, note) => {
    const a = analyseQuestion(summary);
    expect(a.wrongShare).toBe(share);
    expect(a.area).toBe(area);
    expect(a.needsAttention).toBe(note);
    expect(Number.isFinite(a.correctShare)).toBe(true);
  });

  it('shares of each option and the most chosen wrong one(s)', () => {
    expect(analyseQuestion(q(20, 20, 0, [[20, true], [12, false], [4, false], [4, false]]))).toMatchObject({
      optionShares: [50, 30, 10, 10], correctShare: 50, commonWrong: [1],
    });
    expect(analyseQuestion(q(20, 10, 0, [[20, true], [5, false], [5, false], [0, false]])).commonWrong).toEqual([1, 2]);
    expect(analyseQuestion(q(20, 0, 0, [[20, true], [0, false]])).commonWrong).toEqual([]);
  });
});

describe('the printed instructions', () => {
  it.each([
    [true, '4) Negative marking applies for wrong answers'],
    [false, '4) No negative marking for wrong answers'],
  ])('negative marking %s gives "%s" as the fourth', (negative, fourth) => {
    const lines = paperInstructions(negative);
    expect(lines).toHaveLength(4);
    expect(lines[0]).toBe('1) All questions are compulsory unless stated otherwise');
    expect(lines[3]).toBe(fourth);
  });
});

describe('server records', () => {
  it('list rows and cards, texts decoded to plain text', () => {
    const page = readTestList({
      data: [{ ot_id: 7, ot_title: 'A &lt;b&gt; &amp; C', ot_is_active: 1, ot_total_marks: 20, ot_duration: 30, total_questions: 10, completion_rate: 64 }, { nothing: 1 }],
      total: 12,
      cards: { average_score: 61.5, average_score_change: -2, completion_rate: 70, completion_rate_change: 0, total_tests: 12, low_completion_tests: 3 },
    });
    expect(page.total).toBe(12);
    expect(page.rows).toHaveLength(1);
    expect(page.rows[0]).toMatchObject({ id: '7', title: 'A <b> & C', active: true, draft: false, totalMarks: 20, duration: 30, questionCount: 10, completion: 64 });
    expect(page.cards).toMatchObject({ averageScoreTrend: 'Decrease', completionRateTrend: 'No Change', lowCompletion: 3 });
  });

  it('questions with four options and the answer number', () => {
    const [q] = readQuestions({ data: [{ id: 3, question: 'What is &#60;p&#62;?', option1: 'a', option2: 'b', option3: 'c', option4: 'd', option2_image: 'https://x.test/b.png', answer: 2 }] });
    expect(q).toEqual({
      id: '3', text: 'What is <p>?', image: '', answer: 2,
      options: [{ text: 'a', image: '' }, { text: 'b', image: 'https://x.test/b.png' }, { text: 'c', image: '' }, { text: 'd', image: '' }],
    });
  });
});
