import { describe, expect, it } from 'vitest';
import JSZip from 'jszip';
import {
  BundleError, buildBundle, bundleItems, bundleLabel, bundleSummary, cleanName, nameAllocator, resourceErrorText, runningTotal, tooLargeText,
} from '@/features/courses/resources';
import type { TreeNode } from '@/features/courses/records';

describe('resource file names', () => {
  it.each([
    ['Notes', 'a/notes.pdf', 'Notes.pdf'],
    ['a\\b/c:d*e?f"g<h>i|j', 'x.pdf', 'a-b-c-d-e-f-g-h-i-j.pdf'],
    ['  Week \t 1\n\nslides  ', 'x.PPTX', 'Week 1 slides.PPTX'],
    ['x'.repeat(100), 'x.pdf', `${'x'.repeat(80)}.pdf`],
    [`${'y'.repeat(79)}   z`, 'x.pdf', `${'y'.repeat(79)}.pdf`],
    ['...hidden', 'x.txt', 'hidden.txt'],
    ['', 'x.zip', 'resource.zip'],
    ['..', 'x.zip', 'resource.zip'],
    ['   ', 'noext', 'resource'],
    ['Notes', 'folder.v2/file', 'Notes'],
  ])('%j with key %j → %j', (title, key, name) => {
    expect(nameAllocator()(title, key)).toBe(name);
  });

  it('numbers repeats, whatever their letter case', () => {
    const next = nameAllocator();
    expect([next('Notes', 'a.pdf'), next('Notes', 'b.pdf'), next('notes', 'c.pdf'), next('Notes', 'd.txt')]).toEqual(['Notes.pdf', 'Notes (2).pdf', 'notes (3).pdf', 'Notes.txt']);
  });

  it('never leaves a separator in a name', () => {
    expect(cleanName('../../etc/passwd')).toBe('-..-etc-passwd');
  });
});

describe('the running total', () => {
  it('stops only once the total passes the limit', () => {
    const over = runningTotal(100);
    expect([over(60), over(40), over(1)]).toEqual([false, false, true]);
  });
});

describe('download error texts', () => {
  it.each([
    [{ status: 403 }, 'That download link has expired. Please try again.'],
    [{ status: 400 }, 'Invalid request. Please check your input.'],
    [{ status: 401 }, 'You are not authorized to perform this action. Please log in.'],
    [{ status: 404 }, 'The resource could not be found.'],
    [{ status: 500 }, "We're experiencing server issues. Please try again later."],
    [{ status: 502 }, 'An unexpected error occurred while downloading the resource. Please try again.'],
    [null, 'Unable to connect to the server. Please check your internet connection.'],
    [{ status: 403, message: 'Quota used up' }, 'Quota used up'],
    [{ status: 500, message: '  ' }, "We're experiencing server issues. Please try again later."],
  ])('%j → %s', (failure, text) => {
    expect(resourceErrorText(failure)).toBe(text);
  });
});

const withAttachments = (n: TreeNode, ...keys: [number, string][]): TreeNode => ({ ...n, attachments: keys.map(([id, resource_key]) => ({ id, resource_key })) });
const tree: TreeNode[] = [
  withAttachments(
    {
      id: 1, kind: 'SECTION', title: 'Notes', position: 1,
      children: [withAttachments({ id: 2, kind: 'CONTENT', title: 'Notes', position: 1, children: [] }, [20, 'l/notes.pdf'], [21, ''])],
    },
    [10, 's/notes.pdf'],
  ),
];

describe('the bundle', () => {
  it('walks from the node up, nearest first, skipping attachments without a key', () => {
    expect(bundleItems(tree, 2).map((i) => [i.attachment.id, i.owner])).toEqual([[20, 'Notes'], [10, 'Notes']]);
    expect(bundleItems(tree, 1).map((i) => i.attachment.id)).toEqual([10]);
    expect(bundleLabel(1)).toBe('Download Resource');
    expect(bundleLabel(2)).toBe('Download Resources (2)');
  });

  const blobOf = (size: number) => new Blob([new Uint8Array(size)]);

  it('zips linked items under cleaned, numbered names and reports the stages', async () => {
    const stages: unknown[] = [];
    const got: string[] = [];
    const { zip, saved } = await buildBundle(bundleItems(tree, 2), { 20: 'https://f/20', 10: 'https://f/10' }, (s) => stages.push(s), {
      download: async (url) => {
        got.push(url);
        return blobOf(3);
      },
    });
    expect(saved).toBe(2);
    expect(got).toEqual(['https://f/20', 'https://f/10']);
    expect(stages).toEqual([{ downloading: 1, of: 2 }, { downloading: 2, of: 2 }, 'zipping']);
    const read = await JSZip.loadAsync(await zip.arrayBuffer());
    expect(Object.keys(read.files).sort()).toEqual(['Notes (2).pdf', 'Notes.pdf']);
  });

  it.each([
    ['no item has a link', {}, async () => blobOf(1), 'The resource could not be found.'],
    ['the total passes the limit', { 20: 'u', 10: 'v' }, async () => blobOf(60), tooLargeText],
    ['a link has expired', { 20: 'u' }, async () => Promise.reject({ status: 403 }), 'That download link has expired. Please try again.'],
    ['there is no reply', { 20: 'u' }, async () => Promise.reject(null), 'Unable to connect to the server. Please check your internet connection.'],
  ])('fails with its text when %s', async (_, links, download, text) => {
    const run = buildBundle(bundleItems(tree, 2), links as Record<string, string>, () => undefined, { download, limit: 100 });
    await expect(run).rejects.toBeInstanceOf(BundleError);
    await expect(run).rejects.toThrow(text);
  });

  it('gives up on a download that takes too long', async () => {
    const hang = (_: string, signal: AbortSignal) => new Promise<Blob>((_, reject) => signal.addEventListener('abort', () => reject(null)));
    await expect(buildBundle(bundleItems(tree, 1), { 10: 'u' }, () => undefined, { download: hang, timeoutMs: 20 })).rejects.toThrow('Unable to connect');
  });

  it('sums up what was saved', () => {
    expect(bundleSummary(2, 2)).toEqual({ type: 'success', text: 'Saved 2 resources as resources.zip' });
    expect(bundleSummary(2, 2, 'resources (2).zip')).toEqual({ type: 'success', text: 'Saved 2 resources as resources (2).zip' });
    expect(bundleSummary(1, 3)).toEqual({ type: 'warning', text: 'Saved 1 of 3 resources — the rest are no longer available.' });
  });
});
