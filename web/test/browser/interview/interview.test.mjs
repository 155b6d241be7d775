import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage } from '../harness.mjs';
import { json, sapi, until } from './support.mjs';
import { installInterviews, savedReport } from '../../fake-server/interview.mjs';

let env;
before(async () => {
  env = await startEnvironment({ fakeMedia: true });
});
after(() => env?.close());

/** A learner on the interview page with the page clock, no browser voices and played audio noted. */
async function interviewPage(options = {}) {
  const p = await openPage(env, { role: 3, ...options });
  await p.page.clock.install();
  await p.page.addInitScript(() => {
    if (window.speechSynthesis) Object.defineProperty(window.speechSynthesis, 'getVoices', { value: () => [] });
    window.__played = [];
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {
      if (this instanceof HTMLAudioElement) window.__played.push(this.src);
      return play.call(this);
    };
  });
  return p;
}

/** From the HR sets to the device check. */
async function chooseHrSet(page, url) {
  await page.goto(url('/ai_interview?type=hr'));
  await page.getByRole('button', { name: /Getting to know you/ }).click();
  await page.getByText('2 questions · 2 min to prepare and 1 min to answer each').waitFor();
  await page.getByRole('button', { name: 'Continue to device check' }).click();
  await page.getByRole('heading', { name: 'Before you start' }).waitFor();
}

async function capturePhoto(page) {
  await page.getByText('Camera on', { exact: true }).waitFor();
  await page.getByRole('button', { name: 'Capture photo and start interview' }).click();
  await page.getByText('Hold still… 3').waitFor();
  await page.clock.runFor(3_000);
}

test('a full interview: server voice, one answer not transcribed, insights, the saved record and its report', async () => {
  let wisperCalls = 0;
  env.fake.route(`POST ${sapi('/ai/wisper')}`, () => (++wisperCalls === 1 ? json(500, { message: 'down' }) : json(200, { text: 'Because I like the work.' })));
  let saved = null;
  env.fake.route(`POST ${sapi('/ai/save_interview_result')}`, (req, body) => {
    saved = body;
    return json(200, { data: { id: 501 } });
  });
  env.fake.route(`GET ${sapi('/ai/result/:id')}`, () => json(200, { data: { ...saved, id: 501 } }));
  const { page, problems, context, url } = await interviewPage({ storage: { userFormData: JSON.stringify({ name: 'Asha Learner', college: 'City College', mobile: '9000000001', pass_year: '2026' }) } });
  await chooseHrSet(page, url);
  const choice = JSON.parse(await page.evaluate(() => localStorage.getItem('selectedMockInterview')));
  assert.deepEqual(choice, { questionType: 'HR', category: 'HR', mockInterviewIndex: 0, mockInterviewTitle: 'Getting to know you', questions: ['Tell me about yourself.', 'Why do you want this job?'] });
  await capturePhoto(page);

  await page.getByText('Question 1 of 2').waitFor();
  const photo = env.fake.requests('POST', sapi('/ai/image_analyzer')).at(-1).body.image;
  assert.ok(Buffer.from(photo, 'base64').subarray(0, 3).equals(Buffer.from([0xff, 0xd8, 0xff])), 'a JPEG without its data-URL prefix');
  // no voices: the loading wait runs out and the server reads the question
  await page.clock.runFor(2_000);
  await until(() => env.fake.requests('POST', sapi('/ai/voiceGen')).length === 1);
  assert.equal(env.fake.requests('POST', sapi('/ai/voiceGen'))[0].body.msg, 'Tell me about yourself.');
  await until(async () => (await page.evaluate(() => window.__played)).some((s) => s.startsWith('data:audio/wav')));
  await page.locator('video.interviewer-clip').waitFor();
  assert.match(await page.locator('video.interviewer-clip').getAttribute('src'), /^blob:/);

  for (const [k, finish] of [[1, 'Submit and next'], [2, 'Finish interview']]) {
    await page.getByText(`Question ${k} of 2`).waitFor();
    await page.getByRole('button', { name: 'Start answering' }).click();
    await page.getByRole('button', { name: 'Submit in 5s' }).waitFor();
    assert.ok(await page.getByRole('button', { name: 'Submit in 5s' }).isDisabled());
    await page.clock.runFor(5_000);
    await page.getByRole('button', { name: finish }).click();
  }
  await page.getByText('Velda is reviewing your interview').waitFor();

  await until(() => saved !== null);
  const uploads = env.fake.requests('POST', sapi('/ai/wisper'));
  assert.equal(uploads.length, 2);
  for (const u of uploads) {
    assert.deepEqual([u.fields.file.filename, u.fields.file.type, u.fields.model, u.fields.language], ['recording.webm', 'audio/webm', 'whisper-1', 'en']);
    assert.ok(u.fields.file.size > 0);
  }
  // only the transcribed answer is rated by the server
  assert.deepEqual(env.fake.requests('POST', sapi('/ai/analyzer')).map((r) => r.body), [{ question: 'Why do you want this job?', answer: 'Because I like the work.' }]);
  assert.deepEqual(env.fake.requests('POST', sapi('/ai/askvelda')).map((r) => r.body.element), ['Energy', 'Stress', 'Engagement', 'Creativity', 'Communication', 'Confidence', 'Overall feedback summary']);

  assert.deepEqual(JSON.parse(saved.questions_review).map((r) => [r.rating, r.review]), [[0, "This answer couldn't be transcribed."], [7, 'Clear and to the point.']]);
  assert.deepEqual(JSON.parse(saved.results), ['', 'Because I like the work.']);
  assert.deepEqual(JSON.parse(saved.presentaion_review), ['Good lighting', 'Centred in the frame']);
  const now = new Date();
  assert.equal(saved.ai_interview_date_key, now.getFullYear() * 100 + now.getMonth() + 1);
  assert.equal(saved.percentage, 70);
  assert.deepEqual([saved.name, saved.college, saved.mobile, saved.pass_year, saved.ai_interview_type], ['Asha Learner', 'City College', '9000000001', '2026', 'HR']);
  assert.equal(saved.profile, photo);

  await page.waitForURL((u) => u.pathname.startsWith('/ai_interview/result') && u.searchParams.get('id') === '501');
  await page.getByText("This answer couldn't be transcribed.").waitFor();
  const left = await page.evaluate(() => ['userFormData', 'profile_image', 'profile_review', 'final_answers', 'selectedMockInterview'].map((k) => localStorage.getItem(k)));
  assert.deepEqual(left, [null, null, null, null, null]);
  assert.deepEqual(problems.filter((p) => !/Failed to load resource/.test(p)), []);
  await context.close();
});

test('the photo: refused on 422 and on no reply, accepted without a review on a server error', async () => {
  let mode = 422;
  env.fake.route(`POST ${sapi('/ai/image_analyzer')}`, (req) => {
    if (mode === 'abort') {
      req.socket.destroy();
      return new Promise(() => {});
    }
    return json(mode, { message: mode === 422 ? 'No face' : 'Server error' });
  });
  const { page, context, url } = await interviewPage();
  await chooseHrSet(page, url);
  const refusal = page.getByRole('dialog', { name: "We couldn't see your face clearly" });
  for (const m of [422, 'abort']) {
    mode = m;
    await capturePhoto(page);
    await refusal.waitFor();
    await refusal.getByText('Move your face in front of the camera and try again.').waitFor();
    await refusal.getByRole('button', { name: 'Try again' }).click();
    await refusal.waitFor({ state: 'hidden' });
  }
  mode = 500;
  await capturePhoto(page);
  await page.getByText('Question 1 of 2').waitFor();
  const [image, review] = await page.evaluate(() => [localStorage.getItem('profile_image'), localStorage.getItem('profile_review')]);
  assert.match(image, /^data:image\/jpeg;base64,/);
  assert.equal(review, null);
  await context.close();
});

test('each step before the questions has a way back: the device check to the choice, the choice out of the page', async () => {
  const { page, context, url } = await interviewPage();
  await chooseHrSet(page, url);
  await page.getByText('Camera on', { exact: true }).waitFor();
  await page.getByRole('button', { name: 'Back to the choice' }).click();
  await page.getByText('Select a question set to continue').waitFor();
  assert.equal(await page.getByRole('heading', { name: 'Before you start' }).count(), 0);
  // the camera went off with the step
  await until(() => page.evaluate(() => !document.querySelector('video[aria-label="Your camera"]')));
  // opened straight from an address there is no page of ours behind it: the interviews list
  await page.getByRole('button', { name: 'Back to interviews' }).click();
  await page.waitForURL((u) => u.pathname.replace(/\/$/, '') === '/app/ai_interview_results');
  await context.close();
});

test('a blocked camera shows its view, and a retry says it is still blocked', async () => {
  const { page, context, url } = await interviewPage();
  await page.addInitScript(() => {
    navigator.mediaDevices.getUserMedia = () => Promise.reject(new DOMException('Permission denied', 'NotAllowedError'));
  });
  await chooseHrSet(page, url);
  await page.getByText('Camera access is blocked').waitFor();
  await page.getByText('Allow camera and microphone access for this app in your device settings, then try again.').waitFor();
  await page.getByText('Make sure no other app is using the camera').waitFor();
  await page.getByRole('button', { name: 'Try again' }).click();
  await page.getByText("Still blocked. Your device won't ask again, so turn on access in the settings below.").waitFor();
  // no camera: nothing to capture
  assert.ok(await page.getByRole('button', { name: 'Capture photo and start interview' }).isEnabled());
  await context.close();
});

test('the report\'s "Download PDF" hands the shell "interview_result.pdf"', async () => {
  installInterviews(env.fake, [savedReport()]);
  const { page, bridge, context, url } = await openPage(env, { role: 3, bridge: true });
  await page.goto(url('/ai_interview/result?id=77'));
  await page.getByText('Overall feedback summary feedback.').waitFor();
  await page.getByRole('button', { name: 'Download PDF' }).click();
  await until(() => bridge.callsOf('save_to_downloads').length === 1, 20_000);
  const [saved] = bridge.callsOf('save_to_downloads');
  assert.equal(saved.args.fileName, 'interview_result.pdf');
  const pdf = Buffer.from(saved.args.base64Data, 'base64').toString('latin1');
  assert.ok(pdf.startsWith('%PDF-'));
  assert.equal((pdf.match(/\/Subtype \/Image/g) ?? []).length, 2);
  await context.close();
});

test('signing out removes the interview form and photo', async () => {
  const { page, context, url } = await openPage(env, { role: 3, storage: { userFormData: '{"name":"Asha"}', profile_image: 'data:image/jpeg;base64,AAAA', final_answers: '["mine"]' } });
  await page.goto(url('/app/ai_interview_results'));
  await page.getByRole('heading', { name: 'Interviews', exact: true }).waitFor();
  await page.locator('.user-menu-button').click();
  await page.getByRole('menuitem', { name: 'Sign Out' }).click();
  await page.waitForURL((u) => u.pathname.startsWith('/sign_in'));
  const left = await page.evaluate(() => ['userFormData', 'profile_image', 'final_answers'].map((k) => localStorage.getItem(k)));
  assert.deepEqual(left, [null, null, null]);
  await context.close();
});
