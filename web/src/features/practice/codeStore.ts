// "tamsketCodes": the learner's code per problem and language, shared by the practice page and the
// contest layout. A JSON array of one-key objects {problemId: {languageName: code}}.
export const codeStoreKey = 'tamsketCodes';

type Entry = Record<string, Record<string, string>>;

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** The stored entries; unreadable or non-array storage reads as none. */
export function readCodeStore(storage: Storage = localStorage): Entry[] {
  try {
    const v: unknown = JSON.parse(storage.getItem(codeStoreKey) ?? '[]');
    return Array.isArray(v) ? v.filter(isObject).map((e) => e as Entry) : [];
  } catch {
    return [];
  }
}

/** The saved code of one problem and language, or undefined. */
export function savedCode(problemId: string | number, language: string, storage: Storage = localStorage): string | undefined {
  const id = String(problemId);
  const entry = readCodeStore(storage).find((e) => Object.prototype.hasOwnProperty.call(e, id));
  const code = entry && isObject(entry[id]) ? entry[id][language] : undefined;
  return typeof code === 'string' ? code : undefined;
}

function write(entries: Entry[], storage: Storage) {
  try {
    storage.setItem(codeStoreKey, JSON.stringify(entries));
  } catch (e) {
    console.warn('Failed to save code to localStorage:', e);
  }
}

/**
 * Saves one code: the problem's entry is updated, or a new entry appended. With `onlyExisting`
 * nothing is added for a problem that has no entry yet.
 */
export function saveCode(
  problemId: string | number,
  language: string,
  code: string,
  { storage = localStorage, onlyExisting = false }: { storage?: Storage; onlyExisting?: boolean } = {},
): void {
  const id = String(problemId);
  const entries = readCodeStore(storage);
  const entry = entries.find((e) => Object.prototype.hasOwnProperty.call(e, id));
  if (entry) entry[id] = { ...(isObject(entry[id]) ? entry[id] : {}), [language]: code };
  else if (onlyExisting) return;
  else entries.push({ [id]: { [language]: code } });
  write(entries, storage);
}

const closers = ')]}';
const tailSet = new Set([...')]}[({;<=+-']);
const pairs: Record<string, string> = { ')': '(', ']': '[', '}': '{' };

/** Some closing bracket occurs more often than its opening one. */
function hasExtraClosers(text: string): boolean {
  const count: Record<string, number> = {};
  for (const ch of text) count[ch] = (count[ch] ?? 0) + 1;
  return Object.entries(pairs).some(([close, open]) => (count[close] ?? 0) > (count[open] ?? 0));
}

/**
 * Removes stray closers left after the code (such as "})))" and ");" pasted behind it). Trailing
 * brackets, ";", "<", "=", "+", "-" and blanks go only while closing brackets outnumber opening
 * ones, so code whose brackets balance is never changed.
 */
export function cleanTail(code: string): string {
  if (!code.includes('}))') && !new RegExp(`[${closers.replace(']', '\\]')}]{4}`).test(code)) return code;
  let text = code;
  while (text.length && (tailSet.has(text[text.length - 1]) || /\s/.test(text[text.length - 1])) && hasExtraClosers(text)) {
    text = text.slice(0, -1);
  }
  return text;
}
