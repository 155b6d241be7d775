// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { aiBody, emptyAiForm, quantityProblem, readCreated, topicProblem } from '@/features/staff/online-tests/editor/ai';

describe('AI form', () => {
  it.each([
    ['', 'Topic is required'],
    ['   ', 'Topic is required'],
    ['ab', 'Topic must be at least 3 characters'],
    [' ab ', 'Topic must be at least 3 characters'],
    ['Sorting', null],
  ])('topic %j → %s', (t, out) => expect(topicProblem(t)).toBe(out));

  it.each([
    ['', 'Number of questions is required'],
    [0, 'At least 1 question'],
    [101, 'Maximum 100 questions'],
    [1, null],
    [100, null],
  ])('quantity %j → %s', (q, out) => expect(quantityProblem(q)).toBe(out));

  it('starts at 30 questions with no difficulty, and names the test only when it exists', () => {
    expect(emptyAiForm()).toEqual({ topic: '', difficulty: null, quantity: 30 });
    const f = { topic: ' Graphs ', difficulty: 'Easy', quantity: '30' };
    expect(aiBody(f, null)).toEqual({ quantity: 30, topic: 'Graphs', difficulty: 'Easy' });
    expect(aiBody(f, '72')).toEqual({ quantity: 30, topic: 'Graphs', difficulty: 'Easy', test_id: '72' });
  });

  it('reads the created questions, skipping ones without an id', () => {
    const list = readCreated({ created_questions: [{ otq_id: 7, otq_question: 'Q', otq_question_type: 'BLANK', otq_answer: 'a' }, { otq_question: 'no id' }] });
    expect(list.map((q) => [q.otq_id, q.otq_question_type])).toEqual([['7', 'BLANK']]);
    expect(readCreated({ message: 'x' })).toEqual([]);
  });
});
