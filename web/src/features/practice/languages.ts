// The five languages of bank problems: long name (the page's and the code store's), label, the
// judge's short key and the editor's file name.
export type LanguageName = 'javascript' | 'python' | 'cpp' | 'c' | 'java';
export type ShortKey = 'js' | 'py' | 'cpp' | 'c' | 'java';

export interface ProblemLanguage {
  name: LanguageName;
  label: string;
  short: ShortKey;
  file: string;
  /** The IDE's language id, for the editor's syntax support. */
  editorId: number;
}

export const problemLanguages: readonly ProblemLanguage[] = [
  { name: 'javascript', label: 'JavaScript', short: 'js', file: 'solution.js', editorId: 63 },
  { name: 'python', label: 'Python', short: 'py', file: 'solution.py', editorId: 71 },
  { name: 'cpp', label: 'C++', short: 'cpp', file: 'solution.cpp', editorId: 2 },
  { name: 'c', label: 'C', short: 'c', file: 'solution.c', editorId: 1 },
  { name: 'java', label: 'Java', short: 'java', file: 'solution.java', editorId: 4 },
];

export function languageByName(name: string): ProblemLanguage | undefined {
  return problemLanguages.find((l) => l.name === name);
}

export function languageByShort(short: string): ProblemLanguage | undefined {
  return problemLanguages.find((l) => l.short === short);
}

export interface CodeLanguage {
  language: string;
  starter_code?: string | null;
}

/** The problem's languages in the server's order without repeats; all five when it names none. */
export function availableLanguages(codeLanguages: readonly CodeLanguage[] | null | undefined): ProblemLanguage[] {
  const out: ProblemLanguage[] = [];
  for (const c of codeLanguages ?? []) {
    const l = languageByShort(String(c?.language ?? ''));
    if (l && !out.includes(l)) out.push(l);
  }
  return out.length ? out : [...problemLanguages];
}

/** Starter code by short key; the first entry of a language wins. */
export function starterCodes(codeLanguages: readonly CodeLanguage[] | null | undefined): Partial<Record<ShortKey, string>> {
  const out: Partial<Record<ShortKey, string>> = {};
  for (const c of codeLanguages ?? []) {
    const l = languageByShort(String(c?.language ?? ''));
    if (l && out[l.short] === undefined) out[l.short] = typeof c.starter_code === 'string' ? c.starter_code : '';
  }
  return out;
}
