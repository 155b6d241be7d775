// What the entry page suggests next ("Up next") and how it explains the entry score.
import { bandOf, pointsToStrong } from './bands';
import { type Kind } from './catalogue';
import { counted } from '@/lib/counted';

export interface AdviceTopic {
  id: string;
  name: string;
  /** Average of the latest scores of its taken tests; null before the first. */
  mastery: number | null;
  tests: number;
  interview: boolean;
  /** Whether its first test has been taken, and that test's time limit. */
  firstTaken: boolean;
  firstMinutes: number | null;
  /** Tests of it taken so far. */
  taken: number;
}

export interface AdviceInput {
  /** A test of this entry that is still running. */
  unfinished?: { topic: string; minutesLeft: number | null } | null;
  /** In the entry's order. */
  topics: AdviceTopic[];
  fullTest: { count: number; taken: boolean };
}

export interface Advice {
  rule: 1 | 2 | 3 | 4 | 5 | 6;
  heading: string;
  title: string;
  note: string;
  button: string;
  topicId?: string;
}

/** "Start test"/"Retake test" with " · {m} min" when the first test has a time, else "Open topic". */
export function topicButton(t: Pick<AdviceTopic, 'firstTaken' | 'firstMinutes'>): string {
  if (t.firstMinutes === null) return 'Open topic';
  return `${t.firstTaken ? 'Retake test' : 'Start test'} · ${t.firstMinutes} min`;
}

/** The first matching rule, or null (rule 7: nothing to say). */
export function entryAdvice(input: AdviceInput): Advice | null {
  if (input.unfinished) {
    const m = input.unfinished.minutesLeft;
    return {
      rule: 1,
      heading: 'Unfinished test',
      title: `Finish ${input.unfinished.topic}`,
      note: m !== null ? `${m} min left. The timer keeps running.` : 'Your answers are saved.',
      button: 'Resume test',
    };
  }
  const plain = input.topics.filter((t) => !t.interview);
  // by mastery, ties (and the unscored, last) in entry order
  const ranked = plain
    .map((t, i) => ({ t, i }))
    .sort((a, b) => (a.t.mastery ?? Infinity) - (b.t.mastery ?? Infinity) || a.i - b.i)
    .map((x) => x.t);
  const scored = ranked.filter((t) => t.mastery !== null);

  const weak = scored.find((t) => Math.round(t.mastery as number) < 45);
  if (weak) {
    const p = Math.round(weak.mastery as number);
    return {
      rule: 2,
      heading: 'Up next',
      title: `Lift ${weak.name}`,
      note: `${p}%, your weakest topic here. Go through the review of your last attempt, then retake its test.`,
      button: topicButton(weak),
      topicId: weak.id,
    };
  }
  const fresh = plain.find((t) => t.tests > 0 && t.mastery === null);
  if (fresh) {
    return {
      rule: 3,
      heading: scored.length ? 'Up next' : 'Start here',
      title: `Start with ${fresh.name}`,
      note: `${counted(fresh.tests, 'test')}. Take as many attempts as you like; your latest score counts.`,
      button: topicButton(fresh),
      topicId: fresh.id,
    };
  }
  const interview = input.topics.find((t) => t.interview && t.tests > 0 && t.taken === 0);
  if (interview && scored.length) {
    const allStrong = scored.every((t) => bandOf(t.mastery as number) === 'strong');
    return {
      rule: 4,
      heading: 'Up next',
      title: 'Try the mock interview',
      note: allStrong
        ? 'Every topic is Strong. Practice saying your answers out loud before the real round.'
        : 'Every topic you have tried is Okay or better. Say your answers out loud before the real round.',
      button: 'Open mock interview',
      topicId: interview.id,
    };
  }
  const okay = scored.find((t) => bandOf(t.mastery as number) !== 'strong');
  if (okay) {
    const m = okay.mastery as number;
    return {
      rule: 5,
      heading: 'Up next',
      title: `Lift ${okay.name} to Strong`,
      note: `${Math.round(m)}% now, ${counted(pointsToStrong(m), 'point')} to go.`,
      button: topicButton(okay),
      topicId: okay.id,
    };
  }
  if (input.fullTest.count > 0) {
    const again = input.fullTest.taken;
    return {
      rule: 6,
      heading: 'Up next',
      title: again ? 'Retake the full test' : 'Take the full test',
      note: 'Every topic is Strong. The full test shows how it holds up under time.',
      button: again ? 'Retake full test' : 'Take full test',
    };
  }
  return null;
}

/** "How is this score worked out?" */
export function scoreExplanation(kind: Kind, hasInterviewTopic: boolean): string {
  const kindsText = kind !== 'SUBJECT' || hasInterviewTopic ? 'MCQ, coding, AI interviews' : 'MCQ, coding';
  return (
    `Your latest score on every test here (${kindsText} and the full test), added up and divided by all of them. ` +
    "A test you haven't taken counts as 0, so the score grows as you cover more. Retaking a test replaces your old score. " +
    '65+ is Strong, 45–64 Okay, below 45 Needs work.'
  );
}

/** The line beside the entry score. */
export function scoreNote(score: number | null): string {
  if (score === null) return 'Take a test to see your score.';
  const n = pointsToStrong(score);
  return n === 0 ? 'Keep it Strong with a retake now and then.' : `${counted(n, 'point')} to Strong`;
}
