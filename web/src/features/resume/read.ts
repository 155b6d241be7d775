// Reading a stored résumé: the current list of parts, and the two older shapes still on the server.
import {
  completeOrder, emptyResume, isSectionKey, type Certificate, type Education, type FeaturedSkill,
  type Project, type Resume, type ResumeSettings, type SectionKey, type Skills, type TitledEntry, type WorkExperience,
} from './model';

export type ReadResult = { ok: true; resume: Resume } | { ok: false };

type Obj = Record<string, unknown>;
interface Part {
  name: string;
  values: unknown;
  header?: unknown;
  status?: unknown;
}

const isObj = (v: unknown): v is Obj => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const str = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
/** The first of `keys` holding text. */
const pick = (o: Obj, ...keys: string[]) => {
  for (const k of keys) {
    const s = str(o[k]);
    if (s.trim()) return s;
  }
  return '';
};
const strings = (v: unknown): string[] =>
  Array.isArray(v) ? v.filter((x) => typeof x === 'string' || typeof x === 'number').map(str) : [];
const objects = (v: unknown): Obj[] => (Array.isArray(v) ? v.filter(isObj) : isObj(v) ? [v] : []);

/** Bullet points under any of their names: a list, or one description. */
function bullets(o: Obj): string[] {
  for (const k of ['descriptions', 'bulletList']) if (Array.isArray(o[k])) return strings(o[k]);
  const one = pick(o, 'description');
  return one ? [one] : [];
}

/** "{start} - {end}", "{start} - Present", or the stored date. */
function dateOf(o: Obj): string {
  const date = pick(o, 'date');
  if (date) return date;
  const start = pick(o, 'startDate');
  const end = pick(o, 'endDate');
  if (start && end) return `${start} - ${end}`;
  if (start) return `${start} - Present`;
  return end;
}

const work = (o: Obj): WorkExperience => ({
  company: pick(o, 'company', 'name'),
  jobTitle: pick(o, 'jobTitle', 'title', 'position', 'role'),
  date: dateOf(o),
  descriptions: bullets(o),
});
const education = (o: Obj): Education => ({
  school: pick(o, 'school', 'name', 'institute', 'college'),
  degree: pick(o, 'degree', 'title', 'course'),
  date: dateOf(o),
  gpa: pick(o, 'gpa', 'grade', 'cgpa', 'percentage'),
  descriptions: bullets(o),
});
const project = (o: Obj): Project => ({ project: pick(o, 'project', 'name', 'title'), date: dateOf(o), descriptions: bullets(o) });
const certificate = (o: Obj): Certificate => ({ title: pick(o, 'title', 'name'), url: pick(o, 'url', 'link'), description: pick(o, 'description') });
const titled = (o: Obj): TitledEntry => ({ title: pick(o, 'title', 'name'), description: pick(o, 'description') });

function profileOf(v: unknown, into: Resume['profile']) {
  const o = objects(v)[0];
  if (!o) return;
  into.name = pick(o, 'name');
  into.email = pick(o, 'email');
  into.phone = pick(o, 'phone');
  into.url = pick(o, 'url', 'link', 'linkedin', 'website');
  into.location = pick(o, 'location');
  into.headline = pick(o, 'headline', 'summary');
}

/** Plain text of a value: a string, an entry's text fields, or a list of either. */
function textOf(v: unknown): string {
  if (typeof v === 'string') return v;
  if (Array.isArray(v)) return v.map(textOf).filter((s) => s.trim()).join('\n');
  if (isObj(v)) {
    const b = bullets(v).filter((s) => s.trim());
    return pick(v, 'summary', 'text') || b.join('\n') || pick(v, 'title', 'name');
  }
  return '';
}

function skillsOf(v: unknown): Skills {
  if (isObj(v) && (Array.isArray(v.featuredSkills) || Array.isArray(v.descriptions))) {
    return {
      featuredSkills: objects(v.featuredSkills).map(skill),
      descriptions: strings(v.descriptions),
    };
  }
  const featuredSkills: FeaturedSkill[] = [];
  const descriptions: string[] = [];
  for (const o of objects(v)) {
    if (pick(o, 'skill', 'name', 'title')) featuredSkills.push(skill(o));
    descriptions.push(...bullets(o));
  }
  if (Array.isArray(v)) descriptions.push(...v.filter((s): s is string => typeof s === 'string'));
  return { featuredSkills, descriptions };
}

function skill(o: Obj): FeaturedSkill {
  const n = Number(o.rating ?? o.level ?? 0);
  return { skill: pick(o, 'skill', 'name', 'title'), rating: Number.isFinite(n) ? Math.max(0, Math.min(5, Math.round(n))) : 0 };
}

function customLines(v: unknown): string[] {
  if (isObj(v) && Array.isArray(v.descriptions)) return strings(v.descriptions);
  if (Array.isArray(v)) return v.flatMap((x) => (typeof x === 'string' ? [x] : isObj(x) ? textOf(x).split('\n') : []));
  const t = textOf(v);
  return t ? t.split('\n') : [];
}

/** Section keys of stored names, old ones included. */
const keyOfName: Record<string, SectionKey> = {
  summary: 'summary',
  educations: 'educations',
  education: 'educations',
  workExperiences: 'workExperiences',
  workExperience: 'workExperiences',
  projects: 'projects',
  project: 'projects',
  skills: 'skills',
  certificate: 'certificates',
  certificates: 'certificates',
  achievements: 'achievements',
  hobbies: 'hobbies',
  custom: 'custom',
  customSection: 'custom',
};

function keyMap<T>(v: unknown, accept: (x: unknown) => x is T): Partial<Record<SectionKey, T>> {
  const out: Partial<Record<SectionKey, T>> = {};
  if (!isObj(v)) return out;
  for (const [k, x] of Object.entries(v)) {
    const key = keyOfName[k] ?? (isSectionKey(k) ? k : undefined);
    if (key && accept(x)) out[key] = x;
  }
  return out;
}

function settingsOf(v: unknown, into: ResumeSettings) {
  if (!isObj(v)) return;
  if (str(v.themeColor)) into.themeColor = str(v.themeColor);
  const size = Number(v.fontSize);
  if (Number.isFinite(size) && size > 0) into.fontSize = size;
  if (str(v.fontFamily)) into.fontFamily = str(v.fontFamily);
  if (v.documentSize === 'Letter' || v.documentSize === 'A4') into.documentSize = v.documentSize;
  Object.assign(into.formToShow, keyMap(v.formToShow, (x): x is boolean => typeof x === 'boolean'));
  Object.assign(into.showBulletPoints, keyMap(v.showBulletPoints, (x): x is boolean => typeof x === 'boolean'));
  Object.assign(into.formToHeading, keyMap(v.formToHeading, (x): x is string => typeof x === 'string' && x.trim() !== ''));
  if (Array.isArray(v.formsOrder)) into.formsOrder = completeOrder(v.formsOrder.map((k) => keyOfName[str(k)] ?? k));
  if (isObj(v.entry) && (str(v.entry.id) || str(v.entry.name))) into.entry = { id: (v.entry.id as string | number) ?? '', name: str(v.entry.name) };
  if (str(v.template)) into.template = str(v.template);
}

/** Fills one section from a part's values, in the current shape or the list-of-entries shape. */
function fillSection(r: Resume, key: SectionKey, values: unknown) {
  switch (key) {
    case 'summary':
      r.summary = textOf(values);
      break;
    case 'workExperiences':
      r.workExperiences = objects(values).map(work);
      break;
    case 'educations':
      r.educations = objects(values).map(education);
      break;
    case 'projects':
      r.projects = objects(values).map(project);
      break;
    case 'skills':
      r.skills = skillsOf(values);
      break;
    case 'custom':
      r.custom = { descriptions: customLines(values) };
      break;
    case 'certificates':
      r.certificates = objects(values).map(certificate);
      break;
    case 'achievements':
      r.achievements = objects(values).map(titled);
      break;
    case 'hobbies':
      r.hobbies = objects(values).map(titled);
      break;
  }
}

function readCurrentOrEntries(parts: Part[], withHeaders: boolean): Resume {
  const r = emptyResume();
  const order: SectionKey[] = [];
  for (const part of parts) {
    if (part.name === 'profile') {
      profileOf(part.values, r.profile);
      continue;
    }
    if (part.name === 'settings') {
      settingsOf(part.values, r.settings);
      continue;
    }
    const key = keyOfName[part.name];
    if (!key) continue;
    fillSection(r, key, part.values);
    if (!withHeaders) continue;
    order.push(key);
    const header = str(part.header).trim();
    if (header && header !== 'Education Header') r.settings.formToHeading[key] = header;
    const enabled = isObj(part.status) ? part.status.enabled : undefined;
    if (typeof enabled === 'boolean') r.settings.formToShow[key] = enabled;
  }
  if (withHeaders && order.length) r.settings.formsOrder = completeOrder(order);
  return r;
}

interface EntryPart {
  header: string;
  location: string;
  /** Adds the entry; its name for the location line. */
  add: (r: Resume, o: Obj) => string;
}
const workPart: EntryPart = {
  header: 'Work Experience Header',
  location: 'Work Location',
  add: (r, o) => {
    const entry = work(o);
    r.workExperiences.push(entry);
    return entry.company;
  },
};
const educationPart: EntryPart = {
  header: 'Education Header',
  location: 'Education Location',
  add: (r, o) => {
    const entry = education(o);
    r.educations.push(entry);
    return entry.school;
  },
};
const projectPart: EntryPart = {
  header: 'Projects Header',
  location: 'Project Location',
  add: (r, o) => {
    const entry = project(o);
    r.projects.push(entry);
    return entry.project;
  },
};
const entryParts: Record<string, EntryPart> = {
  workExperience: workPart,
  workExperiences: workPart,
  education: educationPart,
  educations: educationPart,
  project: projectPart,
  projects: projectPart,
};

/** The older editor's list: one entry per part; what has no place of its own becomes custom lines. */
function readSingleEntries(parts: Part[]): Resume {
  const r = emptyResume();
  const lines: string[] = [];
  const line = (s: string) => {
    if (s.trim() && !lines.includes(s)) lines.push(s);
  };
  const headerLine = (label: string, header: string) => {
    if (header && header !== label) line(`${label}: ${header}`);
  };
  const joined = (title: string, description: string) => [title, description].filter((s) => s.trim()).join(' - ');
  let summaries = 0;
  let profiles = 0;
  for (const part of parts) {
    const o = objects(part.values)[0] ?? {};
    const header = str(part.header).trim();
    const kind = entryParts[part.name];
    if (kind) {
      const name = kind.add(r, o);
      headerLine(kind.header, header);
      if (pick(o, 'location')) line(`${kind.location} (${name}): ${pick(o, 'location')}`);
      continue;
    }
    switch (part.name) {
      case 'profile':
        if (profiles++ === 0) profileOf(o, r.profile);
        if (pick(o, 'title')) line(`Title: ${pick(o, 'title')}`);
        if (pick(o, 'profilePhoto', 'photo', 'image')) line(`Profile Photo: ${pick(o, 'profilePhoto', 'photo', 'image')}`);
        break;
      case 'summary': {
        const text = textOf(part.values);
        if (summaries++ === 0) r.summary = text;
        else if (text.trim()) line(`${header || 'Professional Summary'}: ${text}`);
        break;
      }
      case 'certificate':
      case 'certificates': {
        const c = certificate(o);
        const text = joined(c.title, c.description);
        if (text || c.url) line(`Certificate: ${text}${c.url ? ` (${c.url})` : ''}`);
        break;
      }
      case 'achievements':
      case 'hobbies': {
        const t = titled(o);
        const text = joined(t.title, t.description);
        if (text) line(`${header || (part.name === 'achievements' ? 'Achievement' : 'Hobby')}: ${text}`);
        break;
      }
      case 'custom':
      case 'customSection':
        for (const l of customLines(part.values)) line(l);
        break;
      case 'skills': {
        const s = skillsOf(part.values);
        r.skills.featuredSkills.push(...s.featuredSkills);
        r.skills.descriptions.push(...s.descriptions);
        break;
      }
      case 'settings':
        settingsOf(part.values, r.settings);
        break;
      default: {
        const text = textOf(part.values);
        if (text.trim()) line(`${header || part.name}: ${text}`);
      }
    }
  }
  r.custom.descriptions.push(...lines);
  return r;
}

const emptyValues = new Set(['', 'undefined', 'null']);

/** The record fields that fill settings the content lacks. */
export interface RecordLook {
  theme_color?: unknown;
  font_size?: unknown;
  /** An entry link kept on the record by older writers; the content's `settings.entry` wins. */
  com_id?: unknown;
  company_id?: unknown;
  resume_com_id?: unknown;
  com_name?: unknown;
}

/**
 * Reads a record's `section`: nothing, "undefined" or "null" is an empty résumé; text that is not
 * JSON, or JSON that is not a list of parts, cannot be opened.
 */
export function readSection(section: unknown, record: RecordLook = {}): ReadResult {
  let value: unknown = section;
  for (let depth = 0; typeof value === 'string' && depth < 2; depth++) {
    if (emptyValues.has(value.trim())) return { ok: true, resume: withRecordLook(emptyResume(), record) };
    try {
      value = JSON.parse(value);
    } catch {
      return { ok: false };
    }
  }
  if (value === null || value === undefined) return { ok: true, resume: withRecordLook(emptyResume(), record) };
  if (!Array.isArray(value)) return { ok: false };
  const parts: Part[] = value
    .filter(isObj)
    .filter((p) => typeof p.name === 'string')
    .map((p) => ({ name: p.name as string, values: p.values, header: p.header, status: p.status }));
  const old = parts.filter((p) => p.status !== undefined || p.name === 'workExperience' || p.name === 'education');
  let resume: Resume;
  if (old.length === 0) resume = readCurrentOrEntries(parts, false);
  else if (old.some((p) => Array.isArray(p.values))) resume = readCurrentOrEntries(parts, true);
  else resume = readSingleEntries(parts);
  return { ok: true, resume: withRecordLook(resume, record) };
}

function withRecordLook(r: Resume, record: RecordLook): Resume {
  if (!r.settings.themeColor && str(record.theme_color)) r.settings.themeColor = str(record.theme_color);
  const size = Number(record.font_size);
  if (!r.settings.fontSize && Number.isFinite(size) && size > 0) r.settings.fontSize = size;
  const entryId = str(record.com_id) || str(record.company_id) || str(record.resume_com_id);
  if (!r.settings.entry && entryId) r.settings.entry = { id: entryId, name: str(record.com_name) };
  return r;
}

