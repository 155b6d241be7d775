// Choosing the tip of the day and remembering it under "pp_tips:{user}"; "pp_tip_seen" marks it opened.
import type { Kind } from '../catalogue';
import type { PartName } from '../readiness';
import { dayNumber, generalTipOfDay, generalTips, generalTipId, interleavedTips, tipStoreKey, tipStoreVersion, storedTipText, type TipStore } from '../tips';
import { readJson, writeJson, type KeyValueStore } from './store';

export interface TipTarget {
  kind: Kind;
  name: string;
  untried: boolean;
  /** The weakest tried topic when below 65. */
  weakest: string | null;
}

export interface TipInput {
  focus: PartName | null;
  weakestTopic: string | null;
  /** The learner's accuracy (0–100) from the rankings. */
  accuracy: number | null;
  /** In company, role, exam order. */
  targets: TipTarget[];
}

interface Candidate {
  id: string;
  text: string;
}

interface Group {
  days: number;
  tips: Candidate[];
}

const list = (prefix: string, texts: string[]): Candidate[] => texts.map((text, i) => ({ id: prefix.replace('{i}', String(i)), text }));

function targetTips(input: TipInput): Candidate[] {
  const out: Candidate[] = [];
  for (const t of input.targets) {
    const n = t.name;
    if (t.untried) {
      out.push(...list(`t-untried-{i}:${n}`, [
        `You haven't taken any ${n} tests yet. Take one set to see where you stand for ${n}.`,
        `Start ${n} with its practice set: no timer, every answer explained. Then take the test.`,
        `One ${n} test today puts it on your report, so your plan can aim at its weak spots.`,
      ]));
    }
    if (t.weakest) {
      const topic = t.weakest;
      out.push(...list(`t-weak-{i}:${n}:${topic}`, [
        `${topic} is your weakest ${n} topic. Practice one set without a timer, read every explanation, then retake its test.`,
        `Lift your ${n} readiness where it's lowest: practice ${topic}, then retake its test so the new score replaces the old one.`,
        `Open Review answers on your last ${topic} test and read why each wrong option was wrong before you practice it again.`,
        `${topic} is holding back your ${n} average. One focused practice set and a retake this week can move it up a band.`,
      ]));
    }
  }
  const aimed = input.targets.find((t) => t.kind === 'COMPANY' || t.kind === 'ROLE');
  if (aimed) {
    const n = aimed.name;
    const role = aimed.kind === 'ROLE';
    const aim = role ? `the ${n} role` : n;
    if (input.focus === 'resume') {
      out.push(...list(`t-resume-{i}:${n}`, [
        `Match your resume's skills and projects to what ${aim} looks for, and put the closest match first.`,
        `Write your resume summary with ${aim} in mind: two lines on why you fit.`,
        `Keep a version of your resume aimed at ${aim} in the Resume Builder and raise its score.`,
      ]));
    }
    if (input.focus === 'interview') {
      out.push(...list(`t-interview-{i}:${n}`, [
        `Prepare a one-minute answer to "${role ? `Why do you want to be a ${n}?` : `Why ${n}?`}" and say it aloud in your next mock interview.`,
        `Take an AI interview as if it were your ${role ? `${n} interview` : `${n} round`}, then read the feedback for your weakest answer.`,
        `Note three things you'd bring to ${aim} and work one into each answer of your next AI interview.`,
      ]));
    }
  }
  return out;
}

function practiceTips(input: TipInput): Candidate[] {
  if (input.focus !== 'practice') return [];
  const out: Candidate[] = [];
  const topic = input.weakestTopic;
  if (topic) {
    out.push(...list(`p-weak-{i}:${topic}`, [
      `${topic} is your weakest topic. Practice one set without a timer and review each answer before you retake its test.`,
      `Give ${topic} ten focused minutes today: one practice set, then read the explanations for the ones you missed.`,
      `Retake your ${topic} test after practicing it: only your latest score counts, so a better one replaces the old.`,
    ]));
  }
  if (input.accuracy !== null && input.accuracy < 60) {
    const r = Math.round(input.accuracy);
    out.push(...list('p-acc-{i}', [
      `About ${r}% of your answers are right. Slow down a little: re-check your working before you pick an option.`,
      `Your accuracy is about ${r}%. In your next test, answer fewer questions but check each one: right answers count, rushed ones don't.`,
      `With accuracy around ${r}%, try a few practice sets: reading why an option is right is the fastest way to stop repeat mistakes.`,
    ]));
  }
  return out;
}

const general = (part: PartName): Candidate[] => generalTips[part].map((text) => ({ id: generalTipId(text), text }));

export function tipGroups(input: TipInput): Group[] {
  return [
    { days: 62, tips: targetTips(input) },
    { days: 62, tips: practiceTips(input) },
    { days: 47, tips: input.focus ? general(input.focus) : [] },
    { days: 31, tips: interleavedTips() },
  ];
}

/** The JSON of the focus and the targets: a change of either chooses again the same day. */
export const tipKey = (input: TipInput) =>
  JSON.stringify({ focus: input.focus, targets: input.targets.map((t) => ({ name: t.name, untried: t.untried, weakest: t.weakest })) });

const historyDays = 124;

/** Among the longest unshown eligible tips of the first group that has any, the one at (day + user) mod count. */
export function pickTip(groups: Group[], history: Record<string, number>, day: number, userId: number): Candidate | null {
  const last = (c: Candidate) => (typeof history[c.id] === 'number' ? history[c.id] : -Infinity);
  const at = <T,>(xs: T[]) => xs[(((day + userId) % xs.length) + xs.length) % xs.length];
  const oldest = (xs: Candidate[]) => {
    const min = Math.min(...xs.map(last));
    return xs.filter((c) => last(c) === min);
  };
  for (const g of groups) {
    const eligible = g.tips.filter((c) => day - last(c) >= g.days);
    if (eligible.length) return at(oldest(eligible));
  }
  const all = groups[groups.length - 1]?.tips ?? [];
  return all.length ? at(oldest(all)) : null;
}

export interface TipOfDay {
  text: string;
  /** False when it could not be kept: the general tip of the day stands in. */
  stored: boolean;
}

/** Today's tip: the stored one for the same day and key, else a new choice that is stored. */
export function tipOfDay(input: TipInput, userId: number, now: Date, store: KeyValueStore | null): TipOfDay | null {
  const day = dayNumber(now);
  const key = tipKey(input);
  const raw = readJson(store, tipStoreKey(userId));
  const saved: TipStore | null = raw && typeof raw === 'object' ? (raw as TipStore) : null;
  const same = storedTipText(saved, day, key);
  if (same) return { text: same, stored: true };
  const versionOnly = saved?.today?.day === day && saved?.today?.key === key && saved?.today?.v !== tipStoreVersion;
  const history: Record<string, number> = {};
  const old = saved?.history && typeof saved.history === 'object' ? saved.history : {};
  for (const [id, d] of Object.entries(old)) {
    if (typeof d !== 'number' || day - d >= historyDays) continue;
    if (versionOnly && d === day) continue;
    history[id] = d;
  }
  const tip = pickTip(tipGroups(input), history, day, userId);
  if (!tip) return null;
  history[tip.id] = day;
  const ok = writeJson(store, tipStoreKey(userId), { history, today: { day, key, text: tip.text, v: tipStoreVersion } });
  if (ok) return { text: tip.text, stored: true };
  const fallback = generalTipOfDay(day);
  return fallback ? { text: fallback.text, stored: false } : null;
}

export const tipSeenKey = 'pp_tip_seen';

export const tipIsNew = (text: string, store: KeyValueStore | null) => readJson(store, tipSeenKey) !== text;
export const markTipSeen = (text: string, store: KeyValueStore | null) => writeJson(store, tipSeenKey, text);
