import { describe, expect, it } from 'vitest';
import { interviewAccuracy, interviewDateKey, interviewPercentage } from '@/features/interview/scores';
import { chooseVoice } from '@/features/interview/voice';
import { readInterviewReport, readJsonField } from '@/features/interview/resultFields';
import { clearInterviewStorage, interviewStorageKeys } from '@/features/interview/storage';
import { questionsOf, readInsightReply, recordingFile } from '@/features/interview/ai';
import { interviewRecord } from '@/features/interview/session';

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

describe('interview server replies and uploads', () => {
  it.each([
    ['audio/webm;codecs=opus', 'recording.webm', 'audio/webm'],
    ['', 'recording.webm', 'audio/webm'],
    ['audio/mp4', 'recording.mp4', 'audio/mp4'],
    ['audio/ogg; codecs=opus', 'recording.ogg', 'audio/ogg'],
  ])('a recording of type %j is sent as %s (%s)', (type, name, sent) => {
    expect(recordingFile(type)).toEqual({ name, type: sent });
  });

  it.each([
    ['JSON content', { choices: [{ message: { content: '{"rating": 8, "feedback": "Upbeat"}' } }] }, 8, 'Upbeat'],
    ['a rating in words', { choices: [{ message: { content: 'Calm throughout. 6/10' } }] }, 6, 'Calm throughout. 6/10'],
    ['a rating above 10', { choices: [{ message: { content: '{"rating": 14}' } }] }, 10, ''],
    ['no choices', {}, 0, ''],
  ])('an insight reply with %s', (_, body, rating, feedback) => {
    expect(readInsightReply(body, 'Energy')).toEqual({ element: 'Energy', rating, feedback });
  });

  it('reads question lists as text, objects or JSON text', () => {
    expect(questionsOf(['A?', { question: 'B?' }, ''])).toEqual(['A?', 'B?']);
    expect(questionsOf(JSON.stringify(['C?']))).toEqual(['C?']);
    expect(questionsOf({ questions: [{ tq_question: 'D?' }] })).toEqual(['D?']);
  });

  it('builds the saved record: photo without its prefix, month key, and the round or mock fields', () => {
    const base = {
      user: { user_id: 9, user_name: 'Asha', email: 'a@x.test' },
      form: { college: 'City College' },
      questions: ['Q1', 'Q2'],
      answers: [null, 'yes'],
      ratings: [{ rating: 0, review: "This answer couldn't be transcribed." }, { rating: 6, review: 'ok' }],
      photoReview: null,
      insights: [{ element: 'Energy', rating: 5, feedback: '' }],
      photo: 'data:image/jpeg;base64,/9j/AA',
      questionType: 'HR',
      category: 'HR',
      now: new Date(2025, 6, 3),
    };
    const mock = interviewRecord({ ...base, roundInterviewId: null });
    expect(mock.record).toMatchObject({ user_id: 9, name: 'Asha', email: 'a@x.test', college: 'City College', profile: '/9j/AA', percentage: 50, ai_interview_date_key: 202507, ai_interview_type: 'HR', presentaion_review: '[]', results: '["","yes"]' });
    expect(mock.record).not.toHaveProperty('ai_interview_id');
    expect(mock.accuracy).toBe(50);
    const round = interviewRecord({ ...base, roundInterviewId: '40' });
    expect(round.record).toMatchObject({ ai_interview_id: '40' });
    expect(round.record).not.toHaveProperty('ai_interview_type');
  });
});

describe('the WAV recording', () => {
  it('holds a 16-bit mono header and the clamped samples', async () => {
    const { wavBlob } = await import('@/features/interview/wav');
    const blob = wavBlob([new Float32Array([0, 1, -1]), new Float32Array([2])], 16000);
    expect(blob.type).toBe('audio/wav');
    const v = new DataView(await blob.arrayBuffer());
    const ascii = (at: number) => String.fromCharCode(...[0, 1, 2, 3].map((i) => v.getUint8(at + i)));
    expect([ascii(0), ascii(8), ascii(12), ascii(36)]).toEqual(['RIFF', 'WAVE', 'fmt ', 'data']);
    expect([v.getUint32(4, true), v.getUint16(22, true), v.getUint32(24, true), v.getUint16(34, true), v.getUint32(40, true)]).toEqual([36 + 8, 1, 16000, 16, 8]);
    expect([0, 1, 2, 3].map((i) => v.getInt16(44 + i * 2, true))).toEqual([0, 32767, -32768, 32767]);
  });
});
