import { describe, expect, it, vi } from 'vitest';
import {
  AttemptCodes, attemptStorage, codeLangKey, forgetAttempt, forgetCodeLanguages, runnerKey,
  briefingRules, buildQuestions, clockOffset, clockText, readSections, remainingSeconds, resumeGreeting, sectionLine, timerMark, type BriefingInput,
} from '@/features/placement/runner/runner';

describe('remaining seconds', () => {
  const deadline = Date.parse('2025-06-01T10:20:00Z');
  it.each<[string, number, number, number]>([
    ['in step with the server', 0, Date.parse('2025-06-01T10:00:00Z'), 1200],
    ['a part second rounds up', 0, Date.parse('2025-06-01T10:19:58.200Z'), 2],
    ['a local clock 30 s slow is corrected by the offset', 30_000, Date.parse('2025-06-01T09:59:30Z'), 1200],
    ['a local clock 10 s fast', -10_000, Date.parse('2025-06-01T10:00:10Z'), 1200],
    ['never below 0', 0, Date.parse('2025-06-01T11:00:00Z'), 0],
  ])('%s', (_n, offset, now, want) => {
    expect(remainingSeconds(deadline, offset, now)).toBe(want);
  });

  it('the offset is the server clock minus the local one, from ms, seconds or date text', () => {
    const local = Date.parse('2025-06-01T10:00:00Z');
    expect(clockOffset('2025-06-01T10:00:30Z', local)).toBe(30_000);
    expect(clockOffset(local / 1000 - 5, local)).toBe(-5_000);
    expect(clockOffset(local + 1_000, local)).toBe(1_000);
    expect(clockOffset(undefined, local)).toBe(0);
  });

  it.each<[number, string, string]>([
    [1200, '20:00', 'none'],
    [301, '05:01', 'none'],
    [300, '05:00', 'under5'],
    [60, '01:00', 'under1'],
    [0, '00:00', 'up'],
    [3725, '1:02:05', 'none'],
  ])('%i s reads %s, marked %s', (s, text, mark) => {
    expect(clockText(s)).toBe(text);
    expect(timerMark(s)).toBe(mark);
  });
});

describe('the briefing', () => {
  const base: BriefingInput = {
    questions: [{ kind: 'mcq', multiple: false }],
    sections: [{ title: 'Arrays', questionIds: ['1'], minutes: null, negative: null }],
    minutes: 20,
    topic: '',
    fullScreen: false,
    narrow: false,
  };
  const timed = 'The timer starts when you press Start test and keeps running if you leave.';
  const palette = 'Jump to any question from the palette. Mark questions to check later; they still count if answered.';
  it.each<[string, Partial<BriefingInput>, string[]]>([
    ['a timed MCQ test', {}, [timed, palette]],
    ['untimed, in full screen', { minutes: 0, fullScreen: true }, [
      'There is no time limit. Your answers save as you go, so you can leave and come back.',
      'The test opens in full screen. If you leave it, you can go back or submit.',
      palette,
    ]],
    ['one section with negative marking', { sections: [{ title: 'A', questionIds: ['1'], minutes: null, negative: 1 }] }, [
      timed, palette, 'Each wrong answer costs 1 mark; a blank one costs nothing.',
    ]],
    ['negative marking over two sections says nothing of it', {
      sections: [{ title: 'A', questionIds: ['1'], minutes: null, negative: 2 }, { title: 'B', questionIds: ['2'], minutes: null, negative: 2 }],
    }, [timed, palette]],
    ['multiple answers, a topic and coding on a narrow screen', {
      questions: [{ kind: 'mcq', multiple: true }, { kind: 'coding', multiple: false }], topic: 'Graphs', narrow: true,
    }, [
      timed, palette,
      'Some questions have more than one right answer; they say “Select all that apply”.',
      'This test counts toward your Graphs mastery; only your latest score is kept.',
      'Coding questions are easier on a laptop.',
    ]],
    ['coding on a wide screen needs no laptop line', { questions: [{ kind: 'coding', multiple: false }] }, [timed, palette]],
  ])('%s', (_n, change, want) => {
    expect(briefingRules({ ...base, ...change })).toEqual(want);
  });

  it('section lines carry questions, minutes and the cost of a wrong answer', () => {
    expect(sectionLine({ title: 'Quant', questionIds: ['1', '2'], minutes: 15, negative: 0.25 })).toBe('Quant · 2 questions · 15 minutes · −0.25 per wrong');
    expect(sectionLine({ title: 'Code', questionIds: ['1'], minutes: 1, negative: null })).toBe('Code · 1 question · 1 minute');
  });

  it.each<[number | null, number, string]>([
    [600, 0, 'Welcome back. 10 min left. No answers saved yet.'],
    [605, 1, 'Welcome back. 10 min 5 s left. Your 1 saved answer is here.'],
    [45, 3, 'Welcome back. 45 s left. Your 3 saved answers are here.'],
    [null, 2, 'Welcome back. Your answers are saved.'],
  ])('the greeting with %s s and %i saved', (s, n, want) => {
    expect(resumeGreeting(s, n)).toBe(want);
  });
});

describe('the question list', () => {
  it('keeps section order, keys by section and drops questions without details; pictures only over http(s)', () => {
    const sections = readSections([
      { pps_id: 2, title: 'Code', question_source: 'CODE', questions: [{ question_id: 9 }] },
      { pps_id: 1, title: 'Quant', question_source: 'THEORY', questions: [{ question_id: 5 }, { question_id: 6 }] },
    ]);
    const list = buildQuestions(
      sections,
      [{
        tq_id: 5, question: 'Pick', question_type: 'MULTIPLE_CHOICE', blob: '{"url":"javascript:alert(1)"}',
        options: [{ tqo_id: 1, option: 'A', blob: { url: 'https://img.example/a.png' } }, { tqo_id: 2, option: 'B', blob: null }],
      }],
      [{ id: 9, name: 'Sum' }],
    );
    expect(list.map((q) => [q.key, q.kind])).toEqual([['2|9', 'coding'], ['1|5', 'mcq']]);
    expect(list[1].multiple).toBe(true);
    expect(list[1].image).toBeNull();
    expect(list[1].options.map((o) => o.image)).toEqual(['https://img.example/a.png', null]);
  });
});

describe('code kept for the attempt', () => {
  it('is kept per question and language, read back by a new page, and removed at the end', () => {
    const first = new AttemptCodes(sessionStorage, 900);
    first.set('7001:python', 'print(1)');
    first.set('7001:java', 'class Main {}');
    first.set('7002:python', 'print(2)');
    const again = new AttemptCodes(sessionStorage, 900);
    expect([again.get('7001:python'), again.get('7001:java'), again.get('7002:python'), again.get('7002:java')]).toEqual(['print(1)', 'class Main {}', 'print(2)', undefined]);
    expect(new AttemptCodes(sessionStorage, 901).get('7001:python')).toBeUndefined();
    again.clear();
    expect(sessionStorage.getItem('pp_runner_code:900')).toBeNull();
    expect(new AttemptCodes(sessionStorage, 900).get('7001:python')).toBeUndefined();
  });

  it('keeps the text for the visit when storage is full or holds no object', () => {
    sessionStorage.setItem('pp_runner_code:5', '[1,2');
    const full = { getItem: (k: string) => sessionStorage.getItem(k), setItem: () => { throw new DOMException('full', 'QuotaExceededError'); }, removeItem: () => {} };
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const codes = new AttemptCodes(full, 5);
    codes.set('1:c', 'int main;');
    expect(codes.get('1:c')).toBe('int main;');
  });
});

describe('what the runner keeps for an attempt', () => {
  it('is the user\'s own in local storage; an earlier session copy is moved over once and everything goes at the end', () => {
    localStorage.clear();
    sessionStorage.clear();
    sessionStorage.setItem('pp_runner_queue:900', '[{"attachmentId":"900-31","questionId":"1","answered":"2","seq":1}]');
    sessionStorage.setItem('pp_runner_code:900', '{"7001:python":"print(1)"}');
    const mine = attemptStorage(301, 900, localStorage, sessionStorage)!;
    expect(new AttemptCodes(mine, 900).get('7001:python')).toBe('print(1)');
    expect(JSON.parse(mine.getItem('pp_runner_queue:900')!)[0].answered).toBe('2');
    expect([sessionStorage.getItem('pp_runner_queue:900'), sessionStorage.getItem('pp_runner_code:900')]).toEqual([null, null]);
    expect(localStorage.getItem('pp_runner_code:900:301')).toBe('{"7001:python":"print(1)"}');
    // another user on the computer reads none of it
    expect(new AttemptCodes(attemptStorage(302, 900, localStorage, sessionStorage), 900).get('7001:python')).toBeUndefined();

    localStorage.setItem(runnerKey(900), '{"i":2,"marked":[]}');
    localStorage.setItem(codeLangKey(7001, 900), 'python');
    localStorage.setItem(codeLangKey(7001, 901), 'java');
    forgetAttempt(301, 900, localStorage, sessionStorage);
    expect(Object.keys(localStorage)).toEqual([codeLangKey(7001, 901)]);
  });

  it('two pages of the attempt write their own questions\' code without undoing each other\'s', () => {
    localStorage.clear();
    const a = new AttemptCodes(localStorage, 900);
    const b = new AttemptCodes(localStorage, 900);
    a.set('7001:python', 'print(1)');
    b.set('7002:python', 'print(2)');
    expect(new AttemptCodes(localStorage, 900).get('7001:python')).toBe('print(1)');
    expect(a.get('7002:python')).toBe('print(2)');
  });
});

describe('the languages chosen in an attempt', () => {
  it("are forgotten when it ends, each question's, and no other attempt's", () => {
    const kept = new Map<string, string>();
    const storage = {
      get length() {
        return kept.size;
      },
      key: (i: number) => [...kept.keys()][i] ?? null,
      removeItem: (k: string) => void kept.delete(k),
    };
    for (const k of [codeLangKey(1, 77), codeLangKey('q-2', 77), codeLangKey(1, 177), codeLangKey(3, 7), 'pp_runner:77', 'pp_code_lang:x:y:77']) kept.set(k, 'python');
    forgetCodeLanguages(77, storage);
    expect([...kept.keys()]).toEqual([codeLangKey(1, 177), codeLangKey(3, 7), 'pp_runner:77', 'pp_code_lang:x:y:77']);
  });
});
