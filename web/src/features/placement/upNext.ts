// "Up next" under a test result: one step chosen from the result and the entry, then the retake
// and the way back; at most three, an address offered twice kept once.
import { detailsHref, runnerHref, type RunnerTarget } from './links';

export interface Suggestion {
  title: string;
  note: string;
  href: string;
}

export interface UpNextTopic {
  id: string;
  name: string;
  mastery: number;
}

export interface UpNextInput {
  score: number;
  fullTest: boolean;
  /** The entry is an exam. */
  exam: boolean;
  entry: { id: string; name: string } | null;
  topic: { id: string; name: string } | null;
  /** The share of marks (0–100) per section title of this attempt. */
  sectionShares: { title: string; share: number }[];
  /** The entry's tried topics. */
  triedTopics: UpNextTopic[];
  /** Other non-interview tests of the same topic. */
  otherTests: { name: string; target: RunnerTarget }[];
  /** The next test of the topic from the server. */
  nextTest: { name: string; questions: number | null; minutes: number | null; target: RunnerTarget } | null;
  /** This test, to take again. */
  retake: RunnerTarget;
}

const topicHref = (entryId: string, topicId: string) => detailsHref(entryId, { topic: topicId });
const same = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

function step(i: UpNextInput): Suggestion | null {
  const entryId = i.entry?.id ?? '';
  if (i.fullTest) {
    const matching = i.sectionShares
      .map((s) => ({ s, t: i.triedTopics.find((t) => same(t.name, s.title)) }))
      .filter((x): x is { s: UpNextInput['sectionShares'][number]; t: UpNextTopic } => Boolean(x.t))
      .sort((a, b) => a.s.share - b.s.share);
    if (matching.length) {
      const { s, t } = matching[0];
      return { title: `Work on ${t.name}`, note: `${Math.round(s.share)}% in the full test, your weakest topic here.`, href: topicHref(entryId, t.id) };
    }
    return { title: 'Work on your weakest topics', note: 'Your weak topics are listed on the exam page.', href: detailsHref(entryId) };
  }
  if (i.score < 65) {
    const other = i.otherTests[0];
    if (other) return { title: `Try ${other.name}`, note: `Another set on ${i.topic?.name ?? ''}, after the review below.`, href: runnerHref(other.target) };
  } else if (i.nextTest) {
    const n = i.nextTest;
    const note = n.questions !== null && n.minutes !== null ? `${n.questions} questions · ${n.minutes} min` : 'The next set in this topic.';
    return { title: `Next: ${n.name}`, note, href: runnerHref(n.target) };
  }
  const low = i.triedTopics.find((t) => t.id !== i.topic?.id && Math.round(t.mastery) < 65);
  if (low) return { title: `Work on ${low.name}`, note: `${Math.round(low.mastery)}% · your next topic to lift to Strong.`, href: topicHref(entryId, low.id) };
  return null;
}

export function upNext(i: UpNextInput): Suggestion[] {
  const list: Suggestion[] = [];
  const found = step(i);
  if (found) list.push(found);
  else if (i.entry) {
    list.push({
      title: `Up next in ${i.entry.name}`,
      note: i.exam ? 'Your next topic, or the full test once you are ready.' : 'The next round and topic to work on.',
      href: detailsHref(i.entry.id),
    });
  }
  list.push({ title: 'Retake test', note: 'Only your latest score counts.', href: runnerHref(i.retake) });
  if (i.entry && (i.fullTest || i.exam)) list.push({ title: `Back to ${i.entry.name}`, note: 'Your exam, its topics and mastery.', href: detailsHref(i.entry.id) });
  else if (i.entry && i.topic) list.push({ title: `Back to ${i.topic.name}`, note: 'All the sets in this topic.', href: topicHref(i.entry.id, i.topic.id) });
  else list.push({ title: 'Back to preparation tests', note: 'Companies, roles and exams.', href: '/app/placement_preparation' });
  const seen = new Set<string>();
  return list.filter((s) => !seen.has(s.href) && Boolean(seen.add(s.href))).slice(0, 3);
}
