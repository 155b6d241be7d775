import { describe, expect, it } from 'vitest';
import { interviewAccuracy, interviewDateKey, interviewPercentage } from '@/lib/interview/scores';
import { chooseVoice } from '@/lib/interview/voice';
import { readInterviewReport, readJsonField } from '@/lib/interview/resultFields';
import { clearInterviewStorage, interviewStorageKeys } from '@/lib/interview/storage';

describe('interview figures', () => {
  it.each([
    [[7, 8, 6, 9, 5, 7, 8], 71.43],
    [[10, 10], 100],
    [['3', 4], 35],
    [[], 0],
    [[null, 'x', 5], 50],
  ])('insight ratings %j give %d %%', (ratings, expected) => {
    expect(interviewPercentage(ratings)).toBe(expected);
  });

  it.each([
    [[5, 0, 7], 3, 66.67],
    [[5, 0], 3, 33.33],
    [['0', '0'], 2, 0],
    [[4], 0, 0],
  ])('answer ratings %j of %d questions: accuracy %d', (ratings, count, expected) => {
    expect(interviewAccuracy(ratings, count)).toBe(expected);
  });

  it('keys the record by year and month', () => {
    expect(interviewDateKey(new Date(2025, 6, 31, 23, 59))).toBe(202507);
    expect(interviewDateKey(new Date(2025, 11, 1))).toBe(202512);
  });
});

describe('the interviewer voice', () => {
  const v = (name: string, lang = 'en-US') => ({ name, lang });
  it.each([
    ['HiuGaai first', [v('Google UK English Female', 'en-GB'), v('Microsoft HiuGaai Online', 'zh-HK'), v('Zira')], 'Microsoft HiuGaai Online', 1, 1.05],
    ['then the UK English female voice, slower', [v('Microsoft Zira'), v('Google UK English Female', 'en-GB'), v('Samantha')], 'Google UK English Female', 0.8, 1],
    ['then Zira', [v('Alex'), v('Some Female'), v('Microsoft Zira Desktop')], 'Microsoft Zira Desktop', 1, 1.05],
    ['then any female voice', [v('Alex'), v('English Female')], 'English Female', 1, 1.05],
    ['else the first', [v('Alex'), v('Daniel')], 'Alex', 1, 1.05],
  ])('%s', (_, voices, name, rate, pitch) => {
    expect(chooseVoice(voices)).toEqual({ voice: expect.objectContaining({ name }), rate, pitch });
  });

  it('has no voice to choose from an empty list', () => {
    expect(chooseVoice([])).toBeNull();
  });
});

describe('reading a saved interview', () => {
  const insights = [{ rating: 8, feedback: 'Lively' }, { rating: 6, feedback: 'Calm' }];
  it.each([
    ['once', JSON.stringify(insights)],
    ['twice', JSON.stringify(JSON.stringify(insights))],
  ])('fields encoded %s', (_, overall) => {
    const r = readInterviewReport({ id: 4, overall_review: overall, presentaion_review: 'undefined', questions: JSON.stringify(['Tell me about you']), results: JSON.stringify(['I build things']), questions_review: JSON.stringify(JSON.stringify([{ rating: 7, review: 'Clear' }])) });
    expect(r.insights.map((i) => [i.topic, i.rating, i.text])).toEqual([['Energy', 8, 'Lively'], ['Stress', 6, 'Calm']]);
    expect(r.answers).toEqual([{ question: 'Tell me about you', answer: 'I build things', rating: 7, review: 'Clear' }]);
    expect(r.presentation).toEqual([]);
    // no saved percentage: the average insight rating × 10
    expect(r.score).toBe(70);
  });

  it.each([['undefined', null], ['', null], ['null', null], ['plain words', 'plain words'], [undefined, null]])('%j reads as %j', (raw, expected) => {
    expect(readJsonField(raw)).toBe(expected);
  });

  it('prefers the saved percentage and tolerates missing fields', () => {
    const r = readInterviewReport({ percentage: '64.5', presentaion_review: JSON.stringify(['Good light', 'Sit up straight']) });
    expect(r.score).toBe(64.5);
    expect(r.answers).toEqual([]);
    expect(r.presentation).toEqual(['Good light', 'Sit up straight']);
    expect(r.photo).toBeNull();
  });
});

describe('interview storage', () => {
  it('removes the photo, answers, form and choice', () => {
    for (const k of interviewStorageKeys) localStorage.setItem(k, 'x');
    localStorage.setItem('theme', 'dark');
    clearInterviewStorage();
    expect(interviewStorageKeys.map((k) => localStorage.getItem(k))).toEqual(interviewStorageKeys.map(() => null));
    expect(localStorage.getItem('theme')).toBe('dark');
  });
});
