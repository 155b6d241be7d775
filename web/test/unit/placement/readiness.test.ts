// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { interviewPart, overallState, practicePart, readiness, resumePart, type PartInput } from '@/features/placement/readiness';

const none: PartInput = { score: 0, hasData: false };
const has = (score: number): PartInput => ({ score, hasData: true });

describe('readiness', () => {
  it.each([
    ['résumé 80 only', { resume: has(80), practice: none, interview: none }, 16, 'display 16', '1 of 3 started', null],
    ['all three at 64.5', { resume: has(64.5), practice: has(64.5), interview: has(64.5) }, 65, 'display 65', 'Strong', 'strong'],
    ['all three at 44.4', { resume: has(44.4), practice: has(44.4), interview: has(44.4) }, 44, 'display 44', 'Needs work', 'weak'],
    ['all three at 45', { resume: has(45), practice: has(45), interview: has(45) }, 45, 'display 45', 'Okay', 'okay'],
    ['a part above 100 clamped', { resume: has(250), practice: has(50), interview: none }, 40, 'display 40', '2 of 3 started', null],
    ['a negative part as 0', { resume: has(-20), practice: has(100), interview: has(100) }, 80, 'display 80', 'Strong', 'strong'],
    ['nothing started', { resume: none, practice: none, interview: none }, 0, 'display —', 'Not started', null],
  ])('%s', (_, input, score, display, label, band) => {
    const r = readiness(input);
    expect([r.score, `display ${r.display}`, r.label, r.band]).toEqual([score, display, label, band]);
  });

  it('weighs rounded parts 0.2 / 0.4 / 0.4', () => {
    const r = readiness({ resume: has(99.6), practice: has(50.4), interview: has(0.5) });
    expect(Object.values(r.parts).map((p) => p.score)).toEqual([100, 50, 1]);
    expect(r.score).toBe(Math.round(0.2 * 100 + 0.4 * 50 + 0.4 * 1));
  });
});

describe('readiness state', () => {
  it.each([
    [[{ isError: false, isLoading: false }, { isError: false, isLoading: false }], 'ready'],
    [[{ isError: false, isLoading: true }, { isError: false, isLoading: false }], 'loading'],
    [[{ isError: true, isLoading: false }, { isError: false, isLoading: true }], 'error'],
  ])('%j → %s', (parts, state) => {
    expect(overallState(parts)).toBe(state);
  });
});

describe('readiness parts from the server answers', () => {
  it('résumés: the average of the scores above 0', () => {
    expect(resumePart({ data: [{ score: 80 }, { score: 0 }, { score: 60 }, { score: null }] })).toEqual({ score: 70, hasData: true });
    expect(resumePart({ data: [{ score: 0 }] })).toEqual({ score: 0, hasData: false });
    expect(resumePart(undefined)).toEqual({ score: 0, hasData: false });
  });

  it.each([
    ['`me` with its average', { me: { user_id: 301, average_percentage: 72, total_test_taken: 2 } }, { score: 72, hasData: true }],
    ['`me` without an average', { me: { total_percentage: 150, total_test_taken: 3 } }, { score: 50, hasData: true }],
    ['the row with the learner id', { data: [{ user_id: 9, average_percentage: 10, total_test_taken: 1 }, { user_id: 301, average_percentage: 40, total_test_taken: 4 }] }, { score: 40, hasData: true }],
    ['no tests taken', { me: { average_percentage: 0, total_test_taken: 0 } }, { score: 0, hasData: false }],
    ['not ranked', { data: [] }, { score: 0, hasData: false }],
  ])('practice: %s', (_, body, part) => {
    expect(practicePart(body, 301)).toEqual(part);
  });

  it.each([
    ['weighted by scored interviews', [{ total_percentage: 80, scored_interviews: 3, total_interviews: 5 }, { total_percentage: 40, scored_interviews: 1, total_interviews: 1 }], { score: 70, hasData: true }],
    ['by all interviews when none is scored', [{ total_percentage: 60, scored_interviews: 0, total_interviews: 1 }, { total_percentage: 30, total_interviews: 2 }], { score: 40, hasData: true }],
    ['none counted', [{ total_percentage: 0, scored_interviews: 0, total_interviews: 0 }], { score: 0, hasData: false }],
  ])('interviews: %s', (_, cards, part) => {
    expect(interviewPart({ data: cards })).toEqual(part);
  });
});
