import { afterEach, describe, expect, it, vi } from 'vitest';
import { attendanceTone, lectureMark, visibleLectures } from '@/features/lectures/attendance';
import type { Lecture } from '@/features/lectures/calendar';
import { leaveErrors, leaveStarted, noonIso } from '@/features/records/leave';
import { makePdf } from '@/lib/pdf/fonts';
import { servedFonts, readBack } from '../pdf/readBack';
import { drawInvoice, figureColumns, invoiceRow, invoiceTotals, normalisePurchase, type Purchase } from '@/features/records/purchases';
import {
  cutUrl, freeReport, languageCode, maxPolls, pollFailedText, premiumReport, runFreeCheck, severityOf, similarityPercent, timeoutText,
} from '@/features/research/plagiarism';

describe('attendance colours', () => {
  it.each([
    [75, 'green'],
    [74.9, 'yellow'],
    [65, 'yellow'],
    [64.9, 'red'],
  ])('%s %% is %s', (p, tone) => expect(attendanceTone(p)).toBe(tone));

  it.each([
    [[{ is_present: true }], 'present'],
    [[{ is_present: 0 }], 'absent'],
    [[], 'none'],
  ])('mark of %j', (attendence, mark) => expect(lectureMark({ attendence } as unknown as Lecture)).toBe(mark));

  it('hides lectures that start later than tomorrow', () => {
    const at = (start: string) => ({ id: start, start }) as Lecture;
    const shown = visibleLectures([at('2026-03-10T09:00:00'), at('2026-03-11T23:00:00'), at('2026-03-12T00:00:00')], new Date('2026-03-10T15:00:00'));
    expect(shown.map((l) => l.id)).toEqual(['2026-03-10T09:00:00', '2026-03-11T23:00:00']);
  });
});

describe('leave checks', () => {
  const today = new Date('2026-03-10T15:00:00');
  const ok = { reason: 'Family event', start: '2026-03-12', end: '2026-03-13' };
  it.each([
    [{ ...ok, reason: '' }, { reason: 'Please enter leave reason' }],
    [{ ...ok, reason: 'ab' }, { reason: 'Please enter a valid leave reason' }],
    [{ ...ok, reason: 'x'.repeat(256) }, { reason: 'Please enter a valid leave reason' }],
    [{ ...ok, reason: 'x'.repeat(255) }, {}],
    [{ ...ok, start: '' }, { start: 'Please enter leave date' }],
    [{ ...ok, start: '2026-03-09' }, { start: 'Please select today or a future date' }],
    [{ ...ok, start: '2026-03-10', end: '2026-03-10' }, {}],
    [{ ...ok, end: '' }, { end: 'Please enter leave end date' }],
    [{ ...ok, end: '2026-03-09' }, { start: undefined, end: 'Please select today or a future date' }],
    [{ ...ok, end: '2026-03-11' }, { end: 'Leave end date cannot be before start date' }],
    [{ reason: '', start: '', end: '' }, { reason: 'Please enter leave reason', start: 'Please enter leave date', end: 'Please enter leave end date' }],
  ])('%j', (form, errors) => {
    expect(JSON.parse(JSON.stringify(leaveErrors(form, today)))).toEqual(JSON.parse(JSON.stringify(errors)));
  });

  it('sends each day as local noon, an ISO time that reads as the same day', () => {
    const sent = noonIso('2026-03-12');
    expect(sent).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    const back = new Date(sent);
    expect([back.getFullYear(), back.getMonth() + 1, back.getDate(), back.getHours()]).toEqual([2026, 3, 12, 12]);
  });

  it('a leave that has started cannot be deleted', () => {
    const now = new Date('2026-03-10T10:00:00');
    expect(leaveStarted({ leave_start_date: '2026-03-10T09:00:00' } as never, now)).toBe(true);
    expect(leaveStarted({ leave_start_date: '2026-03-11T12:00:00' } as never, now)).toBe(false);
  });
});

describe('invoice totals', () => {
  const p = (original: number, discount: number, credits: number) =>
    normalisePurchase({ id: 1, original_price: { Int64: original, Valid: true }, discount: { Int64: discount, Valid: true }, credits_used: credits, paid: { Bool: true, Valid: true } }) as Purchase;

  it.each([
    [[p(1000, 100, 0), p(2000, 0, 0)], { subtotal: 3000, discount: 100, credits: 0, grandTotal: 2900 }],
    [[p(1000, 100, 50), p(2000, 0, 200)], { subtotal: 3000, discount: 100, credits: 250, grandTotal: 2650 }],
    [[], { subtotal: 0, discount: 0, credits: 0, grandTotal: 0 }],
  ])('%#', (purchases, totals) => {
    expect(invoiceTotals(purchases)).toEqual(totals);
    // the grand total agrees with the final prices in the table
    expect(purchases.reduce((t, x) => t + Number(invoiceRow(x)[5].slice(1)), 0)).toBe(totals.grandTotal);
  });

  it('keeps every figure of the table on one line beside a long course name', async () => {
    const { autoTable } = await import('jspdf-autotable');
    const long = normalisePurchase({
      id: 123456789,
      classes_names: 'Full Stack Web Development with React, Node and Databases, Cloud Deployment and Interview Preparation',
      subject_names: 'Semester 1, Semester 2, Semester 3, Semester 4',
      original_price: { Int64: 1500000, Valid: true },
      discount: { Int64: 250000, Valid: true },
      credits_used: 12345,
      paid: { Bool: true, Valid: true },
      date: { Time: '2026-09-30T00:00:00Z', Valid: true },
      expiry_date: { Time: '2027-12-31T00:00:00Z', Valid: true },
      payment_id: { String: 'pay_P8u6S0lKcF6tHZ', Valid: true },
    }) as Purchase;
    let body: { cells: Record<number, { text: string[] }> }[] = [];
    const pdf = await makePdf({ unit: 'pt', format: 'a4' }, (doc) => {
      drawInvoice(doc, (o) => autoTable(doc, o), [long, long], { studentId: '7', studentName: 'Lena', contactEmail: 'a@b.test', contactPhone: '1', today: new Date(2026, 0, 5) });
      body = (doc as unknown as { lastAutoTable: { body: typeof body } }).lastAutoTable.body;
    }, servedFonts);
    for (const row of body) {
      for (const i of figureColumns) expect(row.cells[i].text, `column ${i}`).toHaveLength(1);
      // the long name takes the lines instead
      expect(row.cells[1].text.length).toBeGreaterThan(1);
    }
    expect(body[0].cells[5].text).toEqual(['₹1237655']);
    // the rupee sign is written, as on screen
    expect(await readBack(pdf)).toContain('Grand Total: ₹2475310');
  });

  it('reads the wrapped values', () => {
    const x = normalisePurchase({ id: 7, paid: { Bool: false, Valid: true }, status: 1, payment_id: { String: '', Valid: false }, expiry_date: { Time: '2026-06-01T00:00:00Z', Valid: true } })!;
    expect([x.paid, x.cancelled, x.payment_id, x.expiry_date]).toEqual([false, true, '', '2026-06-01T00:00:00Z']);
  });
});

describe('plagiarism reports', () => {
  it.each([
    ['eng', 'en'], ['cmn', 'zh'], ['tha', 'th'], ['und', 'en'], ['swe', 'en'], ['', 'en'],
  ])('language %s → %s', (detected, code) => expect(languageCode(detected)).toBe(code));

  it('detects the language of real text', async () => {
    const { detectLanguage } = await import('@/features/research/plagiarism');
    expect(await detectLanguage('The quick brown fox jumps over the lazy dog while the children watch from the garden and laugh.')).toBe('en');
    expect(await detectLanguage('12345')).toBe('en');
  });

  it.each([
    [35, 'low'], [36, 'medium'], [65, 'medium'], [66, 'high'],
  ])('premium score %s is %s', (score, severity) => expect(severityOf(score)).toBe(severity));

  it.each([
    [0.42, 42], [1, 100], [42, 42], [0, 0],
  ])('similarity %s → %s %%', (v, pct) => expect(similarityPercent(v)).toBeCloseTo(pct));

  it.each([
    ['x'.repeat(62), 'x'.repeat(62)],
    ['x'.repeat(63), `${'x'.repeat(60)}…`],
  ])('url of %#', (url, shown) => expect(cutUrl(url)).toBe(shown));

  it('free report: rounded score, server severity or low, matches by similarity, links only for http(s)', () => {
    const r = freeReport({ similarity_score: 41.6, matches: [{ url: 'javascript:alert(1)', similarity: 0.1 }, { url: 'https://a.example/x', similarity: 0.42 }] }, 'one two three');
    expect([r.score, r.severity, r.words]).toEqual([42, 'low', 3]);
    expect(r.sources.map((s) => [s.url, Math.round(s.similarity)])).toEqual([['https://a.example/x', 42], [null, 10]]);
    expect(freeReport({ severity: 'HIGH' }, '').severity).toBe('high');
    expect(premiumReport({ score: 66 }, '').severity).toBe('high');
  });
});

describe('free check polling', () => {
  afterEach(() => vi.useRealTimers());
  const text = 'x'.repeat(60);
  const deps = (status: () => Promise<{ status?: unknown; message?: unknown; result?: unknown }>) => ({
    language: async () => 'en',
    start: async () => 'op-1',
    status: vi.fn(status),
  });

  it('gives up after 60 polls, one at a time, every 2 s', async () => {
    vi.useFakeTimers();
    let inFlight = 0;
    let most = 0;
    const d = deps(async () => {
      inFlight += 1;
      most = Math.max(most, inFlight);
      await Promise.resolve();
      inFlight -= 1;
      return { status: 'processing' };
    });
    const done = runFreeCheck(text, d);
    await vi.advanceTimersByTimeAsync(2_000 * 70);
    expect(await done).toEqual({ ok: false, message: timeoutText });
    expect(d.status).toHaveBeenCalledTimes(maxPolls);
    expect(most).toBe(1);
  });

  it('polls that all failed read as such', async () => {
    vi.useFakeTimers();
    const done = runFreeCheck(text, deps(async () => Promise.reject(new Error('down'))));
    await vi.advanceTimersByTimeAsync(2_000 * 70);
    expect(await done).toEqual({ ok: false, message: pollFailedText });
  });

  it.each([
    [{ status: 'failed', message: 'Quota used up' }, { ok: false, message: 'Quota used up' }],
    [{ status: 'failed' }, { ok: false, message: 'Plagiarism check failed' }],
  ])('a failed check never gives a report: %j', async (reply, outcome) => {
    expect(await runFreeCheck(text, deps(async () => reply))).toEqual(outcome);
  });

  it('a success after processing gives the report', async () => {
    vi.useFakeTimers();
    const replies = [{ status: 'processing' }, { status: 'processing' }, { status: 'success', result: { similarity_score: 12.4, matches: [] } }];
    const d = deps(async () => replies.shift()!);
    const done = runFreeCheck(text, d);
    await vi.advanceTimersByTimeAsync(4_000);
    const outcome = await done;
    expect(outcome.ok && outcome.report.score).toBe(12);
    expect(d.status).toHaveBeenCalledTimes(3);
  });
});
