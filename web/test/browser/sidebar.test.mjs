// The sidebars: motion and collapsed form (group animations, icons, tooltips), and what their links load.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openPage, visit as visitPage } from './harness.mjs';

let env;
before(async () => {
  env = await startEnvironment();
});
after(() => env?.close());

const visit = (options, path) => visitPage(env, options, path);

for (const [role, path, name, id, ms] of [[3, '/app/', 'Academics', 'academics', 250], [1, '/panel/', 'Institute', 'institute', 300]]) {
  test(`the "${name}" group opens with a height animation of ${ms} ms`, async () => {
    const { page, context } = await visit({ role }, path);
    const toggle = page.getByRole('button', { name, exact: true });
    await toggle.waitFor();
    // Heights of the group's entries, frame by frame from the click until it has settled.
    const samples = await page.evaluate(async (group) => {
      const box = document.querySelector(`[data-group="${group}"] .nav-group-items`).parentElement;
      const button = document.querySelector(`[data-group="${group}"] button`);
      const start = performance.now();
      const out = [[0, box.getBoundingClientRect().height]];
      button.click();
      while (performance.now() - start < 900) {
        await new Promise((r) => requestAnimationFrame(r));
        out.push([performance.now() - start, box.getBoundingClientRect().height]);
      }
      return out;
    }, id);
    const full = samples.at(-1)[1];
    assert.equal(samples[0][1], 0, 'closed at first');
    assert.ok(full > 30, `open height ${full}`);
    assert.ok(samples.some(([, h]) => h > 0 && h < full), `grows through in-between heights: ${JSON.stringify(samples)}`);
    const reached = samples.find(([, h]) => h === full)[0];
    assert.ok(reached >= ms * 0.8, `reaches its height after ${reached} ms`);
    assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
    await context.close();
  });
}

for (const [role, navName, path, entry] of [[3, 'Learner menu', '/app/', 'My Courses'], [1, 'Staff menu', '/panel/', 'Quiz Reports']]) {
  test(`the collapsed ${navName.toLowerCase()} shows icons and a tooltip to the right`, async () => {
    const { page, context } = await visit({ role }, path);
    const nav = page.getByRole('navigation', { name: navName });
    await nav.locator('.nav-label').first().waitFor();
    await page.getByRole('button', { name: 'Toggle sidebar' }).click();
    await page.waitForFunction((name) => document.querySelector(`nav[aria-label="${name}"]`)?.getBoundingClientRect().width === 72, navName);
    // nothing but icons: every entry has its picture and no visible label
    const entries = await nav.locator('.nav-link').evaluateAll((els) =>
      els.filter((e) => e.offsetParent !== null).map((e) => ({
        icon: Boolean(e.querySelector('svg.nav-icon')),
        label: e.querySelector('.nav-label')?.getBoundingClientRect().width ?? 0,
        fits: e.scrollWidth <= e.clientWidth,
      })),
    );
    assert.ok(entries.length > 5);
    assert.ok(entries.every((e) => e.icon && e.label === 0 && e.fits), JSON.stringify(entries));
    const link = nav.getByRole('link', { name: entry });
    await link.hover();
    const tip = page.getByRole('tooltip', { name: entry });
    await tip.waitFor();
    const [a, b] = [await link.boundingBox(), await tip.boundingBox()];
    assert.ok(b.x >= a.x + a.width, `tooltip at ${b.x}, entry ends at ${a.x + a.width}`);
    assert.ok(b.y < a.y + a.height && b.y + b.height > a.y, 'tooltip beside the entry');
    await context.close();
  });
}

for (const [role, path] of [[3, '/app/'], [1, '/panel/']]) {
  test(`signed in on ${path}, the first screen loads the page's own chunks and the frame's, no linked page's`, async () => {
    const p = await openPage(env, { role });
    const pageChunks = new Set();
    p.page.on('request', (r) => {
      const m = /\/_next\/static\/chunks\/pages\/(.+)-[0-9a-f]+\.js$/.exec(new URL(r.url()).pathname);
      if (m) pageChunks.add(m[1]);
    });
    await p.page.goto(p.url(path));
    const links = p.page.locator('a.nav-link');
    await links.first().waitFor();
    assert.ok((await links.count()) >= 3, 'the sidebar lists pages');
    await p.page.waitForLoadState('networkidle');
    const others = [...pageChunks].filter((n) => n !== '_app');
    assert.ok(pageChunks.has('_app'), [...pageChunks].join(', '));
    assert.ok(others.length <= 1, `chunks of other pages: ${others.join(', ')}`);
    await p.context.close();
  });
}
