// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { entryAdvice, scoreExplanation, scoreNote, topicButton, type AdviceInput, type AdviceTopic } from '@/features/placement/advice';

const topic = (name: string, mastery: number | null, extra: Partial<AdviceTopic> = {}): AdviceTopic => ({
  id: name, name, mastery, tests: 2, interview: false, firstTaken: mastery !== null, firstMinutes: 20, taken: mastery === null ? 0 : 1, ...extra,
});
const entry = (topics: AdviceTopic[], extra: Partial<AdviceInput> = {}): AdviceInput => ({ topics, fullTest: { count: 0, taken: false }, ...extra });

describe('entry advice', () => {
  it.each<[string, AdviceInput, [number, string, string, string, string] | null]>([
    [
      'an unfinished test comes first',
      entry([topic('Arrays', 10)], { unfinished: { topic: 'Graphs', minutesLeft: 12 } }),
      [1, 'Unfinished test', 'Finish Graphs', '12 min left. The timer keeps running.', 'Resume test'],
    ],
    [
      'an untimed unfinished test',
      entry([], { unfinished: { topic: 'Graphs', minutesLeft: null } }),
      [1, 'Unfinished test', 'Finish Graphs', 'Your answers are saved.', 'Resume test'],
    ],
    [
      'the weakest topic below 45; ties by entry order',
      entry([topic('Arrays', 60), topic('Trees', 30), topic('Heaps', 30), topic('Stacks', null)]),
      [2, 'Up next', 'Lift Trees', '30%, your weakest topic here. Go through the review of your last attempt, then retake its test.', 'Retake test · 20 min'],
    ],
    [
      '44.5 rounds to 45 and is not weak; an unscored topic starts next',
      entry([topic('Arrays', 44.5), topic('Stacks', null, { tests: 1, firstMinutes: null })]),
      [3, 'Up next', 'Start with Stacks', '1 test. Take as many attempts as you like; your latest score counts.', 'Open topic'],
    ],
    [
      'nothing scored yet: start here',
      entry([topic('Stacks', null, { tests: 0 }), topic('Queues', null, { tests: 3 })]),
      [3, 'Start here', 'Start with Queues', '3 tests. Take as many attempts as you like; your latest score counts.', 'Start test · 20 min'],
    ],
    [
      'an untaken interview once some topic scored',
      entry([topic('Arrays', 50), topic('HR', null, { interview: true })]),
      [4, 'Up next', 'Try the mock interview', 'Every topic you have tried is Okay or better. Say your answers out loud before the real round.', 'Open mock interview'],
    ],
    [
      'an untaken interview with every topic Strong',
      entry([topic('Arrays', 80), topic('HR', null, { interview: true })]),
      [4, 'Up next', 'Try the mock interview', 'Every topic is Strong. Practice saying your answers out loud before the real round.', 'Open mock interview'],
    ],
    [
      'a topic below 65 once the interview is taken',
      entry([topic('Arrays', 80), topic('Trees', 52.4), topic('HR', 70, { interview: true })]),
      [5, 'Up next', 'Lift Trees to Strong', '52% now, 13 points to go.', 'Retake test · 20 min'],
    ],
    [
      'every topic Strong: the full test',
      entry([topic('Arrays', 80)], { fullTest: { count: 1, taken: false } }),
      [6, 'Up next', 'Take the full test', 'Every topic is Strong. The full test shows how it holds up under time.', 'Take full test'],
    ],
    [
      'every topic Strong and the full test taken',
      entry([topic('Arrays', 64.5)], { fullTest: { count: 2, taken: true } }),
      [6, 'Up next', 'Retake the full test', 'Every topic is Strong. The full test shows how it holds up under time.', 'Retake full test'],
    ],
    ['every topic Strong, no full test: nothing', entry([topic('Arrays', 90)]), null],
    ['an interview untaken with nothing scored: nothing', entry([topic('HR', null, { interview: true })]), null],
  ])('%s', (_, input, expected) => {
    const a = entryAdvice(input);
    expect(a && [a.rule, a.heading, a.title, a.note, a.button]).toEqual(expected);
  });

  it('the topic button', () => {
    expect(topicButton({ firstTaken: false, firstMinutes: 15 })).toBe('Start test · 15 min');
    expect(topicButton({ firstTaken: true, firstMinutes: 15 })).toBe('Retake test · 15 min');
    expect(topicButton({ firstTaken: true, firstMinutes: null })).toBe('Open topic');
  });
});

describe('entry score texts', () => {
  it.each([
    ['COMPANY', false, 'MCQ, coding, AI interviews'],
    ['ROLE', false, 'MCQ, coding, AI interviews'],
    ['SUBJECT', true, 'MCQ, coding, AI interviews'],
    ['SUBJECT', false, 'MCQ, coding'],
  ] as const)('%s with interview topic %s names %s', (kind, interview, kindsText) => {
    expect(scoreExplanation(kind, interview)).toMatch(new RegExp(`^Your latest score on every test here \\(${kindsText} and the full test\\), added up`));
  });

  it.each([
    [null, 'Take a test to see your score.'],
    [64.5, 'Keep it Strong with a retake now and then.'],
    [64.4, '1 point to Strong'],
    [40, '25 points to Strong'],
  ])('beside %s: %s', (score, note) => {
    expect(scoreNote(score)).toBe(note);
  });
});
