import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { json, sapi, until } from './support.mjs';

let env;
before(async () => {
  env = await startEnvironment({ fakeMedia: true });
});
after(() => env?.close());

/** A one-page PDF whose only text is `line`. */
function textPdf(line) {
  const stream = `BT /F1 14 Tf 40 760 Td (${line}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const offsets = objects.map((o, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${o}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n${offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('')}`;
  out += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(out, 'latin1');
}

test('a placement round: its questions, the saved result recorded for the round, the report with its round buttons', async () => {
  env.fake.route(`GET ${sapi('/aiinterview')}`, () => json(200, { data: { ai_interview_name: 'Acme HR', questions: [{ question: 'Why Acme?' }] } }));
  env.fake.route(`POST ${sapi('/ai/save_interview_result')}`, () => json(200, { data: { id: 610 } }));
  const { page, context, url } = await openPage(env, { role: 3 });
  await page.clock.install();
  await page.goto(url('/ai_interview?selectedPage=2&cta_id=9&cta_attachment_id=40&topic_id=5'));
  await page.getByRole('heading', { name: 'Before you start' }).waitFor();
  assert.equal(env.fake.requests('GET', sapi('/aiinterview')).at(-1).query.ai_interview_id, '40');
  await page.getByText('up to 3 min', { exact: true }).waitFor();
  await page.getByText('Camera on', { exact: true }).waitFor();
  await page.getByRole('button', { name: 'Capture photo and start interview' }).click();
  await page.clock.runFor(3_000);
  await page.getByText('Question 1 of 1').waitFor();
  await page.getByText('Why Acme?').waitFor();
  await page.getByRole('button', { name: 'Start answering' }).click();
  await page.clock.runFor(5_000);
  await page.getByRole('button', { name: 'Finish interview' }).click();
  await until(() => env.fake.requests('POST', sapi('/company/my_test')).length === 1);
  const saved = env.fake.requests('POST', sapi('/ai/save_interview_result')).at(-1).body;
  assert.equal(saved.ai_interview_id, '40');
  assert.equal(saved.ai_interview_type, undefined);
  const recorded = env.fake.requests('POST', sapi('/company/my_test')).at(-1).body;
  assert.deepEqual(
    [recorded.ctaa_topic_id, recorded.ctaa_topic_attachment_id, recorded.ctaa_attachment_attempt_id, recorded.ctaa_round_type, recorded.ctaa_percentage, recorded.ctaa_accuracy, recorded.ctaa_campus_id],
    [5, 9, 610, 'INTERVIEW', 70, 100, 11],
  );
  await page.waitForURL((u) => u.pathname.startsWith('/ai_interview/result') && u.searchParams.get('id') === '610' && u.searchParams.get('cta_id') === '9' && u.searchParams.get('round_type') === 'INTERVIEW');
  await context.close();
});

test('question loads that fail or come back empty', async () => {
  const { page, context, url } = await openPage(env, { role: 3 });
  await page.clock.install();
  env.fake.route(`GET ${sapi('/aiinterview')}`, () => json(500, { message: 'Interview service unavailable' }));
  await page.goto(url('/ai_interview?selectedPage=2&cta_id=9&cta_attachment_id=41&topic_id=5'));
  await page.getByText('Interview service unavailable').waitFor();
  await page.getByText('You will be redirected to welcome page').waitFor();
  env.fake.route(`GET ${sapi('/aiinterview')}`, () => json(200, { data: { questions: [] } }));
  // the page reloads after a delay
  await page.clock.runFor(5_000);
  await page.getByText('No questions found').waitFor();

  env.fake.route(`GET ${sapi('/ai/tech_sets')}`, () => json(200, { data: [] }));
  await page.goto(url('/ai_interview?type=tech'));
  await page.getByText('No mock interviews available for this selection.').waitFor();
  await context.close();
});

test('the hiring round reads an uploaded PDF in the page and sends its text for questions', async () => {
  env.fake.route(`POST ${sapi('/ai/hiring')}`, () => json(200, { data: ['Tell me about the parser.', 'What was hard?'], message: 'ok' }));
  const { page, context, url } = await openPage(env, { role: 3 });
  await page.goto(url('/ai_interview?type=hiring'));
  await page.getByText('Questions are generated from your resume').waitFor();
  const chooser = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Upload resume (PDF)' }).click();
  await (await chooser).setFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
  await page.getByText('Please upload your resume as a PDF').waitFor();

  const again = page.waitForEvent('filechooser');
  await page.getByRole('button', { name: 'Upload resume (PDF)' }).click();
  await (await again).setFiles({ name: 'cv.pdf', mimeType: 'application/pdf', buffer: textPdf('Built a parser in Rust') });
  await page.getByRole('button', { name: 'Resume ready · click to replace' }).waitFor({ timeout: 15_000 });
  await page.getByRole('button', { name: 'Continue to device check' }).click();
  await page.getByRole('heading', { name: 'Before you start' }).waitFor();
  assert.match(env.fake.requests('POST', sapi('/ai/hiring')).at(-1).body.resume, /Built a parser in Rust/);
  const choice = JSON.parse(await page.evaluate(() => localStorage.getItem('selectedMockInterview')));
  assert.deepEqual([choice.mockInterviewTitle, choice.questions], ['AI Resume Interview', ['Tell me about the parser.', 'What was hard?']]);

  // leaving the page lets go of the camera and microphone
  await page.getByText('Camera on', { exact: true }).waitFor();
  await page.evaluate(() => {
    const original = MediaStreamTrack.prototype.stop;
    window.__stopped = 0;
    MediaStreamTrack.prototype.stop = function () {
      window.__stopped += 1;
      return original.call(this);
    };
  });
  await page.evaluate(() => window.next.router.push('/app/ai_interview_results'));
  await page.getByRole('heading', { name: 'Interviews', exact: true }).waitFor();
  assert.equal(await page.evaluate(() => window.__stopped), 2);
  await context.close();
});
