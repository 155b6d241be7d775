// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { accuracyOf, readResult, reviewed } from '@/features/placement/result/result';

const mcq = (id: number, answered: string, correct: string, extra: Record<string, unknown> = {}) => ({
  question_id: id, question: `Q${id}`, answered, correct_answer: correct, marks: answered && answered === correct ? 1 : 0,
  options: [{ tqo_id: 1, option: 'A' }, { tqo_id: 2, option: 'B' }, { tqo_id: 3, option: 'C' }], ...extra,
});

describe('reading a finished attempt', () => {
  it('sections give marks by topic; answers count as correct only when the chosen set equals the right one', () => {
    const r = readResult({
      details: JSON.parse(JSON.stringify({
        sections: [
          { title: 'Arrays', question_source: 'THEORY', questions: [mcq(1, '1', '1'), mcq(2, '1,2', '2,1', { marks: 1 }), mcq(3, '1', '1,3', { marked: true }), mcq(4, '', '2')] },
          { title: 'Coding', question_source: 'CODE', questions: [{ question_id: 9, name: 'Sum', submitted: false }] },
        ],
      })),
    });
    expect([r.correct, r.wrong, r.blank]).toEqual([2, 1, 2]);
    expect([r.score, r.maxScore]).toEqual([2, 5]);
    expect(r.sections.map((s) => [s.title, s.kind, s.marks, s.answered, s.total])).toEqual([['Arrays', 'mcq', 2, 3, 4], ['Coding', 'coding', 0, 0, 1]]);
    expect(accuracyOf(r)).toBe(67);
    expect(reviewed(r.questions, 'incorrect').map((q) => q.id)).toEqual(['3']);
    expect(reviewed(r.questions, 'unanswered').map((q) => q.id)).toEqual(['4', '9']);
    expect(reviewed(r.questions, 'marked').map((q) => q.id)).toEqual(['3']);
    const q3 = r.questions[2].options.map((o) => [o.chosen, o.correct]);
    expect(q3).toEqual([[true, true], [false, false], [false, true]]);
  });

  it('the server\'s own totals win; missing fields read as 0 or nothing', () => {
    const r = readResult({ score: '7', total_marks: 10, correct: 7, wrong: 1, blank: 2, time_taken: 600, end_reason: 'TIME_UP', details: null });
    expect(r).toMatchObject({ score: 7, maxScore: 10, correct: 7, wrong: 1, blank: 2, seconds: 600, timeUp: true, sections: [], questions: [] });
    const empty = readResult({});
    expect(empty).toMatchObject({ score: 0, maxScore: 0, correct: 0, wrong: 0, blank: 0, seconds: null, timeUp: false });
    expect(accuracyOf(empty)).toBeNull();
  });

  it('a flat list is grouped by its section names', () => {
    const r = readResult({ details: [{ ...mcq(1, '1', '1'), section: 'Quant' }, { ...mcq(2, '2', '1'), section: 'Verbal' }, { ...mcq(3, '', '1'), section: 'Quant' }] });
    expect(r.sections.map((s) => [s.title, s.marks, s.maxMarks, s.answered, s.total])).toEqual([['Quant', 1, 2, 1, 2], ['Verbal', 0, 1, 1, 1]]);
  });
});
