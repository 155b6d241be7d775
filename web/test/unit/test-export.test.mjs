// @vitest-environment node
import { afterEach, describe, expect, it } from 'vitest';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { deriveExport, settingsText, testSettings } from '../../scripts/export-settings.mjs';

const release = {
  NEXT_PUBLIC_BASE_URL: 'https://platform.example.org/api/v1',
  NEXT_PUBLIC_ANALYTICS_HOST: 'https://stats.example.org',
  NEXT_PUBLIC_CHECKOUT_SCRIPT: 'https://checkout.tamsket.com/v1/checkout.js',
  NEXT_PUBLIC_CHECKOUT_KEY_ID: 'ck_live_public',
};
const text = settingsText(release);
const test = testSettings(4321);
const testText = settingsText(test);

const dirs = [];
afterEach(() => {
  for (const d of dirs.splice(0)) fs.rmSync(d, { recursive: true, force: true });
});
/** A release export of the given files; returns [export folder, folder to derive into]. */
const exportOf = (tree) => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'derive-'));
  dirs.push(root);
  const from = path.join(root, 'out');
  for (const [name, content] of Object.entries({ 'index.html': '<html></html>', ...tree })) {
    fs.mkdirSync(path.dirname(path.join(from, name)), { recursive: true });
    fs.writeFileSync(path.join(from, name), content);
  }
  return [from, path.join(root, 'out-test')];
};
const read = (dir, name) => fs.readFileSync(path.join(dir, name), 'utf8');

describe('the test export made from the release one', () => {
  it('swaps the settings text in each quoting the minifier writes, and nothing else', () => {
    const picture = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0xff, 0xfe, 0x00]);
    const [from, into] = exportOf({
      '_next/static/chunks/a.js': `let s=JSON.parse('${text}').NEXT_PUBLIC_BASE_URL,t=JSON.parse('${text}').NEXT_PUBLIC_ANALYTICS_KEY??"";`,
      '_next/static/chunks/b.js': `x=JSON.parse(${JSON.stringify(text)})["NEXT_PUBLIC_CHECKOUT_KEY_ID"];`,
      'sign_in/index.html': '<html><body>sign in</body></html>',
      'logo.png': picture,
    });
    expect(deriveExport(from, into, test)).toBeNull();
    expect(read(into, '_next/static/chunks/a.js')).toBe(
      `let s=JSON.parse('${testText}').NEXT_PUBLIC_BASE_URL,t=JSON.parse('${testText}').NEXT_PUBLIC_ANALYTICS_KEY??"";`,
    );
    expect(read(into, '_next/static/chunks/b.js')).toBe(`x=JSON.parse(${JSON.stringify(testText)})["NEXT_PUBLIC_CHECKOUT_KEY_ID"];`);
    expect(read(into, 'sign_in/index.html')).toBe(read(from, 'sign_in/index.html'));
    expect(fs.readFileSync(path.join(into, 'logo.png')).equals(picture)).toBe(true);
    // a setting the release export leaves out (the analytics key) is in the test text
    expect(JSON.parse(testText).NEXT_PUBLIC_ANALYTICS_KEY).toBe(test.NEXT_PUBLIC_ANALYTICS_KEY);
  });

  it.each([
    ['a changed address outside the text', { 'a.js': `JSON.parse('${text}');`, 'help/index.html': '<a href="https://platform.example.org/help">' }, 'help/index.html carries "platform.example.org"'],
    ['a host folded in by the build', { 'a.js': `JSON.parse('${text}');fetch("//stats.example.org/e")` }, 'carries "stats.example.org"'],
    ['a changed key inlined as a literal', { 'a.js': `JSON.parse('${text}');k="ck_live_public"` }, 'carries "ck_live_public"'],
    ['no settings text', { 'a.js': 'console.log(1)' }, 'no settings text'],
    ['two settings texts', { 'a.js': `JSON.parse('${text}')`, 'b.js': `JSON.parse('${settingsText({ ...release, NEXT_PUBLIC_BASE_URL: 'https://other.example.org/api/v1' })}')` }, '2 different settings texts'],
  ])('refuses %s', (_, tree, why) => {
    const [from, into] = exportOf(tree);
    expect(deriveExport(from, into, test)).toContain(why);
  });

  it('refuses without a release export', () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'derive-'));
    dirs.push(root);
    expect(deriveExport(path.join(root, 'out'), path.join(root, 'out-test'), test)).toContain('no release export');
  });

  it('a value with a quote or a line break is not a setting the text can carry', () => {
    expect(() => settingsText({ NEXT_PUBLIC_BASE_URL: "https://p.example/a'b" })).toThrow('NEXT_PUBLIC_BASE_URL may not hold');
    expect(() => settingsText({ NEXT_PUBLIC_BASE_URL: 'https://p.example/\n' })).toThrow('NEXT_PUBLIC_BASE_URL may not hold');
  });
});
