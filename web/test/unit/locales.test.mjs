// @vitest-environment node
import { describe, expect, it } from 'vitest';
import fs from 'node:fs';
import path from 'node:path';

const dir = path.resolve(__dirname, '../../public/locales');
const codes = ['ae', 'da', 'de', 'el', 'en', 'es', 'fr', 'hu', 'it', 'ja', 'pl', 'pt', 'ru', 'sv', 'tr', 'zh'];

describe('locale files', () => {
  const files = Object.fromEntries(codes.map((c) => [c, JSON.parse(fs.readFileSync(path.join(dir, `${c}.json`), 'utf8'))]));

  it('exist for exactly the 16 languages', () => {
    expect(fs.readdirSync(dir).sort()).toEqual(codes.map((c) => `${c}.json`));
  });

  it('hold the same 126 lower-case keys with text values', () => {
    const keys = Object.keys(files.en).sort();
    expect(keys).toHaveLength(126);
    for (const c of codes) {
      expect(Object.keys(files[c]).sort(), c).toEqual(keys);
      for (const k of keys) expect(typeof files[c][k], `${c}.${k}`).toBe('string');
    }
    for (const k of keys) expect(k).toBe(k.toLowerCase());
  });
});
