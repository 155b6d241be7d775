// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { upNext, type UpNextInput } from '@/features/placement/upNext';

const retake = { placementId: 9001, ctaId: 501, topicId: 51 };
const base: UpNextInput = {
  score: 50,
  fullTest: false,
  exam: false,
  entry: { id: '1', name: 'Acme' },
  topic: { id: '51', name: 'Graphs' },
  sectionShares: [],
  triedTopics: [],
  otherTests: [],
  nextTest: null,
  retake,
};
const retakeLine = ['Retake test', 'Only your latest score counts.'];
const backToTopic = ['Back to Graphs', 'All the sets in this topic.'];

describe('Up next', () => {
  it.each<[string, Partial<UpNextInput>, string[][]]>([
    ['(a) a full test points at the weakest section that is a tried topic', {
      fullTest: true,
      sectionShares: [{ title: 'Arrays', share: 70 }, { title: 'graphs', share: 20 }, { title: 'Untried', share: 5 }],
      triedTopics: [{ id: '51', name: 'Graphs', mastery: 40 }, { id: '52', name: 'Arrays', mastery: 80 }],
    }, [['Work on Graphs', '20% in the full test, your weakest topic here.'], retakeLine, ['Back to Acme', 'Your exam, its topics and mastery.']]],
    ['(a) a full test without a matching topic; its link equals the way back, kept once', {
      fullTest: true, sectionShares: [{ title: 'Verbal', share: 10 }],
    }, [['Work on your weakest topics', 'Your weak topics are listed on the exam page.'], retakeLine]],
    ['(b) below 65 another set of the topic', {
      score: 64.9, otherTests: [{ name: 'Graphs set 2', target: { placementId: 9002, ctaId: 503 } }],
    }, [['Try Graphs set 2', 'Another set on Graphs, after the review below.'], retakeLine, backToTopic]],
    ['(c) from 65 the next test with its size', {
      score: 65, nextTest: { name: 'Graphs set 3', questions: 10, minutes: 15, target: { placementId: 9003, ctaId: 504 } },
    }, [['Next: Graphs set 3', '10 questions · 15 min'], retakeLine, backToTopic]],
    ['(c) the next test without its size', {
      score: 80, nextTest: { name: 'Graphs set 3', questions: null, minutes: 15, target: { placementId: 9003, ctaId: 504 } },
    }, [['Next: Graphs set 3', 'The next set in this topic.'], retakeLine, backToTopic]],
    ['(d) else the first other tried topic below 65', {
      score: 90, triedTopics: [{ id: '51', name: 'Graphs', mastery: 20 }, { id: '52', name: 'Arrays', mastery: 80 }, { id: '53', name: 'Heaps', mastery: 64.4 }],
    }, [['Work on Heaps', '64% · your next topic to lift to Strong.'], retakeLine, backToTopic]],
    ['(e) nothing found for a company', { score: 30 }, [['Up next in Acme', 'The next round and topic to work on.'], retakeLine, backToTopic]],
    ['(e) nothing found for an exam; its way back is the exam and duplicates the step', { score: 30, exam: true }, [
      ['Up next in Acme', 'Your next topic, or the full test once you are ready.'], retakeLine,
    ]],
    ['without an entry or topic: back to the preparation tests', { entry: null, topic: null }, [retakeLine, ['Back to preparation tests', 'Companies, roles and exams.']]],
  ])('%s', (_n, change, want) => {
    const got = upNext({ ...base, ...change });
    expect(got.map((s) => [s.title, s.note])).toEqual(want);
    expect(got.length).toBeLessThanOrEqual(3);
    expect(new Set(got.map((s) => s.href)).size).toBe(got.length);
  });

  it('links lead to the runner, the topic and the entry', () => {
    const got = upNext({ ...base, otherTests: [{ name: 'Set 2', target: { placementId: 9002, ctaId: 503, topicId: 51 } }] });
    expect(got.map((s) => s.href)).toEqual([
      '/placement_preparation?placementId=9002&cta_id=503&topic_id=51',
      '/placement_preparation?placementId=9001&cta_id=501&topic_id=51',
      '/app/placement_preparation/details?id=1&topic=51',
    ]);
  });
});
