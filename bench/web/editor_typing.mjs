// Typing in the test editor against the length of the test: ten characters typed into the title
// and into a new question, with 2 and with 500 saved questions, each key timed in the page from
// its input event to the next frame. The figure is the 500-question time over the 2-question
// time (the goal: at most 2). Runs the test export against the fake server, as the browser
// suites do; not part of them.
//   node bench/web/editor_typing.mjs [ROUNDS]   (after `scripts/web-export test`)
import { startEnvironment, openPage } from '../../web/test/browser/harness.mjs';
import { installUploadStandIn } from '../../web/test/fake-server/staff.mjs';
import { installTestEditorRoutes } from '../../web/test/fake-server/testEditor.mjs';

const rounds = Number(process.argv[2] ?? 5);
const sizes = [2, 500];
const typed = 'abcdefghij';

/** `n` saved questions of test 72 in the editor's record shape, linked in order. */
function questions(n) {
  return Array.from({ length: n }, (_, i) => {
    const id = 1000 + i;
    return {
      otq_id: id, otq_question: `Question text ${i + 1}: which of these is right?`, otq_question_type: i % 3 === 2 ? 'BLANK' : 'SINGLE_CHOICE',
      otq_blob: '[]', otq_marks: 1, otq_test_id: 72, otq_prev_ques_id: i ? id - 1 : null, otq_next_ques_id: i < n - 1 ? id + 1 : null,
      otq_active: true, otq_answer: i % 3 === 2 ? 'right' : '',
      options: i % 3 === 2 ? [] : [1, 2, 3, 4].map((k) => ({ oto_id: id * 10 + k, oto_question_id: id, oto_option: `Option ${k}`, oto_is_answer: k === 1, oto_blob: '[]' })),
    };
  });
}

/** Milliseconds from each key's input event to the frame after it, one key at a time. */
async function typeTimed(page, locator, text) {
  await locator.focus();
  await page.evaluate(() => {
    window.__keys = [];
    window.addEventListener('input', () => {
      const t0 = performance.now();
      requestAnimationFrame(() => setTimeout(() => window.__keys.push(performance.now() - t0), 0));
    }, { capture: true });
  });
  for (const ch of text) {
    const before = await page.evaluate(() => window.__keys.length);
    await page.keyboard.press(ch);
    await page.waitForFunction((n) => window.__keys.length > n, before);
  }
  return page.evaluate(() => window.__keys.reduce((a, b) => a + b, 0));
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const env = await startEnvironment();
try {
  const stand = installUploadStandIn(env.fake, 200);
  const data = installTestEditorRoutes(env.fake, stand.url);
  const results = {};
  for (const n of sizes) {
    data.tests[72].questions = questions(n);
    const title = [];
    const question = [];
    for (let r = 0; r < rounds; r++) {
      const { page, context } = await openPage(env, { role: 4 });
      try {
        await page.goto(`${env.site.url}/test/view/?ot_id=72`);
        await page.getByText(`Question text ${n}:`).waitFor({ timeout: 60_000 });
        await page.getByRole('button', { name: 'Edit title and description' }).click();
        title.push(await typeTimed(page, page.getByLabel('Test title'), typed));
        await page.getByRole('button', { name: 'Add Question' }).click();
        question.push(await typeTimed(page, page.getByLabel(`Question ${n + 1}`, { exact: true }), typed));
      } finally {
        await context.close();
      }
    }
    results[n] = { title: median(title), question: median(question) };
  }
  const ratio = (k) => results[500][k] / results[2][k];
  console.log(`ten characters typed, median of ${rounds} rounds (ms, input event to the next frame, summed over the keys)`);
  console.log('             2 questions   500 questions   ratio');
  for (const k of ['title', 'question']) {
    console.log(`${k.padEnd(12)} ${results[2][k].toFixed(1).padStart(11)} ${results[500][k].toFixed(1).padStart(15)} ${ratio(k).toFixed(2).padStart(7)}`);
  }
  const worst = Math.max(ratio('title'), ratio('question'));
  console.log(worst <= 2 ? 'within 2x' : `over 2x (${worst.toFixed(2)})`);
  process.exitCode = worst <= 2 ? 0 : 1;
} finally {
  await env.close();
}
