// Résumé templates: the design a résumé's content is shown with, and the builder's own set.
import { isSectionKey, type DocumentSize, type SectionKey } from './model';

export const fontFamilies = [
  'Roboto', 'Lato', 'Montserrat', 'Open Sans', 'Raleway', 'Caladea', 'Lora', 'Roboto Slab', 'Playfair Display', 'Merriweather',
] as const;
export type FontFamily = (typeof fontFamilies)[number];

export interface TemplateLayout {
  columns: 1 | 2 | 3;
  /** Share of the page width per column, main column first. */
  widths: number[];
  /** Where the side column(s) stand. */
  side: 'start' | 'end';
  /** A line between the columns. */
  rule: boolean;
  /** Sections shown in the side column(s); the rest go to the main column. */
  sideSections: SectionKey[];
}

export interface ResumeTemplate {
  id: string;
  name: string;
  builtIn: boolean;
  layout: TemplateLayout;
  headerStyle: 'left' | 'center' | 'banner';
  sectionTitleStyle: 'underline' | 'bar' | 'plain' | 'caps';
  entryStyle: 'stacked' | 'inline';
  skillsStyle: 'list' | 'chips' | 'levels';
  pageSize: DocumentSize;
  /** Millimetres. */
  margin: number;
  accentColor: string;
  /** Background per column, main column first; only with 2 or 3 columns. */
  columnBackgrounds: string[];
  fonts: { text: FontFamily; heading: FontFamily };
  /** Points. */
  sizes: { text: number; name: number; sectionTitle: number };
  sectionTitleColor: string;
  /** A fixed order of sections, or null to keep each résumé's own. */
  sectionOrder: SectionKey[] | null;
  experienceLevel: string;
  showToStudents: boolean;
}

const base: Omit<ResumeTemplate, 'id' | 'name'> = {
  builtIn: true,
  layout: { columns: 1, widths: [100], side: 'end', rule: false, sideSections: [] },
  headerStyle: 'left',
  sectionTitleStyle: 'underline',
  entryStyle: 'inline',
  skillsStyle: 'list',
  pageSize: 'A4',
  margin: 14,
  accentColor: '#289DE9',
  columnBackgrounds: [],
  fonts: { text: 'Roboto', heading: 'Roboto' },
  sizes: { text: 10, name: 22, sectionTitle: 12 },
  sectionTitleColor: '',
  sectionOrder: null,
  experienceLevel: '',
  showToStudents: true,
};

const sideOfTwo: SectionKey[] = ['skills', 'certificates', 'achievements', 'hobbies'];

export const builtInTemplates: ResumeTemplate[] = [
  { ...base, id: 'builtin-classic', name: 'Classic', headerStyle: 'center', fonts: { text: 'Lora', heading: 'Lora' }, accentColor: '#1F3A5F', experienceLevel: 'Fresher' },
  {
    ...base,
    id: 'builtin-modern',
    name: 'Modern',
    layout: { columns: 2, widths: [65, 35], side: 'start', rule: false, sideSections: sideOfTwo },
    columnBackgrounds: ['#FFFFFF', '#EEF4FB'],
    skillsStyle: 'levels',
    fonts: { text: 'Open Sans', heading: 'Montserrat' },
    experienceLevel: 'Fresher',
  },
  {
    ...base,
    id: 'builtin-banner',
    name: 'Banner',
    headerStyle: 'banner',
    layout: { columns: 2, widths: [68, 32], side: 'end', rule: true, sideSections: sideOfTwo },
    sectionTitleStyle: 'bar',
    skillsStyle: 'chips',
    accentColor: '#0F766E',
    fonts: { text: 'Lato', heading: 'Raleway' },
    experienceLevel: 'Experienced',
  },
  {
    ...base,
    id: 'builtin-compact',
    name: 'Compact',
    sectionTitleStyle: 'caps',
    entryStyle: 'stacked',
    margin: 10,
    sizes: { text: 9, name: 18, sectionTitle: 10 },
    fonts: { text: 'Roboto', heading: 'Roboto Slab' },
    accentColor: '#7C3AED',
    experienceLevel: 'Any',
  },
];

export const defaultTemplate = builtInTemplates[0];

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const hex = (v: unknown) => (typeof v === 'string' && /^#[0-9a-f]{6}$/i.test(v.trim()) ? v.trim() : '');
const oneOf = <T extends string>(v: unknown, choices: readonly T[], fallback: T): T => (choices.includes(v as T) ? (v as T) : fallback);
const number = (v: unknown, min: number, max: number, fallback: number) => {
  const n = Number(v);
  return v !== null && v !== '' && Number.isFinite(n) ? Math.min(max, Math.max(min, n)) : fallback;
};
const sections = (v: unknown): SectionKey[] => (Array.isArray(v) ? v.filter(isSectionKey) : []);

/** The design of a stored template: JSON text or an object, under `design`, `config` or the record itself. */
function designOf(record: Obj): Obj {
  for (const key of ['design', 'rt_design', 'config', 'rt_config']) {
    let v = record[key];
    if (typeof v === 'string') {
      try {
        v = JSON.parse(v);
      } catch {
        v = null;
      }
    }
    if (isObj(v)) return v;
  }
  return record;
}

/** A server template record as a template; values out of range fall back to the defaults. */
export function readTemplate(record: unknown): ResumeTemplate | null {
  if (!isObj(record)) return null;
  const id = record.rt_id ?? record.id;
  if (id === undefined || id === null || id === '') return null;
  const d = designOf(record);
  const layout = isObj(d.layout) ? d.layout : {};
  const c = Number(layout.columns);
  const columns: 1 | 2 | 3 = c === 2 || c === 3 ? c : 1;
  const widths = Array.isArray(layout.widths) ? layout.widths.map((w) => number(w, 10, 100, 0)).filter((w) => w > 0) : [];
  const fonts = isObj(d.fonts) ? d.fonts : {};
  const sizes = isObj(d.sizes) ? d.sizes : {};
  const order = sections(d.sectionOrder);
  return {
    ...base,
    id: String(id),
    name: String(record.rt_name ?? record.name ?? d.name ?? '').trim() || 'Untitled template',
    builtIn: false,
    layout: {
      columns,
      widths: widths.length === columns ? widths : columns === 1 ? [100] : columns === 2 ? [65, 35] : [50, 25, 25],
      side: layout.side === 'start' ? 'start' : 'end',
      rule: layout.rule === true,
      sideSections: columns === 1 ? [] : sections(layout.sideSections).length ? sections(layout.sideSections) : sideOfTwo,
    },
    headerStyle: oneOf(d.headerStyle, ['left', 'center', 'banner'] as const, base.headerStyle),
    sectionTitleStyle: oneOf(d.sectionTitleStyle, ['underline', 'bar', 'plain', 'caps'] as const, base.sectionTitleStyle),
    entryStyle: oneOf(d.entryStyle, ['stacked', 'inline'] as const, base.entryStyle),
    skillsStyle: oneOf(d.skillsStyle, ['list', 'chips', 'levels'] as const, base.skillsStyle),
    pageSize: oneOf(d.pageSize, ['A4', 'Letter'] as const, base.pageSize),
    margin: number(d.margin, 5, 30, base.margin),
    accentColor: hex(d.accentColor) || base.accentColor,
    columnBackgrounds: Array.isArray(d.columnBackgrounds) ? d.columnBackgrounds.map(hex) : [],
    fonts: { text: oneOf(fonts.text, fontFamilies, base.fonts.text), heading: oneOf(fonts.heading, fontFamilies, base.fonts.heading) },
    sizes: {
      text: number(sizes.text, 7, 14, base.sizes.text),
      name: number(sizes.name, 12, 40, base.sizes.name),
      sectionTitle: number(sizes.sectionTitle, 8, 20, base.sizes.sectionTitle),
    },
    sectionTitleColor: hex(d.sectionTitleColor),
    sectionOrder: order.length ? order : null,
    experienceLevel: typeof d.experienceLevel === 'string' ? d.experienceLevel : '',
    showToStudents: record.show_to_students !== false && record.rt_show !== 0 && d.showToStudents !== false,
  };
}

/** Black or white, whichever reads better on `background`. */
export function textOn(background: string): string {
  const h = hex(background);
  if (!h) return '#1A1A1A';
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16) / 255);
  const lum = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  return lum < 0.5 ? '#FFFFFF' : '#1A1A1A';
}

export function templateById(id: string, extra: ResumeTemplate[] = []): ResumeTemplate {
  return [...builtInTemplates, ...extra].find((t) => t.id === id) ?? defaultTemplate;
}
