// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  filterCards, gaugeLine, learningCards, newResultsText, noMatchText, readAttemptMemory, runningLine, runningState, unavailableText,
} from '@/features/placement/overview/figures';
import type { ActiveAttempt } from '@/features/placement/attempts/attempts';

const none: ActiveAttempt = { attempt: null, answers: {}, ended: null, serverNow: null };
const memory = readAttemptMemory({ v: 1, placement_id: 77, attachmentPrefix: '900', topic_name: 'Arrays', company_name: 'Acme' })!;

describe('overview figures', () => {
  it.each<[string, ActiveAttempt, string, string]>([
    ['running, 61 s left', { ...none, attempt: { id: '900', deadline: null, serverNow: null, remaining: 61, resumed: false } }, 'running', 'Arrays · 2 min left'],
    ['running, 5 s left shows at least 1', { ...none, attempt: { id: '900', deadline: null, serverNow: null, remaining: 5, resumed: false } }, 'running', 'Arrays · 1 min left'],
    ['from the deadline and the server clock', { ...none, attempt: { id: '900', deadline: 1_700_000_600_000, serverNow: 1_700_000_000_000, remaining: null, resumed: false } }, 'running', 'Arrays · 10 min left'],
    ['ended while away', { ...none, ended: { id: '900' } }, 'ended', 'Time ran out on Arrays'],
    ['another attempt runs', { ...none, attempt: { id: '901', deadline: null, serverNow: null, remaining: 60, resumed: false } }, 'gone', ''],
    ['the server knows neither', none, 'gone', ''],
  ])('running test: %s', (_, active, kind, line) => {
    const s = runningState(memory, active, 0);
    expect([s.kind, runningLine(s)]).toEqual([kind, line]);
  });

  it.each([
    [{ v: 2, placement_id: 1, attachmentPrefix: 'a' }],
    [{ v: 1, placement_id: 1 }],
    ['nonsense'],
    [null],
  ])('an unreadable memory counts as none: %j', (v) => {
    expect(readAttemptMemory(v)).toBeNull();
  });

  it.each([
    [0, null],
    [1, '1 new'],
    [9, '9 new'],
    [10, '9+'],
  ])('%i new results → %s', (n, shown) => {
    expect(newResultsText(n)).toBe(shown);
  });

  it.each<[number, 'strong' | 'okay' | 'weak' | null, string, string]>([
    [2, null, 'Lena', 'Good start, Lena.'],
    [3, 'strong', 'Lena', 'In good shape, Lena.'],
    [3, 'okay', '', 'Nice progress.'],
    [3, 'weak', 'Lena', "Let's build this up, Lena."],
  ])('gauge line with %i parts, band %s', (started, band, name, line) => {
    expect(gaugeLine(started, band, name)).toBe(line);
  });

  it('pinned targets come first in target order; search and kind filter, with their no-match texts', () => {
    const rows = [
      { com_id: 1, com_name: 'Acme', com_module_type: 'COMPANY', com_type_name: 'Product' },
      { com_id: 2, com_name: 'Data analyst', com_module_type: 'ROLE' },
      { com_id: 3, com_name: 'Gate CS', com_module_type: 'SUBJECT' },
      { com_id: 1, com_name: 'Acme again' },
    ];
    const cards = learningCards(rows, true, new Map(), ['3', '2'], 301, 11);
    expect(cards.map((c) => c.id)).toEqual(['3', '2', '1']);
    expect(cards[0].href).toBe('/placement_preparation/report?com_id=3&user_id=301&c_id=11');
    expect(filterCards(cards, 'product', null).map((c) => c.id)).toEqual(['1']);
    expect(filterCards(cards, 'role', null).map((c) => c.id)).toEqual(['2']);
    expect(filterCards(cards, 'acme', 'ROLE')).toEqual([]);
    expect(noMatchText('acme', 'ROLE')).toBe('Nothing here matches "acme" in role.');
    expect(noMatchText('xyz', null)).toBe('Nothing here matches "xyz".');
    expect(noMatchText('', 'SUBJECT')).toBe('No exam here yet.');
  });

  it.each<[('COMPANY' | 'ROLE' | 'SUBJECT')[], string | null]>([
    [[], null],
    [['ROLE'], 'Your target role isn’t available anymore. Choose another one.'],
    [['COMPANY', 'ROLE', 'SUBJECT'], 'Your target company, role and exam aren’t available anymore. Choose others.'],
  ])('unavailable targets %j', (gone, shown) => {
    expect(unavailableText(gone)).toBe(shown);
  });
});
