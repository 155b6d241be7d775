// The code a learner types into a problem's editor, kept per problem and language as it is typed
// (a working copy draft), so a reload or a move to another page loses nothing. The page's own
// store ("tamsketCodes") is still written only on a run, a submission, a language switch or a reset;
// the draft holds what was typed since.
import { useEffect, useRef, useState } from 'react';
import { WorkingCopy, removeKeysWithPrefix, type DocumentIdentity, type PageEvents } from '@/lib/workingCopy';

/** The practice page's and the layout's code outside a contest: shared, like "tamsketCodes". */
export const practiceCodeIdentity = (problemId: string | number, language: string): DocumentIdentity => ({
  kind: 'practice-code',
  id: `${problemId}:${language}`,
});

/** The code of one contest attempt: it starts from the starter and belongs to that attempt only. */
export const contestCodeIdentity = (attempt: string, problemId: string | number, language: string): DocumentIdentity => ({
  kind: 'contest-code',
  id: `${attempt}:${problemId}:${language}`,
});

/**
 * Where the code in the editor stands: the code the page started from ("start": the starter, or
 * "stored": the code kept in "tamsketCodes"), edits waiting to be written, edits written as a draft
 * on this computer, or edits that could not be written.
 */
export type CodeStatus = 'start' | 'stored' | 'pending' | 'draft' | 'unkept';

export const codeStatusText: Record<CodeStatus, string> = {
  start: 'Starter code',
  stored: 'Saved on this computer',
  pending: 'Saving draft…',
  draft: 'Draft saved on this computer',
  unkept: 'Draft not saved: storage unavailable',
};

export interface OpenedCode {
  /** The code to show: the kept draft, else the start code. */
  code: string;
  /** The draft was typed over another code than the start code the page has now. */
  stale: boolean;
}

type Store = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export interface CodeCopyOptions {
  storage?: () => Store | null;
  target?: PageEvents | null;
  debounceMs?: number;
  onStatus?: (s: CodeStatus) => void;
}

export class CodeCopy {
  readonly #options: CodeCopyOptions;
  #wc: WorkingCopy<string> | null = null;
  #start = '';
  #startStored = false;
  #code = '';

  constructor(options: CodeCopyOptions = {}) {
    this.#options = options;
  }

  get identity(): DocumentIdentity | null {
    return this.#wc?.identity ?? null;
  }

  /**
   * Opens the code of `identity`, which starts from `start` (`stored` when that is the code kept in
   * "tamsketCodes"). Edits waiting for the previous identity are written under it first.
   */
  open(identity: DocumentIdentity, start: string, { stored = false }: { stored?: boolean } = {}): OpenedCode {
    if (!this.#wc) {
      const { storage, target, debounceMs } = this.#options;
      this.#wc = new WorkingCopy<string>({ identity, storage, target, debounceMs: debounceMs ?? 400, onFlushed: () => this.#emit() });
    } else this.#wc.rebind(identity);
    this.#start = start;
    this.#startStored = stored;
    const found = this.#wc.open({ value: start, version: start });
    this.#code = found.state === 'none' ? start : found.draft.value;
    this.#emit();
    return { code: this.#code, stale: found.state === 'stale' };
  }

  /** The learner typed: the draft is written after a short wait, or when the page goes. */
  edit(code: string): void {
    if (!this.#wc) return;
    this.#code = code;
    this.#wc.edit(code);
    this.#emit();
  }

  /**
   * "tamsketCodes" now holds `code` for `identity`: a draft equal to it goes; edits typed after
   * it was sent stay, now over that code.
   */
  saved(identity: DocumentIdentity, code: string): void {
    const wc = this.#wc;
    if (!wc || wc.identity.kind !== identity.kind || wc.identity.id !== identity.id) return;
    wc.markSaved({ value: code, version: code });
    this.#start = code;
    this.#startStored = true;
    this.#emit();
  }

  /** Keeps a stale draft: from now on it counts as typed over the start code the page has. */
  keepDraft(): void {
    this.#wc?.markSaved({ value: this.#start, version: this.#start });
    this.#emit();
  }

  /** Drops the draft: the editor shows the start code again. */
  discard(): string {
    this.#wc?.discard();
    this.#code = this.#start;
    this.#emit();
    return this.#start;
  }

  status(): CodeStatus {
    const wc = this.#wc;
    if (!wc || this.#code === this.#start) return this.#startStored ? 'stored' : 'start';
    if (wc.dirtyInMemory) return 'pending';
    return wc.peek()?.value === this.#code ? 'draft' : 'unkept';
  }

  /** Writes what waits; the copy can be opened again later. */
  dispose(): void {
    this.#wc?.dispose();
    this.#wc = null;
  }

  #emit() {
    this.#options.onStatus?.(this.status());
  }
}

/** Drops the drafts of an ended contest attempt. */
export function dropAttemptDrafts(attempt: string, storage: Store & Pick<Storage, 'key' | 'length'> = localStorage): void {
  removeKeysWithPrefix(`tamsket-draft:contest-code:${attempt}:`, storage);
}

/** One code copy for the page's lifetime, with its status for the editor's label. */
export function useCodeCopy(): { copy: CodeCopy; status: CodeStatus } {
  const [status, setStatus] = useState<CodeStatus>('start');
  const ref = useRef<CodeCopy | null>(null);
  ref.current ??= new CodeCopy({ onStatus: setStatus });
  useEffect(() => {
    const copy = ref.current!;
    return () => copy.dispose();
  }, []);
  return { copy: ref.current, status };
}
