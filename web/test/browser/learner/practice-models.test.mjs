import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, cutOffServer, settled, pauseClock } from '../harness.mjs';
import { boxGlb } from '../../fake-server/boxModel.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const ok = (body) => () => ({ status: 200, body });

test('DSA overview shows the chosen stage and a locked one; a missing topic card is asked for once', async () => {
  const roadmaps = [
    { roadmap: { roadmap_id: 2, name: 'Trees', created_at: '2024-02-01', prereq_roadmap_id: 1, locked: true, progress: { total: 6, solved: 0 } } },
    { roadmap: { roadmap_id: 1, name: 'Arrays', created_at: '2024-01-01', progress: { total: 3, solved: 2 } } },
  ];
  env.fake.route('GET /sapi/v1/code/roadmaps', ok({ data: roadmaps }));
  env.fake.route('GET /sapi/v1/code/roadmaps/:id', (req, body, params) => ({
    status: 200,
    body: { data: { roadmap: roadmaps.find((r) => String(r.roadmap.roadmap_id) === params.id).roadmap, next: [], playlists: [{ playlist_id: 9, name: 'Two pointers', total: 3, solved: 2 }] } },
  }));
  env.fake.route('GET /sapi/v1/code/playlists/:id', () => ({ status: 404, body: { message: 'Playlist not found' } }));
  const { page } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/dsa`);
  await page.getByRole('heading', { name: 'Arrays is 66% done' }).waitFor();
  await page.getByText('1 more problem to complete this stage').waitFor();
  const trees = page.getByRole('button', { name: /Trees/ });
  assert.match(await trees.innerText(), /Locked/);
  assert.equal(await trees.isDisabled(), true);
  assert.ok(env.fake.requests('GET', '/sapi/v1/code/roadmaps/1').every((r) => r.query.next === '2'));

  await page.goto(`${env.site.url}/dsa/card?id=9`);
  await page.getByText('Topic playlist not found').waitFor();
  await settled(page);
  assert.equal(env.fake.requests('GET', '/sapi/v1/code/playlists/9').length, 1);
  await page.context().close();
});

test('an open DSA page stays when a "duzivev" window event reports offline and when the connection drops; a page opened offline needs internet', async () => {
  const roadmaps = [{ roadmap: { roadmap_id: 1, name: 'Arrays', created_at: '2024-01-01', progress: { total: 3, solved: 2 } } }];
  env.fake.route('GET /sapi/v1/code/roadmaps', ok({ data: roadmaps }));
  env.fake.route('GET /sapi/v1/code/roadmaps/:id', ok({ data: { roadmap: roadmaps[0].roadmap, next: [], playlists: [] } }));
  // a shell that offers offline preparation, where the notice acts
  const { page, context } = await openPage(env, { role: 3, bridge: { commands: { duzivev_prep_supported: () => ({ supported: true }) } } });
  await page.goto(`${env.site.url}/dsa`);
  const headline = page.getByRole('heading', { name: 'Arrays is 66% done' });
  await headline.waitFor();
  assert.equal(await page.title(), 'DSA Practice · Tamsket');
  const note = page.getByText("You're offline. Your code stays here; Run and Submit work again once you're back online.");
  // the monitor follows the window's events and the browser's flag and never probes: the event
  // alone switches it while the browser still has a network
  await page.evaluate(() => window.dispatchEvent(new Event('duzivev')));
  await note.waitFor();
  await cutOffServer(env, context);
  await page.waitForFunction(() => navigator.onLine === false);
  assert.ok(await headline.isVisible());
  assert.equal(await page.getByText('DSA Practice needs internet').count(), 0);
  // another DSA page opened while offline is replaced
  await page.evaluate(() => window.next.router.push('/dsa/card?id=9'));
  await page.getByText('DSA Practice needs internet').waitFor();
  await page.getByText('Connect to the internet to open this page. Your placement tests and results still work offline.').waitFor();
  await context.close();
});

test('3D catalogue: one search request after the pause; staff read the admin list, and a failed load offers "Try again"', async () => {
  const models = Array.from({ length: 3 }, (_, i) => ({ am_id: i + 1, name: `Model ${i + 1}`, model_type: 'INTERNAL' }));
  env.fake.route('GET /api/v1/zede/models', ok({ data: models, total: 3 }));
  env.fake.route('GET /api/v1/admin/zede_model', ok({ data: models, total: 3 }));
  env.fake.route('GET /api/v1/classes/students/:id', ok({ classes: [] }));
  env.fake.route('GET /api/v1/school', ok({ data: [] }));
  const { page, context } = await openPage(env, { role: 3 });
  await page.clock.install();
  await page.goto(`${env.site.url}/app/3d_models`);
  await page.getByText('Showing 1 to 3 of 3 models').waitFor();
  // typing takes its own time on a busy machine: the pause is measured on a stopped clock
  await pauseClock(page);
  // a refetch of the unfiltered list (the app coming back online, say) is not a search
  const searches = () => env.fake.requests('GET', '/api/v1/zede/models').filter((r) => r.query.search !== undefined);
  await pauseClock(page);
  await page.getByLabel('Search').pressSequentially('heart');
  await page.clock.runFor(499);
  assert.deepEqual(searches(), []);
  await page.clock.runFor(10);
  await page.clock.resume();
  await page.getByText('Search: heart').waitFor();
  const sent = searches();
  assert.equal(sent.length, 1);
  assert.equal(sent[0].query.search, 'heart');
  assert.equal(sent[0].query.page, '1');
  await context.close();

  // a failed load is an error with a way to try again, never an empty catalogue
  env.fake.route('GET /api/v1/admin/zede_model', () => ({ status: 500, body: {} }));
  const staff = await openPage(env, { role: 1 });
  await staff.page.goto(`${env.site.url}/panel/3d_models`);
  await staff.page.getByText('Browse and curate 3D learning content for your institute.').waitFor();
  const failed = staff.page.getByRole('alert').filter({ hasText: "We're experiencing server issues. Please try again later." });
  await failed.waitFor();
  assert.equal(await staff.page.getByText('No 3D models available yet').count(), 0);
  env.fake.route('GET /api/v1/admin/zede_model', ok({ data: models, total: 3 }));
  await failed.getByRole('button', { name: 'Try again' }).click();
  await staff.page.getByText('Model 2').waitFor();
  assert.ok(env.fake.requests('GET', '/api/v1/admin/zede_model').length >= 1);
  await staff.context.close();
});

test("the 3D model opens from the server's own file", async () => {
  const { page, context, problems } = await openPage(env, { role: 3 });
  await page.goto(`${env.site.url}/3d_models/view?id=61`);
  await page.getByText('Use mouse to rotate and scroll to zoom').waitFor();
  await page.waitForFunction(() => document.querySelector('.model-viewer canvas') !== null);
  await page.getByRole('button', { name: 'Reset' }).waitFor();
  assert.equal(env.fake.requests('GET', '/models/61.glb').length, 1);
  assert.equal(await page.getByText('Cannot open model. Please try again later.').count(), 0);
  assert.deepEqual(problems.filter((p) => !/WebGL|GPU stall|GroupMarkerNotSet/.test(p)), []);
  await context.close();
});

test('3D viewer loads the model and its decoder from the own origin; a javascript: page is not framed', async () => {
  const records = {
    5: { am_id: 5, name: 'Box', model_type: 'INTERNAL', attachment_url: `${env.site.url}/test-models/box.glb`, hotspots: '[{"id":1,"label":"Corner","position":[500,"x"]}]' },
    6: { am_id: 6, name: 'Page', model_type: 'EMBED', attachment_url: 'javascript:alert(1)', hexcode: '#112233' },
  };
  env.fake.route('GET /api/v1/admin/zede_model/:id', (req, body, params) => ({ status: 200, body: { data: records[params.id] } }));
  const { page, context, problems } = await openPage(env, { role: 3 });
  const hosts = new Set();
  const paths = [];
  page.on('request', (r) => {
    const u = new URL(r.url());
    if (u.protocol.startsWith('http')) hosts.add(u.origin);
    paths.push(u.pathname);
  });
  await page.route(`${env.site.url}/test-models/box.glb`, (route) => route.fulfill({ status: 200, contentType: 'model/gltf-binary', body: boxGlb() }));
  await page.goto(`${env.site.url}/3d_models/view?id=5`);
  await page.getByText('Use mouse to rotate and scroll to zoom').waitFor();
  await page.waitForRequest((r) => r.url().endsWith('/draco/draco_decoder.wasm') || r.url().endsWith('/draco/draco_wasm_wrapper.js'));
  await page.waitForFunction(() => document.querySelector('.model-viewer canvas') !== null);
  await page.getByRole('button', { name: 'Reset' }).waitFor();
  assert.ok(paths.includes('/test-models/box.glb'));
  assert.ok(paths.some((p) => p.startsWith('/draco/')));
  assert.deepEqual([...hosts].filter((h) => h !== env.site.url && h !== env.fake.origin), []);
  assert.equal(await page.getByText('Cannot open model. Please try again later.').count(), 0);

  await page.goto(`${env.site.url}/3d_models/view?id=6`);
  await page.getByText('Cannot open model. Please try again later.').waitFor();
  assert.equal(await page.locator('iframe').count(), 0);
  assert.deepEqual(problems.filter((p) => !/WebGL|GPU stall|GroupMarkerNotSet/.test(p)), []);
  await context.close();
});

test('AI models page: the fixed text after one probe, no other AI command and no notice', async () => {
  const { page, context, bridge } = await openPage(env, { role: 3, bridge: true });
  await page.goto(`${env.site.url}/app/ai_models`);
  await page.getByText("AI on this computer isn't available here. Improve with AI and interviews use online AI instead.").waitFor();
  await settled(page);
  assert.equal(bridge.callsOf('ai_capability').length, 1);
  assert.deepEqual(bridge.calls.filter((c) => c.cmd.startsWith('ai_') && c.cmd !== 'ai_capability'), []);
  assert.equal(await page.locator('#toast-root .toast').count(), 0);
  await context.close();
});
