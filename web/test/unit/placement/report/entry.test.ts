// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { countsLine, entryCards, readEntryReport, readRanking, weakAreas } from '@/features/placement/report/entry/entry';

type Link = [id: number, prev: number | null, next: number | null];

const round = ([id, prev, next]: Link, extra: Record<string, unknown> = {}) => ({
  cr_id: id, cr_name: `R${id}`, cr_round_type: 'MCQ', cr_prev_round_id: prev, cr_next_round_id: next, ...extra,
});
const topic = ([id, prev, next]: Link, scores: (number | null)[] = [], extra: Record<string, unknown> = {}) => ({
  crt_id: id, crt_topic_name: `T${id}`, crt_prev_topic_id: prev, crt_next_topic_id: next,
  Attachments: scores.map((p, i) => ({ cta_id: id * 100 + i, cta_attachment_id: id * 1000 + i, title: `Set ${i + 1}`, ...(p === null ? {} : { Attempt: { ctaa_percentage: p } }) })),
  ...extra,
});
const reply = (rounds: unknown[]) => ({ data: { com_id: 7, com_name: 'Acme', com_module_type: 'COMPANY', Rounds: rounds } });

describe('link ordering', () => {
  const cases: [string, Link[], number[]][] = [
    ['a normal chain, listed out of order', [[3, 2, null], [1, null, 2], [2, 1, 3]], [1, 2, 3]],
    ['a cycle without a head keeps server order', [[2, 1, 3], [3, 2, 1], [1, 3, 2]], [2, 3, 1]],
    ['a cycle behind the head stops when it comes back', [[3, 2, 2], [1, null, 2], [2, 1, 3]], [1, 2, 3]],
    ['a missing head: the first whose previous is gone leads', [[3, 2, null], [2, 9, 3], [4, 3, null]], [2, 3, 4]],
    ['two heads: the first chain, then the rest in server order', [[5, null, 6], [6, 5, null], [1, null, 2], [2, 1, null]], [5, 6, 1, 2]],
    ['a dangling next ends the chain', [[1, null, 9], [3, 2, null], [2, 1, 3]], [1, 3, 2]],
  ];

  it.each(cases)('rounds: %s', (_, links, want) => {
    const r = readEntryReport(reply(links.map((l) => round(l))));
    expect(r?.rounds.map((x) => x.id)).toEqual(want.map(String));
  });

  it.each(cases)('topics of a round and of a sub-category: %s', (_, links, want) => {
    const r = readEntryReport(reply([round([1, null, null], { Topics: links.map((l) => topic(l)), SubCats: [{ crsc_id: 4, crsc_sub_category_name: 'Aptitude', Topics: links.map((l) => topic(l)) }] })]));
    expect(r?.rounds[0].topics.map((t) => t.id)).toEqual(want.map(String));
    expect(r?.rounds[0].subCategories[0].topics.map((t) => t.id)).toEqual(want.map(String));
  });

  it('rows without ids are still shown once, and an empty reply has no report', () => {
    const r = readEntryReport(reply([{ cr_name: 'Loose', Topics: [{ crt_topic_name: 'A' }, { crt_topic_name: 'B' }] }]));
    expect(r?.rounds.map((x) => x.name)).toEqual(['Loose']);
    expect(r?.rounds[0].topics.map((t) => t.name)).toEqual(['A', 'B']);
    expect(readEntryReport({ data: null })).toBeNull();
  });
});

describe('header and cards', () => {
  const report = readEntryReport(reply([
    round([1, null, 2], { Topics: [topic([11, null, null], [80, null])] }),
    round([2, 1, null], { SubCats: [{ crsc_id: 5, crsc_sub_category_name: 'Quant', Topics: [topic([21, null, 22], [41.5]), topic([22, 21, null], [null, null])] }] }),
  ]))!;

  it('counts rounds and topics, sub-categories included', () => {
    expect(countsLine(report)).toBe('2 Rounds •  3 Topics');
  });

  it.each([
    ['campus figures given', { data: { average: 61.6, rank: 3 } }, ['2 / 5', '61%', '62%', '3']],
    ['rank 0 and no average', { data: { average: null, rank: 0 } }, ['2 / 5', '61%', '-', '-']],
    ['an empty ranking reply', {}, ['2 / 5', '61%', '-', '-']],
  ])('%s', (_, body, want) => {
    expect(entryCards(report, readRanking(body)).map((c) => [c.label, c.value])).toEqual(
      ['Tests Completed', 'Your Score', 'Campus Avg Score', 'Campus Rank'].map((l, i) => [l, want[i]]),
    );
  });

  it('nothing taken reads "-" for the score', () => {
    const untaken = readEntryReport(reply([round([1, null, null], { Topics: [topic([1, null, null], [null])] })]))!;
    expect(entryCards(untaken, null).map((c) => c.value)).toEqual(['0 / 1', '-', '-', '-']);
  });
});

describe('areas needing improvement', () => {
  it.each([
    [44.4, true],
    [44.5, false],
    [45, false],
    [0, true],
  ])('a topic averaging %s is weak: %s', (p, weak) => {
    const r = readEntryReport(reply([round([1, null, null], { Topics: [topic([1, null, null], [p])] })]))!;
    expect(weakAreas(r).length).toBe(weak ? 1 : 0);
  });

  it('averages taken tests only, names by round and sub-category, lowest first, at most 6', () => {
    const topics = [50, 10, 30, 20, 44, 5, 40, 35].map((p, i) => topic([i + 1, i || null, i < 7 ? i + 2 : null], [p, null]));
    const r = readEntryReport(reply([
      round([1, null, 2], { cr_name: 'Aptitude', Topics: topics }),
      round([2, 1, null], { cr_name: 'Technical', SubCats: [{ crsc_id: 9, crsc_sub_category_name: 'DSA', Topics: [topic([20, null, null], [2, 60], { crt_topic_name: 'Graphs' })] }] }),
      round([3, 2, null], { cr_name: 'Untaken', Topics: [topic([30, null, null], [null])] }),
    ]))!;
    const weak = weakAreas(r);
    expect(weak.map((w) => [w.name, w.percentage, `${w.attempted}/${w.tests}`])).toEqual([
      ['Aptitude- T6', 5, '1/2'],
      ['Aptitude- T2', 10, '1/2'],
      ['Aptitude- T4', 20, '1/2'],
      ['Aptitude- T3', 30, '1/2'],
      ['Technical (DSA)- Graphs', 31, '2/2'],
      ['Aptitude- T8', 35, '1/2'],
    ]);
  });
});
