// Attempt details and comparison cards as the platform server answers them, for the result views.
import { b64 } from './fixtures.mjs';

/** A question of an attempt; `options` are [id, text, isAnswer, chosen]. */
export const attemptQuestion = (id, text, type, options = [], { given, correct } = {}) => ({
  Question: { otq_id: id, otq_question: b64(text), otq_question_type: type, otq_blob: '[]', otq_answer: type === 'BLANK' ? 'Paris' : '' },
  ...(given === undefined ? {} : { user_attempt_text: given }),
  ...(correct === undefined ? {} : { correct }),
  Options: options.map(([oto_id, t, isAnswer, chosen]) => ({
    Option: { oto_id, oto_option: b64(t), oto_is_answer: isAnswer, oto_blob: '[]' },
    is_user_attempted: chosen,
  })),
});

/** The reply of GET /test/v2/attempt/details/. */
export function attemptReply({ id, testId, title, completed = true, evaluated = true, obtained = 0, total = 0, passing = 40, questions = [] }) {
  return {
    attempt: {
      TestAttemptOverview: {
        ta_id: id, ta_test_id: testId, ta_is_completed: completed, ta_is_evaluated: evaluated,
        ta_obtained_marks: obtained, ta_total_marks: total, ta_updated_at: '2025-03-05T09:05:00Z',
      },
      UserFirstName: 'Lena',
      UserLastName: 'Learner',
      UserEmail: 'learner@example.test',
      TestAttemptDetails: {
        TestDetails: { ot_id: testId, ot_title: title, ot_passing_percentage: passing, ot_result_declared: true, ot_total_marks: total },
        Questions: questions,
      },
    },
  };
}

/** Four questions: one right, one wrong, two left out. */
export const mixedQuestions = [
  attemptQuestion('q1', 'Which is a prime?', 'SINGLE_CHOICE', [['o1', 'Four', false, false], ['o2', 'Seven', true, true]], { correct: true }),
  attemptQuestion('q2', 'Pick the even numbers', 'MULTIPLE_CHOICE', [['o3', 'Two', true, true], ['o4', 'Three', false, true]], { correct: false }),
  attemptQuestion('q3', 'Capital of France?', 'BLANK', [], { given: '  ' }),
  attemptQuestion('q4', 'Which is blue?', 'SINGLE_CHOICE', [['o5', 'Sky', true, false], ['o6', 'Grass', false, false]]),
];

export const cardsReply = { data: { rank: 2, total_students: 9, current_score: 25, previous_score: 30, average_score: 41.25 } };

/** The score ring's words, e.g. "77.7% PASS". */
export const ringText = async (scope) => (await scope.locator('.result-ring').innerText()).split(/\s+/).filter(Boolean).join(' ');
