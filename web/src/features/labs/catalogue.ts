// Lab records and the thirteen labs that ship with the interface.

/** A lab as the server lists it, or one of the built-in ones. Server flags may come as 0/1. */
export interface LabRecord {
  id: number;
  name: string;
  url: string;
  thumbnail?: string | null;
  is_external?: unknown;
  is_logged?: unknown;
  is_saved?: unknown;
  order_for_sort?: number;
  created_at?: string;
  updated_at?: string;
  is_downloadable?: unknown;
  category_name?: string;
}

/** A server flag: true, 1, "1" or "true". */
export const flag = (v: unknown): boolean => v === true || v === 1 || v === '1' || v === 'true';

const fixed = '2024-01-01T00:00:00.000Z';
const lab = (id: number, name: string, url: string, thumbnail: string, external: boolean, logged: boolean, saved: boolean, order: number): LabRecord => ({
  id,
  name,
  url,
  thumbnail,
  is_external: external,
  is_logged: logged,
  is_saved: saved,
  order_for_sort: order,
  created_at: fixed,
  updated_at: fixed,
});

/** In table order; `sortedCatalogue` gives the order pages show. */
export const builtInLabs: readonly LabRecord[] = Object.freeze([
  lab(1, 'Web Development', '/virtual_labs/web', '/assets/images/web.jpg', false, false, true, 1),
  lab(2, 'MySQL', '/virtual_labs/sql', '/assets/images/mysql.png', false, false, true, 1),
  lab(33, 'IOT', '/virtuals/iot/circuitjs.html', '/assets/images/iot.png', false, true, false, 2),
  lab(34, 'Networking', '/virtuals/networking/index.html', '/assets/images/networking.jpg', false, true, false, 2),
  lab(35, 'Cyber Security', '/virtuals/cybersecurity/index.html', '/assets/images/cyber_security.jpg', false, true, false, 2),
  lab(36, 'C', '/virtual_labs/ide/?lang=1', '/assets/images/c.png', true, true, false, 3),
  lab(37, 'C++', '/virtual_labs/ide/?lang=2', '/assets/images/cpp.png', true, true, false, 4),
  lab(38, 'Python', '/virtual_labs/ide/?lang=71', '/assets/images/python.png', true, true, false, 5),
  lab(39, 'Python for ML', '/virtual_labs/ide/?lang=72', '/assets/images/ml.png', true, true, false, 6),
  lab(40, 'Java', '/virtual_labs/ide/?lang=4', '/assets/images/java.png', true, true, false, 7),
  lab(41, 'JavaScript', '/virtual_labs/ide/?lang=63', '/assets/images/js.png', true, true, false, 8),
  lab(43, 'TypeScript', '/virtual_labs/ide/?lang=74', '/assets/images/ide/typescript.svg', true, true, false, 8),
  lab(42, 'PHP', '/virtual_labs/ide/?lang=68', '/assets/images/php.png', true, true, false, 9),
]);

export const builtInLabIds: ReadonlySet<number> = new Set(builtInLabs.map((l) => l.id));

/** By `order_for_sort` only; equal values keep the table order (Array.prototype.sort is stable). */
export function sortedCatalogue(labs: readonly LabRecord[] = builtInLabs): LabRecord[] {
  return [...labs].sort((a, b) => (a.order_for_sort ?? 0) - (b.order_for_sort ?? 0));
}

export const builtInLab = (id: unknown): LabRecord | undefined => builtInLabs.find((l) => String(l.id) === String(id));

/** A lab that is part of the interface: its address is one of the interface's own paths. */
export const isBuiltIn = (lab: Pick<LabRecord, 'url'>): boolean => typeof lab.url === 'string' && lab.url.startsWith('/');

/** A name matches when it holds every blank-separated word of the search, in any letter case. */
export function matchesSearch(name: string, search: string): boolean {
  const words = search.toLowerCase().split(/\s+/).filter(Boolean);
  const n = String(name ?? '').toLowerCase();
  return words.every((w) => n.includes(w));
}
