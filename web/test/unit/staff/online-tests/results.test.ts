import { describe, expect, it } from 'vitest';
import {
  exportRows, exportStatus, fileTitle, grantReport, holdsExtraAttempt, mayDeclareResults, passWord, pdfStatus, readAttemptRow,
  readExtraAttempts, removalReport, type AttemptRow,
} from '@/features/staff/online-tests/results/results';
import { readTestSummary } from '@/features/staff/online-tests/records';

const row = (r: Record<string, unknown>): AttemptRow => {
  const out = readAttemptRow({ user_id: 5, first_name: 'Asha', last_name: 'Rao', email: 'asha@example.test', ...r });
  if (!out) throw new Error('no row');
  return out;
};

describe('the export rows', () => {
  const test = { totalMarks: 20 };
  const cases: [string, Record<string, unknown>, string, string, string][] = [
    ['no attempt', {}, 'Not Attempted', '-', '20.00'],
    ['completed and evaluated', { ta_id: 9, ta_is_completed: 1, ta_is_evaluated: 1, ta_obtained_marks: 7.5, ta_total_marks: 10 }, 'Completed', '7.50', '10.00'],
    ['completed, not evaluated', { ta_id: 9, ta_is_completed: 1, ta_is_evaluated: 0, ta_obtained_marks: 3 }, 'Submitted — grading', '-', '20.00'],
    ['not submitted', { ta_id: 9, ta_is_completed: 0, ta_obtained_marks: 3, ta_total_marks: 12 }, 'Not submitted', '-', '12.00'],
    ['a re-attempt in progress', { ta_id: 10, old_attempt_id: 9, attempt_ids: [9, 10], ta_is_completed: 0 }, 'Pending', '-', '20.00'],
    ['a re-attempt done', { ta_id: 10, old_attempt_id: 9, attempt_ids: [9, 10], ta_is_completed: 1, ta_obtained_marks: 11, ta_total_marks: 20 }, 'Completed', '11.00', '20.00'],
  ];
  it.each(cases)('%s', (_name, raw, status, score, max) => {
    const [cells] = exportRows([row(raw)], test);
    expect([cells[7], cells[8], cells[9]]).toEqual([status, score, max]);
    expect(cells[0]).toBe('1');
    expect(cells[1]).toBe('Asha Rao');
  });

  it('writes the grading status with a plain dash in the PDF', () => {
    expect(pdfStatus(exportStatus(row({ ta_id: 9, ta_is_completed: 1 })))).toBe('Submitted - grading');
    expect(pdfStatus('Completed')).toBe('Completed');
  });

  it('names the file after the title, "Untitled" when nothing is left', () => {
    expect(fileTitle('Algebra & Graphs')).toBe('Algebra_&_Graphs');
    expect(fileTitle(' / : ')).toBe('Untitled');
  });

  it('PASS and FAIL only for a graded attempt, against the test pass mark', () => {
    const t = { totalMarks: 20, passingPercentage: 40 };
    expect(passWord(row({ ta_id: 9, ta_is_completed: 1, ta_is_evaluated: 1, ta_obtained_marks: 8, ta_total_marks: 20 }), t)).toBe('PASS');
    expect(passWord(row({ ta_id: 9, ta_is_completed: 1, ta_is_evaluated: 1, ta_obtained_marks: 7, ta_total_marks: 20 }), t)).toBe('FAIL');
    expect(passWord(row({ ta_id: 9, ta_is_completed: 1 }), t)).toBeNull();
    expect(passWord(row({}), t)).toBeNull();
  });
});

describe('extra attempts', () => {
  it('are offered only when switched on with a maximum above 0', () => {
    expect(readExtraAttempts({ enabled: true, maximum_attempts: 2, grants: [] }).offered).toBe(true);
    expect(readExtraAttempts({ enabled: false, maximum_attempts: 2 }).offered).toBe(false);
    expect(readExtraAttempts({ data: { enabled: true, maximum_attempts: 0 } }).offered).toBe(false);
  });

  it('a student holds one while the granted maximum exceeds the attempts used', () => {
    const extra = readExtraAttempts({ enabled: true, maximum_attempts: 1, grants: [{ tea_user_id: 5, tea_max_attempts: 2 }] });
    expect(holdsExtraAttempt(extra, { userId: '5', attemptsUsed: 1 })).toBe(true);
    expect(holdsExtraAttempt(extra, { userId: '5', attemptsUsed: 2 })).toBe(false);
    expect(holdsExtraAttempt(extra, { userId: '6', attemptsUsed: 0 })).toBe(false);
  });

  const names = new Map([['5', 'Asha Rao']]);
  const lines: [string, string, string][] = [
    ['granted', 'Asha Rao: One more attempt allowed (used 1 of 2)', 'Re-attempt allowed'],
    ['already_granted', 'Asha Rao: Already had an extra attempt (used 1 of 2)', 'No change'],
    ['not_needed', 'Asha Rao: Not needed: attempts are still left (used 1 of 2)', 'No change'],
    ['not_found', 'Asha Rao: Student not found for this test (used 1 of 2)', 'No change'],
  ];
  it.each(lines)('the line for %s', (status, line, heading) => {
    expect(grantReport({ results: [{ user_id: 5, status, used: 1, allowed: 2 }] }, names)).toEqual({ heading, lines: [line] });
  });

  it('a message wins over the status word, and an empty reply says so', () => {
    expect(grantReport({ results: [{ user_id: 5, name: 'A. Rao', status: 'granted', message: 'Granted until Friday', used: 0, allowed: 1 }] }, names).lines).toEqual([
      'A. Rao: Granted until Friday (used 0 of 1)',
    ]);
    expect(grantReport({ results: [] }, names)).toEqual({ heading: 'No change', lines: ['No result was returned.'] });
  });

  it('reports a removal or its absence', () => {
    expect(removalReport({ removed: true }, 'Asha')).toEqual({ heading: 'Extra attempt removed', line: 'Asha no longer has the extra attempt.' });
    expect(removalReport({ removed: false }, 'Asha')).toEqual({ heading: 'No change', line: 'Asha had no extra attempt to remove.' });
  });
});

describe('who may declare results', () => {
  const cases: [string, Record<string, unknown>, boolean][] = [
    ['admin', { role_id: 1 }, true],
    ['instructor', { role_id: 2 }, false],
    ['institute', { role_id: 4 }, true],
    ['franchise', { role_id: 5 }, false],
    ['supervisor', { role_id: 8 }, true],
    ['employee with declare', { role_id: 6, issued_certificates: '{"results":["visible","declare"]}' }, true],
    ['employee without', { role_id: 7, issued_certificates: '{"results":["visible"]}' }, false],
  ];
  it.each(cases)('%s', (_name, user, allowed) => expect(mayDeclareResults(user)).toBe(allowed));
});

describe('the ids a roster row and the test carry back', () => {
  it.each([
    ['numbers', { user_id: 5, ta_id: 900 }, 5, 900],
    ['text', { user_id: '5', ta_id: '900' }, '5', '900'],
    ['a row without an attempt', { user_id: 7 }, 7, ''],
  ])('%s', (_n, raw, user, attempt) => {
    const r = row(raw);
    expect([r.userId, r.userServerId, r.attemptServerId]).toEqual([String(user), user, attempt]);
  });

  it.each([
    [{ data: { ot_id: 71 } }, 71],
    [{ data: { ot_id: '71' } }, '71'],
    [{ data: { ot_title: 'no id' } }, '71'],
  ])('the test of %j goes back as %j', (body, id) => expect(readTestSummary(body, '71').serverId).toBe(id));
});
