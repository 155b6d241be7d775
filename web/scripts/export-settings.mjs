// The settings in which the test export differs from the release one. The release export takes
// them from .env.production; the test export points them at the fake platform server (which also
// stands in for the analytics service) and the fake checkout the browser tests route.
//
// The bundles read these settings from one JSON text (next.config.mjs), never as literals a
// minifier could fold, so the test export is the release export with that text swapped
// (scripts/build-test.mjs).
import fs from 'node:fs';
import path from 'node:path';

// the browser tests route this address to a fake checkout (test/browser/checkout.mjs)
export const testCheckout = { script: 'https://checkout.tamsket.com/v1/checkout.js', keyId: 'ck_test_fake_checkout' };

export function testSettings(port) {
  return {
    NEXT_PUBLIC_BASE_URL: `http://127.0.0.1:${port}/api/v1`,
    NEXT_PUBLIC_ANALYTICS_HOST: `http://127.0.0.1:${port}/analytics`,
    NEXT_PUBLIC_ANALYTICS_KEY: 'tst_fakeAnalyticsProjectKey000000000000000000000',
    NEXT_PUBLIC_CHECKOUT_SCRIPT: testCheckout.script,
    NEXT_PUBLIC_CHECKOUT_KEY_ID: testCheckout.keyId,
  };
}

export const settingNames = Object.keys(testSettings(0));

// Quotes, backslashes and line breaks would be escaped differently by the minifier, and the text
// is found in the bundles as it is written here.
const plain = /^[^'"\\\n\r\u2028\u2029]*$/;

/** The JSON text of the settings that `env` sets, in a fixed order. */
export function settingsText(env) {
  const set = settingNames.filter((name) => env[name] != null);
  for (const name of set) {
    if (!plain.test(env[name])) throw new Error(`${name} may not hold quotes, backslashes or line breaks`);
  }
  return JSON.stringify(Object.fromEntries(set.map((name) => [name, env[name]])));
}

/** The forms a string literal holding `text` takes in emitted scripts. */
export function literalForms(text) {
  return [JSON.stringify(text), `'${text}'`, `\`${text}\``];
}

/** The export's files that may carry the settings text. */
export const textFile = /\.(html|js|mjs|json|css|txt|map)$/;

/** `content` with the settings text `from` written as `to`, in each of its literal forms; and how many were. */
export function swapSettings(content, from, to) {
  const forms = literalForms(to);
  let count = 0;
  literalForms(from).forEach((form, i) => {
    const parts = content.split(form);
    count += parts.length - 1;
    content = parts.join(forms[i]);
  });
  return { content, count };
}

const files = (dir, rel = '') =>
  fs.readdirSync(path.join(dir, rel), { withFileTypes: true }).flatMap((e) => {
    const r = path.join(rel, e.name);
    return e.isDirectory() ? files(dir, r) : [r];
  });

/** The words by which a value is recognised in an export: itself and, for an address, its host. */
const marks = (value) => {
  const found = [value];
  try {
    found.push(new URL(value).host);
  } catch {
    // not an address
  }
  return found.filter((m) => m.length >= 6);
};

/**
 * Copies the release export `releaseDir` to `into` with every settings text swapped for the one
 * of `settings`. Returns why that cannot be done (a changed setting found outside the text, no
 * text, two texts), or null when done.
 */
export function deriveExport(releaseDir, into, settings) {
  if (!fs.existsSync(path.join(releaseDir, 'index.html'))) return 'there is no release export (out/)';
  const all = files(releaseDir);
  const texts = new Map(); // file -> content, for the text files
  for (const f of all) if (textFile.test(f)) texts.set(f, fs.readFileSync(path.join(releaseDir, f), 'utf8'));

  // The release settings text, as the bundles carry it: JSON starting with the API base.
  const found = new Set();
  const literal = /(["'`])(\{\\?"NEXT_PUBLIC_BASE_URL\\?":.*?\})\1/g;
  for (const content of texts.values()) {
    for (const m of content.matchAll(literal)) found.add(m[1] === '"' ? JSON.parse(m[0]) : m[2]);
  }
  if (found.size === 0) return 'the release export carries no settings text';
  if (found.size > 1) return `the release export carries ${found.size} different settings texts`;
  const [releaseText] = found;
  const release = JSON.parse(releaseText);
  if (settingsText(release) !== releaseText) return 'the release settings text holds other settings';
  const testText = settingsText(settings);

  // What would betray a release setting left behind: the values the test export changes.
  const changed = settingNames.filter((n) => release[n] != null && release[n] !== settings[n]);
  const words = [...new Set(changed.flatMap((n) => marks(release[n])))];

  fs.rmSync(into, { recursive: true, force: true });
  let swapped = 0;
  for (const f of all) {
    const to = path.join(into, f);
    fs.mkdirSync(path.dirname(to), { recursive: true });
    if (!texts.has(f)) {
      fs.copyFileSync(path.join(releaseDir, f), to);
      continue;
    }
    const { content, count: here } = swapSettings(texts.get(f), releaseText, testText);
    const left = words.find((w) => content.includes(w));
    if (left) return `${f} carries "${left}" outside the settings text`;
    // a file without the text keeps its bytes as they are
    if (here) fs.writeFileSync(to, content);
    else fs.copyFileSync(path.join(releaseDir, f), to);
    swapped += here;
  }
  return swapped ? null : 'no settings text was swapped';
}
