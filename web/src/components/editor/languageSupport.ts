// Each language's CodeMirror support is its own chunk, fetched when an editor first shows that
// language; once fetched it is given at once.
import type { Extension } from '@codemirror/state';
import { canonicalLanguageId } from './languageId';

type Factory = () => Extension;

const packs = {
  python: () => import('@codemirror/lang-python').then((m): Factory => () => m.python()),
  javascript: () => import('@codemirror/lang-javascript').then((m): Factory => () => m.javascript()),
  typescript: () => import('@codemirror/lang-javascript').then((m): Factory => () => m.javascript({ typescript: true })),
  cpp: () => import('@codemirror/lang-cpp').then((m): Factory => () => m.cpp()),
  php: () => import('@codemirror/lang-php').then((m): Factory => () => m.php()),
  java: () => import('@codemirror/lang-java').then((m): Factory => () => m.java()),
};
type Pack = keyof typeof packs;

const packOf: Record<number, Pack> = { 71: 'python', 72: 'python', 63: 'javascript', 74: 'typescript', 2: 'cpp', 68: 'php', 4: 'java' };

const none: Extension = [];
const fetched = new Map<Pack, Factory>();
const fetching = new Map<Pack, Promise<Factory>>();

/** The support of a language already fetched (none for a language without one), or undefined while it is not. */
export function languageSupportNow(languageId: number): Extension | undefined {
  const pack = packOf[canonicalLanguageId(languageId)];
  if (!pack) return none;
  return fetched.get(pack)?.();
}

/** The support of a language, fetching its chunk the first time. */
export function loadLanguageSupport(languageId: number): Promise<Extension> {
  const pack = packOf[canonicalLanguageId(languageId)];
  if (!pack) return Promise.resolve(none);
  let pending = fetching.get(pack);
  if (!pending) {
    pending = packs[pack]().then((f) => {
      fetched.set(pack, f);
      return f;
    });
    // A failed fetch (a dropped connection) may be tried again by the next editor.
    pending.catch(() => fetching.delete(pack));
    fetching.set(pack, pending);
  }
  return pending.then((f) => f());
}
