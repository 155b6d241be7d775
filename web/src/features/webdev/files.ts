// The web-development project: always the same four files, in this order.
export const fileNames = ['index.html', 'style.css', 'style.scss', 'script.js'] as const;
export type FileName = (typeof fileNames)[number];

export interface ProjectFile {
  name: FileName;
  language: 'xml' | 'css' | 'scss' | 'javascript';
  value: string;
}
export type ProjectFiles = Record<FileName, ProjectFile>;

const languages: Record<FileName, ProjectFile['language']> = {
  'index.html': 'xml',
  'style.css': 'css',
  'style.scss': 'scss',
  'script.js': 'javascript',
};

export const isFileName = (name: string): name is FileName => (fileNames as readonly string[]).includes(name);

/** A project from texts by file name; a file not given is empty. */
export function projectFrom(texts: Partial<Record<FileName, string>>): ProjectFiles {
  const out = {} as ProjectFiles;
  for (const name of fileNames) out[name] = { name, language: languages[name], value: texts[name] ?? '' };
  return out;
}

export const emptyProject = (): ProjectFiles => projectFrom({});

export function textsOf(files: ProjectFiles): Record<FileName, string> {
  const out = {} as Record<FileName, string>;
  for (const name of fileNames) out[name] = files[name].value;
  return out;
}

export function withText(files: ProjectFiles, name: FileName, value: string): ProjectFiles {
  return { ...files, [name]: { ...files[name], value } };
}

/** The stored files map; null when it is missing or not a files map. Unknown names are dropped. */
export function parseStoredFiles(text: string | null): ProjectFiles | null {
  if (!text) return null;
  let data: unknown;
  try {
    data = JSON.parse(text);
  } catch {
    return null;
  }
  if (!data || typeof data !== 'object' || Array.isArray(data)) return null;
  const texts: Partial<Record<FileName, string>> = {};
  let found = false;
  for (const name of fileNames) {
    const entry = (data as Record<string, unknown>)[name];
    const value = entry && typeof entry === 'object' ? (entry as { value?: unknown }).value : undefined;
    if (typeof value === 'string') {
      texts[name] = value;
      found = true;
    }
  }
  return found ? projectFrom(texts) : null;
}

/**
 * A server project's `code` laid over `files`: each of the four names found replaces that file;
 * other keys are logged and ignored. Throws when `code` is not a JSON object.
 */
export function applyServerCode(files: ProjectFiles, code: unknown): ProjectFiles {
  const data = typeof code === 'string' ? JSON.parse(code) : code;
  if (!data || typeof data !== 'object' || Array.isArray(data)) throw new Error('project code is not an object');
  let out = files;
  for (const [key, value] of Object.entries(data as Record<string, unknown>)) {
    if (isFileName(key)) out = withText(out, key, typeof value === 'string' ? value : String(value ?? ''));
    else console.warn(`web project: ignored the unknown file "${key}"`);
  }
  return out;
}

/** The server's `code`: JSON text of the four texts by file name. */
export const serverCode = (files: ProjectFiles) => JSON.stringify(textsOf(files));
