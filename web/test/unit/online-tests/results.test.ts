import { describe, expect, it } from 'vitest';
import {
  attemptChoices, attemptNumber, attemptResultOf, flattenTest, isAttempted, isCorrect, resultFileName, resultState, scoreOf,
  type ResultQuestion,
} from '@/features/online-tests';

describe('score', () => {
  it.each([
    ['7 of 9, cut not rounded', 7, 9, 77.7, '77.7', true],
    ['7 of 9 against a higher pass mark', 7, 9, 77.8, '77.7', false],
    ['2 of 3', 2, 3, 40, '66.6', true],
    ['all marks', 10, 10, 100, '100.0', true],
    ['nothing', 0, 10, 0, '0.0', true],
    ['obtained above total', 12, 10, 40, '120.0', true],
    ['one thousandth below the pass mark', 39.999, 100, 40, '39.9', false],
  ])('%s', (_, obtained, total, passing, shown, passed) => {
    const s = scoreOf(obtained, total, passing);
    expect([s.shown, s.passed]).toEqual([shown, passed]);
  });

  it.each([0, -5, NaN])('total %s gives "-" and no pass mark', (total) => {
    expect(scoreOf(3, total, 40)).toEqual({ thousandths: null, passed: null, shown: '-' });
  });
});

const option = (id: string, isAnswer: boolean, chosen: boolean) => ({ id, text: id, pictures: [], isAnswer, chosen });
const q = (type: string, over: Partial<ResultQuestion> = {}): ResultQuestion => ({
  id: 'q', type, text: '', pictures: [], answer: '', given: '', serverCorrect: null, options: [], ...over,
});

describe('correctness of a question', () => {
  const single = (chosen: string | null) => q('SINGLE_CHOICE', { options: [option('a', true, chosen === 'a'), option('b', false, chosen === 'b')] });
  const multiple = (...chosen: string[]) =>
    q('MULTIPLE_CHOICE', { options: ['a', 'b', 'c'].map((id) => option(id, id !== 'c', chosen.includes(id))) });
  const blank = (given: string, answer = 'Paris') => q('BLANK', { given, answer });

  it.each([
    ['blank, other case and spaces', blank('  pARIS '), true, true],
    ['blank, another word', blank('Lyon'), true, false],
    ['blank, only invisible spaces', blank('\u200B\u00A0 '), false, false],
    ['single, the answer', single('a'), true, true],
    ['single, another option', single('b'), true, false],
    ['single, nothing chosen', single(null), false, false],
    ['multiple, exactly the answers', multiple('a', 'b'), true, true],
    ['multiple, part of the answers', multiple('a'), true, false],
    ['multiple, the answers and one more', multiple('a', 'b', 'c'), true, false],
  ])('%s', (_, question, attempted, correct) => {
    expect([isAttempted(question), isCorrect(question, 'page'), isCorrect(question, 'server')]).toEqual([attempted, correct, false]);
  });

  it("follows the server's boolean over its own comparison, on both views", () => {
    for (const serverCorrect of [true, false]) {
      for (const question of [single('b'), single('a'), blank('Paris'), multiple('a')]) {
        const judged = { ...question, serverCorrect };
        expect([isCorrect(judged, 'page'), isCorrect(judged, 'server')]).toEqual([serverCorrect, serverCorrect]);
      }
    }
  });
});

describe('attempts of a test', () => {
  const row = (ids: string[], at: string[]) => flattenTest({ overview: { ot_id: 1, attempt_ids: ids.join(','), attempted_at: at.join(',') } });
  const listed = row(['c', 'a', 'b'], ['2025-03-07T10:30:00', '2025-03-05T09:05:00', '2025-03-06T21:00:00']);

  it('lists the newest first and counts from the oldest', () => {
    expect(attemptChoices(listed).map((c) => c.label)).toEqual([
      "Attempt 3 (07 Mar'25, 10:30 am)",
      "Attempt 2 (06 Mar'25, 9:00 pm)",
      "Attempt 1 (05 Mar'25, 9:05 am)",
    ]);
  });

  it.each([
    ['the newest', 'c', 3],
    ['the oldest', 'a', 1],
    ['an id not among them', 'zz', 1],
  ])('numbers %s', (_, id, n) => {
    expect(attemptNumber(listed, id)).toBe(n);
  });

  it('uses the attempt records when the lists are empty, and 1 without a test', () => {
    const records = flattenTest({
      overview: { ot_id: 1 },
      attempts: [
        { TestAttemptOverview: { ta_id: 'new', ta_updated_at: '2025-03-07T10:30:00' } },
        { TestAttemptOverview: { ta_id: 'old', ta_updated_at: '2025-03-01T10:30:00' } },
      ],
    });
    expect(attemptChoices(records).map((c) => [c.id, c.number])).toEqual([['new', 2], ['old', 1]]);
    expect(attemptNumber(null, 'new')).toBe(1);
  });
});

describe('report file name', () => {
  it.each([
    ['My Test!', 'My_Test__Test_Result.pdf'],
    ['', 'Test_Result.pdf'],
    ['   ', 'Test_Result.pdf'],
    ['Unit 3: a/b', 'Unit_3__a_b_Test_Result.pdf'],
  ])('%j', (title, name) => {
    expect(resultFileName(title)).toBe(name);
  });
});

describe('reading the attempt details', () => {
  const b64 = (t: string) => Buffer.from(t, 'utf8').toString('base64');
  const reply = (overview: object, test: object = { ot_result_declared: true }) => ({
    attempt: {
      TestAttemptOverview: { ta_id: 'a1', ta_test_id: 't1', ta_obtained_marks: 3, ta_total_marks: 4, ...overview },
      UserFirstName: 'Lena',
      UserLastName: 'Learner',
      TestAttemptDetails: {
        TestDetails: { ot_title: 'Quiz', ot_passing_percentage: 50, ...test },
        Questions: [
          {
            Question: { otq_id: 'q1', otq_question: b64('2 &lt; 3?'), otq_question_type: 'SINGLE_CHOICE', otq_blob: 'not json' },
            Options: [{ Option: { oto_id: 'o1', oto_option: b64('<b>yes</b>'), oto_is_answer: true, oto_blob: '["https://x/p.png"]' }, is_user_attempted: true }],
            correct: null,
          },
          { Question: { otq_id: 'q2', otq_question_type: 'MULTIPLE_CHOICE' }, user_attempt_text: '["o2"]', Options: [{ Option: { oto_id: 'o2' } }] },
          null,
        ],
      },
    },
  });

  it('decodes texts to plain text, parses pictures and keeps choices given only as ids', () => {
    const r = attemptResultOf(reply({ ta_is_completed: true, ta_is_evaluated: true }))!;
    expect(r.studentName).toBe('Lena Learner');
    expect(r.questions.map((x) => [x.id, x.text, x.pictures, x.serverCorrect, x.options.map((o) => [o.text, o.pictures, o.chosen])])).toEqual([
      ['q1', '2 < 3?', [], null, [['<b>yes</b>', ['https://x/p.png'], true]]],
      ['q2', '', [], null, [['', [], true]]],
    ]);
  });

  it.each([
    ['no attempt', { attempt: null }, true, 'no-data'],
    ['not declared', reply({ ta_is_completed: true, ta_is_evaluated: true }, { ot_result_declared: false }), true, 'not-declared'],
    ['declared by the test alone', reply({ ta_is_completed: true, ta_is_evaluated: true }, {}), false, 'not-declared'],
    ['not submitted', reply({ ta_is_completed: false }), true, 'not-submitted'],
    ['being graded', reply({ ta_is_completed: true, ta_is_evaluated: false }), true, 'evaluating'],
    ['graded', reply({ ta_is_completed: true, ta_is_evaluated: true }), true, 'ready'],
  ])('%s', (_, body, declared, state) => {
    expect(resultState(attemptResultOf(body), declared)).toBe(state);
  });
});
