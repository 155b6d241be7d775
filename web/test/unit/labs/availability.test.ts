import { describe, expect, it } from 'vitest';
import { availabilityOf, updateAvailable } from '@/features/labs/availability';
import { builtInLabs, sortedCatalogue } from '@/features/labs/catalogue';
import { embeddingOf } from '@/features/labs/embedding';
import type { DuzivevLabInfo, LabStoreState } from '@/features/labs/records';
import { percentOf, sizeText } from '@/features/labs/records';

const copy = (lab_id: number, downloaded_at: string): DuzivevLabInfo => ({ lab_id, name: `Lab ${lab_id}`, entry: 'index.html', updated_at: downloaded_at, downloaded_at, total_size: 2_500_000, file_count: 3 });
const state = (s: Partial<LabStoreState> = {}): LabStoreState => ({ ready: true, labs: {}, progress: {}, errors: {}, ...s });
const server = (id: number, extra: Record<string, unknown> = {}) => ({ id, name: `Lab ${id}`, url: 'https://labs.example/x', updated_at: '2024-06-01T00:00:00Z', ...extra });

describe('availability', () => {
  it.each([
    ['store not ready', server(5), state({ ready: false }), null],
    ['downloading', server(5), state({ progress: { 5: { lab_id: 5, done_files: 0, total_files: 0, done_bytes: 0, total_bytes: 0 } } }), 'downloading'],
    ['equal dates: ready, no update', server(5), state({ labs: { 5: copy(5, '2024-06-01T00:00:00Z') } }), 'downloaded'],
    ['server newer: update', server(5, { updated_at: '2024-07-01T00:00:00Z' }), state({ labs: { 5: copy(5, '2024-06-01T00:00:00Z') } }), 'update'],
    ['unparsable server date never offers an update', server(5, { updated_at: 'soon' }), state({ labs: { 5: copy(5, '2024-06-01T00:00:00Z') } }), 'downloaded'],
    ['unparsable local date never offers an update', server(5), state({ labs: { 5: copy(5, 'yesterday') } }), 'downloaded'],
    ['built in', builtInLabs[2], state(), 'built-in'],
    ['downloadable', server(5, { is_downloadable: 1 }), state(), 'downloadable'],
    ['not downloadable', server(5, { is_downloadable: false }), state(), 'unavailable'],
  ])('%s', (_what, lab, s, want) => {
    expect(availabilityOf(lab, s)).toBe(want);
  });

  it('compares dates, not texts', () => {
    expect(updateAvailable('2024-06-01T10:00:00+02:00', '2024-06-01T09:00:00Z')).toBe(false);
    expect(updateAvailable('2024-06-01T10:00:00Z', '2024-06-01T09:00:00+00:00')).toBe(true);
    expect(updateAvailable(undefined, '2024-06-01')).toBe(false);
  });

  it('percent and size texts', () => {
    expect(percentOf({ done_bytes: 5, total_bytes: 0 })).toBe(0);
    expect(percentOf({ done_bytes: 2, total_bytes: 5 })).toBe(40);
    expect([sizeText(2_540_000), sizeText(1_000_000), sizeText(999_999), sizeText(12)]).toEqual(['2.5 MB', '1.0 MB', '1000 KB', '1 KB']);
  });
});

describe('catalogue', () => {
  it('sorts by order only, keeping the table order for equal values', () => {
    expect(sortedCatalogue().map((l) => l.id)).toEqual([1, 2, 33, 34, 35, 36, 37, 38, 39, 40, 41, 43, 42]);
    const shuffled = [
      { id: 9, name: 'b', url: '/b', order_for_sort: 2 },
      { id: 8, name: 'a', url: '/a', order_for_sort: 1 },
      { id: 7, name: 'c', url: '/c', order_for_sort: 2 },
    ];
    expect(sortedCatalogue(shuffled).map((l) => l.id)).toEqual([8, 9, 7]);
  });
});

describe('embedding', () => {
  const lab = server(5, { is_downloadable: true });
  it.each([
    ['store not ready, online: the online address', state({ ready: false }), true, { kind: 'frame', src: 'https://labs.example/x' }],
    ['downloaded, offline: the device copy', state({ labs: { 5: copy(5, '2024-06-01') } }), false, { kind: 'frame', src: 'ovxlab://localhost/5/index.html' }],
    ['downloading', state({ progress: { 5: { lab_id: 5, done_files: 1, total_files: 3, done_bytes: 1, total_bytes: 3 } } }), true, { title: 'Downloading Lab 5…', message: '33% — it opens here as soon as the download finishes.' }],
    ['failed', state({ errors: { 5: 'Nope' } }), true, { title: 'This lab could not be downloaded', message: 'Nope' }],
    ['downloadable, online', state(), true, { title: 'This lab is not downloaded', message: 'Open it from the list to download it.' }],
    ['downloadable, offline', state(), false, { title: 'This lab needs an internet connection', message: 'Download it while connected to use it offline.' }],
  ])('%s', (_what, s, online, want) => {
    expect(embeddingOf(lab, s, online, lab.url)).toMatchObject(want);
  });

  it("says a lab that cannot be downloaded isn't in the desktop app", () => {
    expect(embeddingOf(server(6), state(), true, 'https://labs.example/x')).toMatchObject({ title: "This lab isn't available in the desktop app yet" });
  });
});
