import { describe, expect, it } from 'vitest';
import {
  buildSubmissionRecord, decodeBase64Text, formatTimeLeft, isBlockedKey, pictureList, questionsOf, readQuestions, readTestState,
  storeSubmission, submitRetryDelaysMs, timeLeftHint, UnreadableRecord, violationOutcome, ViolationFilter, withRetries, writeTestState,
  type KeyPress, type StrictCache,
} from '@/features/online-tests';

const b64 = (s: string) => Buffer.from(s, 'utf8').toString('base64');
const questions = [
  { id: 's', type: 'SINGLE_CHOICE' },
  { id: 'm', type: 'MULTIPLE_CHOICE' },
  { id: 'b', type: 'BLANK' },
];
const base = { userId: 301, testId: '9', attemptId: 'duzivev-1-abc', durationMinutes: 30, timeLeft: 1500, alerts: 2, questions };

describe('the submission record', () => {
  it.each([
    ['a single choice', { s: '17' }, { s: '17' }],
    ['a multiple choice given as "a,b"', { m: 'a,b' }, { m: 'a,b' }],
    ['a multiple choice given as a JSON array', { m: '["a","b"]' }, { m: 'a,b' }],
    ['an empty JSON array', { m: '[]' }, {}],
    ['a blank, cleaned', { b: '\u200B 42\u00A0' }, { b: '42' }],
    ['a blank of only zero-width and non-breaking spaces', { b: '\u200B\u2060\uFEFF\u00A0\u202F' }, {}],
    ['an answer of a question not in the test', { zz: 'x' }, {}],
  ])('%s', (_, answers, sent) => {
    const record = buildSubmissionRecord({ ...base, answers });
    expect(Object.fromEntries(Object.entries(record.answers).map(([k, v]) => [k, v.answer]))).toEqual(sent);
    for (const [id, a] of Object.entries(record.answers)) {
      expect(a).toEqual({ ques_id: id, answer: sent[id as keyof typeof sent], ques_type: questions.find((q) => q.id === id)!.type });
    }
  });

  it('adds the current answer that is not among the answers yet, over an older one', () => {
    const record = buildSubmissionRecord({ ...base, answers: { s: '1' }, current: { questionId: 's', answer: '2' } });
    expect(record.answers.s.answer).toBe('2');
    const added = buildSubmissionRecord({ ...base, answers: {}, current: { questionId: 'b', answer: 'text' } });
    expect(added.answers.b.answer).toBe('text');
  });

  it('holds the ids, the warnings and the time taken, never below 0', () => {
    const now = new Date('2025-03-05T12:00:00Z');
    expect(buildSubmissionRecord({ ...base, answers: {}, now })).toEqual({
      attempted_at: now.toISOString(), attempt_id: 'duzivev-1-abc', answers: {}, test_id: '9', time_taken: 300, alerts: 2, user_id: '301',
    });
    expect(buildSubmissionRecord({ ...base, timeLeft: 5000, answers: {} }).time_taken).toBe(0);
    // No duration: the test ran 30 minutes.
    expect(buildSubmissionRecord({ ...base, durationMinutes: 0, timeLeft: 1700, answers: {} }).time_taken).toBe(100);
  });

  it('is put into the map under its test id, keeping the other tests; an unreadable map fails the save', async () => {
    const files: Record<string, unknown> = { '301-submission-map': JSON.stringify({ 4: { attempt_id: 'old' }, 9: { attempt_id: 'older' } }) };
    const cache = {
      readData: async (k: string) => files[k] ?? null,
      saveData: async (k: string, v: unknown) => void (files[k] = v),
    } as unknown as StrictCache;
    const record = buildSubmissionRecord({ ...base, answers: { s: '1' } });
    await storeSubmission(301, record, cache);
    const map = JSON.parse(String(files['301-submission-map']));
    expect(Object.keys(map).sort()).toEqual(['4', '9']);
    expect(map[9]).toEqual(record);

    const broken = { ...cache, readData: async () => Promise.reject('Failed to read cache file: denied') } as StrictCache;
    const before = files['301-submission-map'];
    await expect(storeSubmission(301, record, broken)).rejects.toBe('Failed to read cache file: denied');
    expect(files['301-submission-map']).toBe(before);
  });
});

describe('the integrity watch', () => {
  const key = (k: Partial<KeyPress>): KeyPress => ({ key: '', keyCode: 0, ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...k });
  it.each([
    ['PrintScreen', key({ key: 'PrintScreen', keyCode: 44 }), true],
    ['PrintScreen by its code alone', key({ key: 'Unidentified', keyCode: 44 }), true],
    ['F5', key({ key: 'F5', keyCode: 116 }), true],
    ['F12', key({ key: 'F12', keyCode: 123 }), true],
    ['Ctrl+Shift+I', key({ key: 'I', keyCode: 73, ctrlKey: true, shiftKey: true }), true],
    ['Ctrl+Shift+I by its code on another layout', key({ key: 'Ш', keyCode: 73, ctrlKey: true, shiftKey: true }), true],
    ['Meta+U', key({ key: 'u', keyCode: 85, metaKey: true }), true],
    ['Ctrl+R', key({ key: 'r', keyCode: 82, ctrlKey: true }), true],
    ['Alt+Tab', key({ key: 'Tab', keyCode: 9, altKey: true }), true],
    ['Alt+Meta+A', key({ key: 'a', keyCode: 65, altKey: true, metaKey: true }), true],
    ['Meta+Shift+J', key({ key: 'J', keyCode: 74, metaKey: true, shiftKey: true }), true],
    ['a plain letter', key({ key: 'i', keyCode: 73 }), false],
    ['Shift and a letter', key({ key: 'I', keyCode: 73, shiftKey: true }), false],
    ['Ctrl+C, copying', key({ key: 'c', keyCode: 67, ctrlKey: true }), false],
    ['Tab alone', key({ key: 'Tab', keyCode: 9 }), false],
    ['Space', key({ key: ' ', keyCode: 32 }), false],
  ])('%s', (_, e, blocked) => {
    expect(isBlockedKey(e)).toBe(blocked);
  });

  it('counts violations within 1 s of the last counted one once', () => {
    const f = new ViolationFilter();
    expect([0, 400, 999, 1000, 1500, 2600].map((t) => f.accept(t))).toEqual([true, false, false, true, false, true]);
  });

  it('warns six times, the last time with the final warning, and hands in on the seventh', () => {
    let warnings = 0;
    const messages: string[] = [];
    for (;;) {
      const o = violationOutcome(warnings);
      if (o.kind === 'submit') break;
      warnings = o.warnings;
      messages.push(o.message);
    }
    expect(warnings).toBe(6);
    expect(messages.slice(0, 5)).toEqual(Array(5).fill('Navigation detected! Please return to the test immediately!'));
    expect(messages[5]).toBe('Attention: Your test will be automatically submitted if you navigate away from this page again');
  });
});

describe('retrying a submission', () => {
  it('tries five times, waiting 2, 4, 8 and 16 s, and gives up with the last failure', async () => {
    const waits: number[] = [];
    let tries = 0;
    const failing = withRetries(async () => {
      tries++;
      throw new Error(`try ${tries}`);
    }, async (ms) => void waits.push(ms));
    await expect(failing).rejects.toThrow('try 5');
    expect(waits).toEqual([2000, 4000, 8000, 16000]);
    expect(submitRetryDelaysMs).toEqual(waits);
  });

  it('stops at the first success', async () => {
    const waits: number[] = [];
    let tries = 0;
    const result = await withRetries(async () => {
      if (++tries < 3) throw new Error('not yet');
      return 'saved';
    }, async (ms) => void waits.push(ms));
    expect([result, tries, waits]).toEqual(['saved', 3, [2000, 4000]]);
  });

  it('a failure no try can mend is thrown at once', async () => {
    const waits: number[] = [];
    let tries = 0;
    const damaged = new UnreadableRecord('9-submission-map');
    const failure = await withRetries(async () => {
      tries++;
      throw damaged;
    }, async (ms) => void waits.push(ms), submitRetryDelaysMs, (e) => e instanceof UnreadableRecord).catch((e) => e);
    expect([failure, tries, waits]).toEqual([damaged, 1, []]);
  });
});

describe('questions of the cached test', () => {
  it('decodes base64 UTF-8 texts and reads picture lists, leaving out what cannot be read', () => {
    const details = {
      questions: [
        { otq_id: 1, otq_question: b64('Größe?\nZweite Zeile'), otq_question_type: 'SINGLE_CHOICE', otq_blob: '["https://x/q.png"]',
          options: [{ oto_id: 10, oto_option: b64('ja'), oto_blob: 'not json' }, 'junk'] },
        { otq_question: b64('no id') },
        null,
        { otq_id: 'b', otq_question: '%%%', otq_question_type: 'BLANK', otq_blob: '{"a":1}' },
      ],
    };
    expect(questionsOf(details)).toEqual([
      { id: '1', type: 'SINGLE_CHOICE', text: 'Größe?\nZweite Zeile', pictures: ['https://x/q.png'], options: [{ id: '10', text: 'ja', pictures: [] }] },
      { id: 'b', type: 'BLANK', text: '', pictures: [], options: [] },
    ]);
    expect(questionsOf(null)).toEqual([]);
  });

  it.each([
    ['of an unknown type', { otq_id: 'e', otq_question_type: 'ESSAY', options: [] }],
    ['with no type', { otq_id: 'e', options: [{ oto_id: 1 }] }],
    ['a choice with no options', { otq_id: 'e', otq_question_type: 'SINGLE_CHOICE', options: null }],
    ['a choice whose options have no ids', { otq_id: 'e', otq_question_type: 'MULTIPLE_CHOICE', options: [{ oto_option: b64('x') }] }],
  ])('a question %s is left out and counted', (_, odd) => {
    const blank = { otq_id: 'b', otq_question_type: 'BLANK', options: null };
    const read = readQuestions({ questions: [odd, blank] });
    expect(read.questions.map((q) => q.id)).toEqual(['b']);
    expect(read.dropped).toBe(1);
  });

  it.each([
    ['valid', b64('é'), 'é'],
    ['not base64', '***', ''],
    ['base64 of bytes that are not UTF-8', Buffer.from([0xff, 0xfe]).toString('base64'), ''],
    ['not a text', 5, ''],
  ])('base64 text: %s', (_, v, want) => expect(decodeBase64Text(v)).toBe(want));

  it('picture lists keep only texts', () => {
    expect(pictureList('["a", 3, "", "b"]')).toEqual(['a', 'b']);
    expect(pictureList('')).toEqual([]);
  });
});

describe('the saved state of a running test', () => {
  const store = () => {
    const m = new Map<string, string>();
    return { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v), removeItem: (k: string) => void m.delete(k), m };
  };
  const state = {
    user_id: '301', attempt_id: 'a1', test_id: '9', timeLeft: 120, selectedQuestion: 2, selectedOption: 'x',
    attemptedQuestions: ['s'], completedQuestions: { s: '1' }, alerts: 3,
  };

  it('is read back only for the same test and attempt', () => {
    const s = store();
    writeTestState(state, s);
    expect([...s.m.keys()]).toEqual(['test_a1']);
    expect(readTestState('9', 'a1', s)).toEqual(state);
    expect(readTestState('8', 'a1', s)).toBeNull();
    expect(readTestState('9', 'a2', s)).toBeNull();
    s.m.set('test_a1', '{broken');
    expect(readTestState('9', 'a1', s)).toBeNull();
  });

  it('reports a refused write instead of throwing', () => {
    const full = { ...store(), setItem: () => { throw new Error('QuotaExceededError'); } };
    expect(writeTestState(state, full)).toBe(false);
  });
});

describe('the clock of a running test', () => {
  it.each([
    [3725, '01:02:05', ''],
    [901, '00:15:01', ''],
    [900, '00:15:00', 'Less than 15 minutes left'],
    [300, '00:05:00', 'Less than 5 minutes left'],
    [60, '00:01:00', 'Less than 1 minute left'],
    [-3, '00:00:00', 'Less than 1 minute left'],
  ])('%i s', (s, text, hint) => {
    expect([formatTimeLeft(s), timeLeftHint(s)]).toEqual([text, hint]);
  });
});
