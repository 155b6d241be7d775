// Restoring the builder's local copy (an edit whose save died with the page) never overwrites what
// the server got since: the copy's changes go onto the newer version, a field both changed is the
// learner's to choose, and the offer stands until it is answered.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, pauseClock } from '../harness.mjs';
import { formField, installResumes } from '../../fake-server/resume.mjs';

// One page for the group: each case leaves no copy behind.
let env, page, context, problems;
before(async () => {
  env = await startEnvironment();
  ({ page, context, problems } = await openPage(env, { role: 3 }));
  await page.clock.install();
});
after(async () => {
  await context?.close();
  await env?.close();
});

const lena = { name: 'Lena Learner', email: 'lena@mail.test', phone: '98765 43210', url: 'https://lena.dev', location: 'Pune' };
const summary = 'Analyst who likes maps and tidy tables.';
const newer = 'Analyst who builds route planners for 300 riders.';
const changedLater = '2025-03-01T12:00:00.000Z';

/** A résumé with a profile and a summary, last changed at `updated`. */
function summaryRecord(id, profile, text, updated = '2025-01-05T00:00:00.000Z') {
  const section = JSON.stringify([
    { id: `profile-${id}`, name: 'profile', values: profile },
    { id: `summary-${id}`, name: 'summary', values: text },
  ]);
  return { id, file_name: `CV ${id}`, section, theme_color: '#289DE9', font_size: 11, score: 40, updated_at: updated };
}
const partOf = (section, name) => JSON.parse(section).find((p) => p.name === name)?.values;
const copies = (page) => page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('resume-unsaved:')).length);
const banner = (page) => page.getByText('Unsaved changes on this computer');
const steps = (page) => page.getByRole('navigation', { name: 'Steps' });
const question = (page) => page.getByRole('alertdialog', { name: 'Changed elsewhere since these edits' });

/** The record as another computer's save leaves it. */
const savedElsewhere = (list, record) => Object.assign(list[0], record);

/**
 * Opens résumé `id` in the builder, fills `fields` (label → text) and reloads within the
 * autosave's wait while the save that goes with the page dies (after `meanwhile`, what happens
 * elsewhere before the page opens again): the page comes back offering them. Saves pass again
 * afterwards.
 */
async function editAndLoseTheSave(page, id, fields, meanwhile = () => {}, step = null) {
  const dropSaves = (route) => (route.request().method() === 'PUT' ? route.abort() : route.continue());
  await page.route(`**/sapi/v1/admin/resume/${id}`, dropSaves);
  await page.goto(`${env.site.url}/new-resume-builder/?id=${id}`);
  await page.getByLabel('Full name').waitFor();
  await pauseClock(page);
  if (step) await steps(page).getByText(step).click();
  for (const [label, text] of Object.entries(fields)) await page.getByLabel(label, { exact: true }).fill(text);
  meanwhile();
  await page.reload({ waitUntil: 'commit' });
  await page.clock.resume();
  await banner(page).waitFor();
  await page.unroute(`**/sapi/v1/admin/resume/${id}`, dropSaves);
}

/** Runs the autosave's wait out and waits for the save. */
async function autosaved(page) {
  await page.clock.runFor(2_100);
  await page.getByText('All changes saved').waitFor();
}

test('restore never overwrites a newer server version', async () => {
  const list = installResumes(env.fake, [summaryRecord(5, lena, summary)]);
  // meanwhile the résumé is saved on another computer with a new summary
  await editAndLoseTheSave(page, 5, { Location: 'Mumbai' }, () => savedElsewhere(list, summaryRecord(5, lena, newer, changedLater)));
  assert.equal(await page.getByLabel('Location', { exact: true }).inputValue(), 'Pune');
  await page.getByRole('button', { name: 'Restore changes' }).click();
  assert.equal(await page.getByLabel('Location', { exact: true }).inputValue(), 'Mumbai');
  await autosaved(page);
  assert.equal(partOf(list[0].section, 'profile').location, 'Mumbai');
  assert.equal(partOf(list[0].section, 'summary'), newer, 'the newer summary the copy never touched stays');
  await page.getByRole('navigation', { name: 'Steps' }).getByText('Professional Summary').click();
  assert.equal(await page.getByRole('textbox', { name: 'Professional Summary' }).inputValue(), newer);
  assert.equal(await copies(page), 0);
  assert.deepEqual(problems, []);
});

test('restoring where both changed a field says so and the learner chooses; other changes stay either way', async () => {
  const cases = [
    { choice: 'Keep the newer version', name: 'Lena L.' },
    { choice: 'Use these edits', name: 'Meera Nair' },
  ];
  for (const { choice, name } of cases) {
    const list = installResumes(env.fake, [summaryRecord(5, lena, summary)]);
    await editAndLoseTheSave(page, 5, { 'Full name': 'Meera Nair', Location: 'Mumbai' }, () =>
      savedElsewhere(list, summaryRecord(5, { ...lena, name: 'Lena L.' }, newer, changedLater)),
    );
    await page.getByRole('button', { name: 'Restore changes' }).click();
    await page.getByText(/^This resume was changed on March 1, 2025\b.* after these edits \(Profile\)\.$/).waitFor();
    assert.equal(await page.getByLabel('Full name').inputValue(), 'Lena L.', `${choice}: nothing restored before the choice`);
    await page.getByRole('button', { name: choice }).click();
    assert.equal(await banner(page).count(), 0);
    assert.equal(await page.getByLabel('Full name').inputValue(), name, choice);
    await autosaved(page);
    const profile = partOf(list[0].section, 'profile');
    assert.deepEqual([profile.name, profile.location, partOf(list[0].section, 'summary')], [name, 'Mumbai', newer], choice);
    assert.equal(await copies(page), 0, choice);
  }
});

test('an offered copy stays until Restore or Discard; a reverted edit leaves none', async () => {
  const list = installResumes(env.fake, [summaryRecord(6, lena, summary)]);
  await editAndLoseTheSave(page, 6, { 'Full name': 'Meera Nair' });
  // the learner works on without answering: the save of that edit leaves the offer standing
  await page.getByLabel('Location', { exact: true }).fill('Mumbai');
  await autosaved(page);
  assert.equal(partOf(list[0].section, 'profile').location, 'Mumbai');
  await page.reload();
  await banner(page).waitFor();
  assert.equal(await page.getByLabel('Location', { exact: true }).inputValue(), 'Mumbai');
  await page.getByRole('button', { name: 'Discard' }).click();
  assert.equal(await banner(page).count(), 0);
  assert.equal(await copies(page), 0);
  assert.equal(await page.getByLabel('Full name').inputValue(), 'Lena Learner');

  // typed and typed back before any save: nothing to offer
  await pauseClock(page);
  const name = page.getByLabel('Full name');
  await name.fill('Lena X');
  await name.fill('Lena Learner');
  await page.reload({ waitUntil: 'commit' });
  await page.clock.resume();
  await name.waitFor();
  assert.equal(await copies(page), 0);
  assert.equal(await banner(page).count(), 0);
  assert.equal(env.fake.requests('PUT', '/sapi/v1/admin/resume/6').filter((r) => /Lena X/.test(formField(r.body, 'section') ?? '')).length, 0);
  assert.deepEqual(problems, []);
});

test('an autosave never overwrites a newer server version', async () => {
  const list = installResumes(env.fake, [summaryRecord(7, lena, summary)]);
  await page.goto(`${env.site.url}/new-resume-builder/?id=7`);
  const location = page.getByLabel('Location', { exact: true });
  await location.waitFor();
  await pauseClock(page);
  // saved on another computer while the builder is open
  savedElsewhere(list, summaryRecord(7, lena, newer, changedLater));
  await location.fill('Mumbai');
  await autosaved(page);
  assert.equal(partOf(list[0].section, 'profile').location, 'Mumbai');
  assert.equal(partOf(list[0].section, 'summary'), newer, 'the newer summary stays');
  await steps(page).getByText('Professional Summary').click();
  assert.equal(await page.getByRole('textbox', { name: 'Professional Summary' }).inputValue(), newer, 'the builder shows it');
  await steps(page).getByText('1. Profile', { exact: true }).click();

  // both changed the name: nothing is written until the learner chooses
  const cases = [
    { choice: 'Keep the newer version', name: 'Lena 0' },
    { choice: 'Use these edits', name: 'Meera Nair' },
  ];
  for (const [i, { choice, name }] of cases.entries()) {
    const elsewhere = `2026-0${i + 4}-01T12:00:00.000Z`;
    const headline = i ? 'Analyst 0' : '';
    savedElsewhere(list, summaryRecord(7, { ...lena, location: 'Mumbai', headline, name: `Lena ${i}` }, newer, elsewhere));
    await page.getByLabel('Full name').fill('Meera Nair');
    await page.getByLabel('Headline').fill(`Analyst ${i}`);
    await page.clock.runFor(2_100);
    // the dialog's opening runs on the page's clock
    await page.clock.resume();
    await question(page).getByText(new RegExp(`^This resume was changed on ${i ? 'May' : 'April'} 1, 2026\\b.* after these edits \\(Profile\\)\\.$`)).waitFor();
    assert.equal(partOf(list[0].section, 'profile').name, `Lena ${i}`, `${choice}: not overwritten`);
    await question(page).getByRole('button', { name: choice }).click();
    await pauseClock(page);
    await page.clock.runFor(2_100);
    await page.getByText('All changes saved').waitFor();
    const profile = partOf(list[0].section, 'profile');
    assert.deepEqual([profile.name, profile.headline, profile.location], [name, `Analyst ${i}`, 'Mumbai'], choice);
    assert.equal(await page.getByLabel('Full name').inputValue(), name, choice);
  }
  await page.clock.resume();
  assert.deepEqual(problems, []);
});

test('a project added elsewhere survives a restore', async () => {
  const route = { project: 'Route planner', date: '2024', descriptions: ['Cut travel time for 300 users by 12 percent', 'Built the map view in React'] };
  const budget = { project: 'Budget app', date: '2025', descriptions: ['Tracked spending for 40 students'] };
  const withProjects = (projects, updated) => {
    const r = summaryRecord(8, lena, summary, updated);
    r.section = JSON.stringify([...JSON.parse(r.section), { id: 'projects-8', name: 'projects', values: projects }]);
    return r;
  };
  const mine = 'Cut travel time for 300 users by 15 percent';
  const cases = [
    // elsewhere only a project was added: restored without a question
    { theirs: route, choice: null },
    // elsewhere the same point changed too: the question names the section; the added project stays either way
    { theirs: { ...route, descriptions: ['Cut travel time by a fifth', route.descriptions[1]] }, choice: 'Use these edits' },
  ];
  for (const { theirs, choice } of cases) {
    const list = installResumes(env.fake, [withProjects([route])]);
    await editAndLoseTheSave(page, 8, { 'Points 1': mine }, () => savedElsewhere(list, withProjects([theirs, budget], changedLater)), 'Projects');
    await page.getByRole('button', { name: 'Restore changes' }).click();
    if (choice) {
      await question(page).getByText(/after these edits \(Projects\)\.$/).waitFor();
      await question(page).getByText('Keep the newer version drops these edits in Projects', { exact: false }).waitFor();
      await question(page).getByRole('button', { name: choice }).click();
    }
    await autosaved(page);
    const projects = partOf(list[0].section, 'projects');
    assert.deepEqual(projects.map((p) => [p.project, p.descriptions[0]]), [['Route planner', mine], ['Budget app', budget.descriptions[0]]], String(choice));
    assert.equal(await copies(page), 0);
  }
  assert.deepEqual(problems, []);
});

test('typed text under the restore banner survives a closed window', async () => {
  const typed = 'Analyst who ships dashboards for 40 shops.';
  const cases = [
    // the kept copy changed the name, the banner's typing the summary: both come back
    { kept: { 'Full name': 'Meera Nair' }, name: 'Meera Nair' },
    // both changed the summary: the second restore asks, and the typed text can win
    { kept: { 'Professional Summary': 'Kept summary from before.' }, step: 'Professional Summary', name: lena.name, asks: true },
  ];
  // the context's storage is seeded by its first page's first opening
  // (and left, so that only one window of the program is open at a time)
  await page.goto(`${env.site.url}/app/resume`);
  await page.goto('about:blank');
  const newWindow = async () => {
    const w = await context.newPage();
    w.on('pageerror', (e) => problems.push(`pageerror: ${e.message}`));
    return w;
  };
  for (const { kept, step, name, asks } of cases) {
    const list = installResumes(env.fake, [summaryRecord(9, lena, summary)]);
    const first = await newWindow();
    await editAndLoseTheSave(first, 9, kept, () => {}, step);
    // the server is down while the learner types under the banner, then the window closes
    await first.route('**/sapi/v1/admin/resume/**', (route) => route.abort());
    await steps(first).getByText('Professional Summary').click();
    await first.getByRole('textbox', { name: 'Professional Summary' }).fill(typed);
    await first.waitForFunction(() => Object.keys(localStorage).some((k) => /^resume-unsaved:301:9:typed:/.test(k)));
    await first.close();

    const again = await newWindow();
    await again.goto(`${env.site.url}/new-resume-builder/?id=9`);
    await banner(again).waitFor();
    await again.getByText('One more set of kept changes follows.').waitFor();
    await again.getByRole('button', { name: 'Restore changes' }).click();
    assert.equal(await again.getByLabel('Full name').inputValue(), name);
    // the typing under the old banner is offered next
    assert.equal(await banner(again).count(), 1);
    assert.equal(await again.getByText('One more set of kept changes follows.').count(), 0);
    await again.getByRole('button', { name: 'Restore changes' }).click();
    if (asks) {
      await question(again).getByText(/after these edits \(Professional Summary\)\.$/).waitFor();
      await question(again).getByRole('button', { name: 'Use these edits' }).click();
    }
    assert.equal(await banner(again).count(), 0);
    await pauseClock(again);
    await autosaved(again);
    await again.clock.resume();
    assert.deepEqual([partOf(list[0].section, 'profile').name, partOf(list[0].section, 'summary')], [name, typed], JSON.stringify(kept));
    assert.equal(await copies(again), 0);
    await again.close();
  }
  assert.deepEqual(problems, []);
});
