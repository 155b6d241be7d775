import { describe, expect, it, vi } from 'vitest';
import JSZip from 'jszip';
import { applyServerCode, emptyProject, projectFrom, textsOf } from '@/features/webdev/files';
import { baseName, isPackageName, readPackage, writePackage } from '@/features/webdev/package';
import { previewDocument } from '@/features/webdev/preview';

async function zipOf(entries: Record<string, string>) {
  const zip = new JSZip();
  for (const [n, v] of Object.entries(entries)) zip.file(n, v);
  return zip.generateAsync({ type: 'uint8array' });
}

/** JSZip folds "../" away when writing; the names are patched in the bytes (same length). */
function renamed(data: Uint8Array, from: string, to: string) {
  const text = Buffer.from(data).toString('latin1').split(from).join(to);
  return new Uint8Array(Buffer.from(text, 'latin1'));
}

describe('project packages', () => {
  it('reads the four files and ignores any other entry', async () => {
    const data = await zipOf({ 'index.html': '<h1>x</h1>', 'style.css': 'p{}', 'style.scss': '$a:1;', 'script.js': 'f()', 'readme.txt': 'hello', 'dir/script.js': 'nested' });
    const { texts, entries } = await readPackage(data);
    expect(texts).toEqual({ 'index.html': '<h1>x</h1>', 'style.css': 'p{}', 'style.scss': '$a:1;', 'script.js': 'f()' });
    expect(entries.sort()).toEqual(['index.html', 'script.js', 'style.css', 'style.scss']);
  });

  it('takes no entry whose written name only looks like a file name after folding', async () => {
    const data = await zipOf({ 'index.html': '<h1>x</h1>', 'zz/script.js': 'evil()' });
    const { texts } = await readPackage(renamed(data, 'zz/script.js', '../script.js'));
    expect(texts).toEqual({ 'index.html': '<h1>x</h1>' });
  });

  it('leaves a missing file empty when the package makes the whole project (examples)', async () => {
    const { texts } = await readPackage(await zipOf({ 'index.html': '<p>only</p>' }));
    expect(textsOf(projectFrom(texts))).toEqual({ 'index.html': '<p>only</p>', 'style.css': '', 'style.scss': '', 'script.js': '' });
  });

  it('rejects data that is no ZIP', async () => {
    await expect(readPackage(new TextEncoder().encode('plain text, not a zip'))).rejects.toThrow();
  });

  it('writes exactly the four entries, compressed, and reads them back', async () => {
    const files = projectFrom({ 'index.html': 'a'.repeat(5000), 'script.js': 'go()' });
    const blob = await writePackage(files);
    const zip = await JSZip.loadAsync(await blob.arrayBuffer());
    expect(Object.keys(zip.files).sort()).toEqual(['index.html', 'script.js', 'style.css', 'style.scss']);
    expect(blob.size).toBeLessThan(1000);
    expect((await readPackage(await blob.arrayBuffer())).texts['index.html']).toBe('a'.repeat(5000));
  });

  it.each([
    ['index.html', 'index'],
    ['style.scss', 'style'],
    ['script.min.js', 'script'],
  ])('the project name from entry %s is %s', (entry, name) => expect(baseName(entry)).toBe(name));

  it.each([
    ['site.ovx', true],
    ['SITE.OVX', true],
    ['x.zip', false],
    ['ovx', false],
  ])('%s is a package name: %s', (n, ok) => expect(isPackageName(n)).toBe(ok));
});

describe('server project code', () => {
  it('replaces the named files and ignores other keys', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const base = projectFrom({ 'style.css': 'kept' });
    const out = applyServerCode(base, JSON.stringify({ 'index.html': '<b>x</b>', '../etc/passwd': 'no', 'script.js': 'y()' }));
    expect(textsOf(out)).toEqual({ 'index.html': '<b>x</b>', 'style.css': 'kept', 'style.scss': '', 'script.js': 'y()' });
    expect(warn).toHaveBeenCalledTimes(1);
    warn.mockRestore();
  });

  it.each(['not json', '[1,2]', 'null'])('fails on code %s', (code) => {
    expect(() => applyServerCode(emptyProject(), code)).toThrow();
  });
});

describe('preview document', () => {
  it('puts the compiled SCSS, the CSS, the HTML and the script in that order', () => {
    expect(previewDocument({ compiledScss: 'a{b:c}', css: 'p{}', html: '<p>x</p>', js: 'go()' })).toBe(
      '<style>a{b:c}</style><style>p{}</style><body><p>x</p></body><script>go()</script>',
    );
  });
});
