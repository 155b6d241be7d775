// Lab report rules: the programming languages a report is filtered by, a saved web project joined
// into one page, and the game preview's address.
import { siteOrigin } from '@/lib/config';
import { applyServerCode, emptyProject, fileNames, type ProjectFiles } from '@/features/webdev/files';
import { previewDocument } from '@/features/webdev/preview';

/** The languages of the programming lab by their ids, in the filter's order. */
export const reportLanguages = [
  { id: 1, label: 'C (Clang 10.0.1)' },
  { id: 2, label: 'C++ (Clang 10.0.1)' },
  { id: 4, label: 'Java (OpenJDK 14.0.1)' },
  { id: 68, label: 'PHP (7.4.1)' },
  { id: 63, label: 'JavaScript (Node.js 12.14.0)' },
  { id: 74, label: 'TypeScript' },
  { id: 71, label: 'Python (3.8.1)' },
  { id: 72, label: 'Python for ML (3.7.3)' },
] as const;

export const reportLanguageLabel = (id: unknown): string => reportLanguages.find((l) => l.id === Number(id))?.label ?? 'Unknown';

export const invalidReportTitle = 'Error: Invalid Report Format';
export const invalidReportText = 'The report could not be rendered due to an invalid format.';

/** The files of a saved project's `code`; null when it is no project (unreadable, or none of its files). */
export function reportFiles(code: unknown): ProjectFiles | null {
  if (code === null || code === undefined || code === '') return null;
  let files: ProjectFiles;
  try {
    files = applyServerCode(emptyProject(), code);
  } catch {
    return null;
  }
  return fileNames.some((n) => files[n].value !== '') ? files : null;
}

/** One page of the project: its HTML, CSS and script in that order, with the compiled SCSS the lab adds. */
export const joinReport = (files: ProjectFiles, compiledScss = ''): string =>
  previewDocument({ compiledScss, css: files['style.css'].value, html: files['index.html'].value, js: files['script.js'].value });

/** The site's game preview page (framed, not an API call); only the encoded id comes from the record. */
export const gameDevAddress = (id: string | number, site: string = siteOrigin): string => `${site}/virtual_labs/game_dev/index.html?id=${encodeURIComponent(String(id))}`;

export interface LabProject {
  id: string;
  title: string;
  createdAt: string | null;
  updatedAt: string | null;
  code: unknown;
  languageId: number | null;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);
const text = (v: unknown) => (typeof v === 'string' || typeof v === 'number' ? String(v) : '');

export function readLabProject(raw: unknown): LabProject | null {
  if (!isObject(raw)) return null;
  const id = text(raw.id ?? raw._id ?? raw.project_id);
  if (!id) return null;
  const lang = Number(raw.language_id);
  return {
    id,
    title: text(raw.title ?? raw.project_name ?? raw.name) || 'Untitled',
    createdAt: text(raw.created_at ?? raw.createdAt) || null,
    updatedAt: text(raw.updated_at ?? raw.updatedAt) || null,
    code: raw.code ?? raw.source_code ?? null,
    languageId: Number.isFinite(lang) && raw.language_id !== null && raw.language_id !== undefined ? lang : null,
  };
}

/** The projects of a reply: an array, or under `data` (or `data.data`). */
export function readLabProjects(body: unknown): LabProject[] {
  const inner = isObject(body) ? body.data : body;
  const list = Array.isArray(inner) ? inner : isObject(inner) && Array.isArray(inner.data) ? inner.data : [];
  return list.map(readLabProject).filter((p): p is LabProject => p !== null);
}
