import { describe, expect, it } from 'vitest';
import { gameDevAddress, joinReport, readLabProjects, reportFiles, reportLanguageLabel, reportLanguages } from '@/features/staff/labReports/logic';
import { exportRows, readQuizStudent, readStudentQuiz } from '@/features/staff/quizReports/logic';
import { certificateForm } from '@/features/staff/purchases/api';
import { normalisePurchase, type Purchase } from '@/features/records/purchases';
import { readOrder } from '@/lib/payments/order';
import { siteOrigin } from '@/lib/config';

describe('a saved web project joined into one page', () => {
  it('puts the CSS before the HTML body and the script last', () => {
    const files = reportFiles(JSON.stringify({ 'index.html': '<h1>Hi</h1>', 'style.css': 'h1{color:red}', 'script.js': 'document.title="x"' }))!;
    const page = joinReport(files, 'b{}');
    const at = (s: string) => page.indexOf(s);
    expect(at('<style>b{}</style>')).toBeGreaterThanOrEqual(0);
    expect(at('b{}')).toBeLessThan(at('h1{color:red}'));
    expect(at('h1{color:red}')).toBeLessThan(at('<body><h1>Hi</h1></body>'));
    expect(at('<h1>Hi</h1>')).toBeLessThan(at('<script>document.title="x"</script>'));
  });

  it('reads the code as an object too, and keeps a file that is missing empty', () => {
    const files = reportFiles({ 'index.html': '<p>only</p>' })!;
    expect(joinReport(files)).toBe('<style></style><style></style><body><p>only</p></body><script></script>');
  });

  it.each([
    ['no code', null],
    ['empty text', ''],
    ['broken JSON', '{"index.html": '],
    ['a list', '["index.html"]'],
    ['plain text', 'hello'],
    ['none of the files', JSON.stringify({ 'main.py': 'print(1)' })],
    ['only empty files', JSON.stringify({ 'index.html': '', 'script.js': '' })],
  ])('%s is no project', (_what, code) => expect(reportFiles(code)).toBeNull());
});

describe('lab report helpers', () => {
  it('labels the eight programming languages by id, in the filter order', () => {
    expect(reportLanguages.map((l) => [l.id, l.label])).toEqual([
      [1, 'C (Clang 10.0.1)'],
      [2, 'C++ (Clang 10.0.1)'],
      [4, 'Java (OpenJDK 14.0.1)'],
      [68, 'PHP (7.4.1)'],
      [63, 'JavaScript (Node.js 12.14.0)'],
      [74, 'TypeScript'],
      [71, 'Python (3.8.1)'],
      [72, 'Python for ML (3.7.3)'],
    ]);
    expect(reportLanguageLabel('72')).toBe('Python for ML (3.7.3)');
    expect(reportLanguageLabel(99)).toBe('Unknown');
  });

  it('builds the game preview from the site and the encoded id only', () => {
    expect(gameDevAddress('a b/../?x=1#y')).toBe(`${siteOrigin}/virtual_labs/game_dev/index.html?id=a%20b%2F..%2F%3Fx%3D1%23y`);
  });

  it('reads projects from the usual reply shapes and drops rows without an id', () => {
    const rows = [{ id: 5, project_name: 'Calc', language_id: 71, code: 'print(1)', created_at: '2026-01-02' }, { title: 'no id' }];
    for (const body of [rows, { data: rows }, { data: { data: rows } }]) {
      expect(readLabProjects(body)).toEqual([{ id: '5', title: 'Calc', createdAt: '2026-01-02', updatedAt: null, code: 'print(1)', languageId: 71 }]);
    }
  });
});

describe('quiz reports', () => {
  it('numbers the export rows and writes the average as a percentage', () => {
    const rows = [
      readQuizStudent({ id: 1, name: 'Ravi Kumar', email: 'ravi@x.test', correct_answers: 12, quizzes_attempted: 3, average_performance: 66.666 }),
      readQuizStudent({ user_id: 2, first_name: 'Mira', last_name: 'Shah', correct_answers: null, quizzes_attempted: '0' }),
    ];
    expect(exportRows(rows)).toEqual([
      [1, 'Ravi Kumar', 'ravi@x.test', 12, 3, '66.67%'],
      [2, 'Mira Shah', '-', 0, 0, '0%'],
    ]);
  });

  it.each([
    [{ attempted: true, duration: 12 }, true, 12],
    [{ attempted: 1, duration: '0' }, true, 0],
    [{ attempted: false, duration: null }, false, null],
    [{ is_attempted: '1' }, true, null],
  ])('quiz %j: attempted %s, %s minutes', (raw, attempted, minutes) => {
    const q = readStudentQuiz(raw);
    expect([q.attempted, q.minutes]).toEqual([attempted, minutes]);
  });
});

describe('purchases on the staff pages', () => {
  it('sends the first course of a purchase in the certificate form', () => {
    const p = normalisePurchase({ id: 40, student_id: 901, student_name: 'Ravi Kumar', classes: '[10, 12]', classes_names: 'Data Science', subject_names: 'Semester 1' }) as Purchase;
    expect(Object.fromEntries(certificateForm(p).entries())).toEqual({
      user_id: '901',
      user_name: 'Ravi Kumar',
      class_name_certificate_id: '10',
      class_name_certificate: 'Data Science',
      subject_name_certificate: 'Semester 1',
      purchase_id: '40',
    });
  });

  it.each([
    [{ data: { id: 'o1', amount: 50000, currency: 'USD' } }, { id: 'o1', amount: 50000, currency: 'USD' }],
    [{ data: { order: { order_id: 'o2', amount: '700' } } }, { id: 'o2', amount: 700, currency: 'INR' }],
  ])('an order reply %j keeps its amount and currency', (body, order) => expect(readOrder(body)).toEqual(order));

  it.each([[{ data: {} }], [{ data: { id: 'o3' } }], [null]])('a reply without an order (%j) is refused', (body) => expect(() => readOrder(body)).toThrow());
});
