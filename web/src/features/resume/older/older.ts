// The older in-page editor's résumé: a list of single-entry parts, each with its own fields.

export interface OlderPart {
  id: string;
  name: string;
  header?: string;
  /** One entry; a list only in parts written elsewhere. */
  values: Record<string, unknown> | Record<string, unknown>[];
  /** Field name → shown. */
  status: Record<string, boolean>;
}

interface Kind {
  label: string;
  fields: { key: string; label: string; list?: boolean; long?: boolean }[];
}

/** The parts the editor offers, with their fields in the order they are shown. */
export const olderKinds: Record<string, Kind> = {
  profile: {
    label: 'Profile',
    fields: [
      { key: 'name', label: 'Name' },
      { key: 'title', label: 'Title' },
      { key: 'email', label: 'Email' },
      { key: 'phone', label: 'Phone' },
      { key: 'location', label: 'Location' },
      { key: 'url', label: 'Link' },
    ],
  },
  summary: { label: 'Professional Summary', fields: [{ key: 'summary', label: 'Summary', long: true }] },
  education: {
    label: 'Education',
    fields: [
      { key: 'name', label: 'School' },
      { key: 'degree', label: 'Degree' },
      { key: 'startDate', label: 'Start Date' },
      { key: 'endDate', label: 'End Date' },
      { key: 'location', label: 'Location' },
      { key: 'description', label: 'Description', long: true },
    ],
  },
  workExperience: {
    label: 'Work Experience',
    fields: [
      { key: 'name', label: 'Company' },
      { key: 'title', label: 'Job Title' },
      { key: 'startDate', label: 'Start Date' },
      { key: 'endDate', label: 'End Date' },
      { key: 'location', label: 'Location' },
      { key: 'bulletList', label: 'Points', list: true },
    ],
  },
  certificate: {
    label: 'Certificate',
    fields: [
      { key: 'title', label: 'Title' },
      { key: 'url', label: 'Link' },
      { key: 'description', label: 'Description', long: true },
    ],
  },
  achievements: { label: 'Achievements', fields: [{ key: 'title', label: 'Title' }, { key: 'description', label: 'Description', long: true }] },
  hobbies: { label: 'Hobbies', fields: [{ key: 'title', label: 'Title' }, { key: 'description', label: 'Description', long: true }] },
  customSection: { label: 'Custom Section', fields: [{ key: 'title', label: 'Title' }, { key: 'description', label: 'Description', long: true }] },
  custom: { label: 'Custom', fields: [{ key: 'description', label: 'Description', long: true }] },
};

export const kindOf = (name: string): Kind => olderKinds[name] ?? { label: name, fields: [{ key: 'description', label: 'Description', long: true }] };

/** "Enter Work Experience Header" and the like. */
export const headerPlaceholder = (name: string) => `Enter ${kindOf(name).label} Header`;

export const headerOf = (p: OlderPart) => (p.header && p.header.trim()) || kindOf(p.name).label;

export function newPart(name: string, now: number = Date.now()): OlderPart {
  const kind = kindOf(name);
  return {
    id: `${name}-${now}`,
    name,
    header: kind.label,
    values: Object.fromEntries(kind.fields.map((f) => [f.key, f.list ? [''] : ''])),
    status: Object.fromEntries(kind.fields.map((f) => [f.key, true])),
  };
}

/** What "Add Section" offers: the parts not present yet, and a custom part always. */
export const addablePartNames = (parts: OlderPart[]) =>
  Object.keys(olderKinds).filter((n) => n === 'customSection' || !parts.some((p) => p.name === n));

const filled = (v: unknown) =>
  typeof v === 'string' ? v.trim() !== '' : typeof v === 'number' ? true : Array.isArray(v) ? v.some(filled) : false;

export interface PartCompletion {
  part: OlderPart;
  score: number;
  /** Labels of the counted fields left empty. */
  missing: string[];
}

/** k / f × 100 over the counted fields: the shown ones of one entry, every field of every entry in a list. */
export function partCompletion(part: OlderPart): PartCompletion {
  const kind = kindOf(part.name);
  const label = (key: string) => kind.fields.find((f) => f.key === key)?.label ?? key;
  const counted: [string, unknown][] = Array.isArray(part.values)
    ? part.values.flatMap((entry) => Object.entries(entry ?? {}))
    : Object.entries(part.values ?? {}).filter(([k]) => part.status?.[k] !== false);
  const missing = [...new Set(counted.filter(([, v]) => !filled(v)).map(([k]) => label(k)))];
  const k = counted.filter(([, v]) => filled(v)).length;
  return { part, score: counted.length ? (k / counted.length) * 100 : 0, missing };
}

/** The average over parts, at most 100, whole. */
export function completionScore(parts: OlderPart[]): number {
  if (!parts.length) return 0;
  const avg = parts.reduce((s, p) => s + partCompletion(p).score, 0) / parts.length;
  return Math.min(100, Math.round(avg));
}

export function completionText(c: PartCompletion): string {
  const part = headerOf(c.part);
  return c.missing.length
    ? `Some fields in your ${part} section are incomplete. A partial resume may deter hiring managers. Ensure you fill in these fields: ${c.missing.join(', ')}`
    : `Great work! All fields in your ${part} section are complete, providing a professional and thorough presentation.`;
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const s = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');
const list = (v: unknown) => (Array.isArray(v) ? v.map(s) : []);

function allOn(values: Obj): Record<string, boolean> {
  return Object.fromEntries(Object.keys(values).map((k) => [k, true]));
}

function split(date: string): [string, string] {
  const [a, b] = date.split(/\s+-\s+/);
  return [a ?? '', b ?? ''];
}

/** Parts of the builder's shape, one entry each, in the editor's own names. */
function fromCurrent(name: string, values: unknown, id: string): OlderPart[] {
  const part = (n: string, v: Obj, i: number, header?: string): OlderPart => ({ id: `${id}-${i}`, name: n, header: header ?? kindOf(n).label, values: v, status: allOn(v) });
  const entries = Array.isArray(values) ? values.filter(isObj) : [];
  switch (name) {
    case 'profile':
      return isObj(values) ? [part('profile', { name: s(values.name), title: s(values.headline), email: s(values.email), phone: s(values.phone), location: s(values.location), url: s(values.url) }, 0)] : [];
    case 'summary':
      return s(values).trim() ? [part('summary', { summary: s(values) }, 0)] : [];
    case 'workExperiences':
      return entries.map((e, i) => {
        const [start, end] = split(s(e.date));
        return part('workExperience', { name: s(e.company), title: s(e.jobTitle), startDate: start, endDate: end, location: '', bulletList: list(e.descriptions) }, i);
      });
    case 'educations':
      return entries.map((e, i) => {
        const [start, end] = split(s(e.date));
        return part('education', { name: s(e.school), degree: s(e.degree), startDate: start, endDate: end, location: '', description: [s(e.gpa) && `GPA ${s(e.gpa)}`, ...list(e.descriptions)].filter(Boolean).join('\n') }, i);
      });
    case 'projects':
      return entries.map((e, i) => part('customSection', { title: s(e.project), description: [s(e.date), ...list(e.descriptions)].filter(Boolean).join('\n') }, i, 'Projects'));
    case 'certificate':
    case 'certificates':
      return entries.map((e, i) => part('certificate', { title: s(e.title), url: s(e.url), description: s(e.description) }, i));
    case 'achievements':
    case 'hobbies':
      return entries.map((e, i) => part(name, { title: s(e.title), description: s(e.description) }, i));
    case 'skills': {
      const v = isObj(values) ? values : {};
      const names = [...(Array.isArray(v.featuredSkills) ? v.featuredSkills.filter(isObj).map((x) => s(x.skill)) : []), ...list(v.descriptions)].filter((x) => x.trim());
      return names.length ? [part('custom', { description: names.join(', ') }, 0, 'Skills')] : [];
    }
    case 'custom': {
      const lines = isObj(values) ? list(values.descriptions) : [];
      return lines.some((l) => l.trim()) ? [part('custom', { description: lines.join('\n') }, 0)] : [];
    }
    default:
      return [];
  }
}

const currentNames = new Set(['workExperiences', 'educations', 'projects', 'skills', 'certificates', 'settings']);

/**
 * Whether the stored `section` was written by the builder (lists of entries, no status): such a
 * résumé has projects, skills and settings the older parts cannot hold.
 */
export function isBuilderShape(section: unknown): boolean {
  let v: unknown = section;
  if (typeof v === 'string') {
    try {
      v = JSON.parse(v);
    } catch {
      return false;
    }
  }
  if (!Array.isArray(v)) return false;
  const raw = v.filter(isObj).filter((p) => typeof p.name === 'string');
  return raw.some((p) => currentNames.has(p.name as string)) && !raw.some((p) => p.status !== undefined);
}

/** The stored `section` as the editor's parts; null for text that cannot be read. */
export function readOlderParts(section: unknown): OlderPart[] | null {
  let v: unknown = section;
  if (v === null || v === undefined) return [];
  if (typeof v === 'string') {
    if (['', 'undefined', 'null'].includes(v.trim())) return [];
    try {
      v = JSON.parse(v);
    } catch {
      return null;
    }
  }
  if (!Array.isArray(v)) return null;
  const raw = v.filter(isObj).filter((p) => typeof p.name === 'string');
  // Parts written by the builder hold lists and carry no status.
  const current = raw.some((p) => currentNames.has(p.name as string)) && !raw.some((p) => p.status !== undefined);
  const out: OlderPart[] = [];
  raw.forEach((p, i) => {
    const id = s(p.id) || `${p.name}-${i}`;
    if (current) {
      out.push(...fromCurrent(p.name as string, p.values, id));
      return;
    }
    const values = isObj(p.values) ? p.values : Array.isArray(p.values) && isObj(p.values[0]) && p.values.length === 1 ? p.values[0] : Array.isArray(p.values) ? (p.values.filter(isObj) as Obj[]) : {};
    const status = isObj(p.status) ? (Object.fromEntries(Object.entries(p.status).filter(([, x]) => typeof x === 'boolean')) as Record<string, boolean>) : {};
    out.push({ id, name: p.name as string, header: s(p.header) || kindOf(p.name as string).label, values: values as OlderPart['values'], status });
  });
  return out;
}

/** Pages of parts: a new page starts when the next part would make the page taller than `pageHeight`. */
export function paginate(heights: number[], pageHeight = 1103.76): number[][] {
  const pages: number[][] = [];
  let used = 0;
  heights.forEach((h, i) => {
    if (!pages.length || (used + h > pageHeight && pages[pages.length - 1].length > 0)) {
      pages.push([]);
      used = 0;
    }
    pages[pages.length - 1].push(i);
    used += h;
  });
  return pages;
}
