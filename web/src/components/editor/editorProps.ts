// What a page gives the code editor; kept apart from the editor so that a page can name these
// before the editor's code is fetched.
import type { MutableRefObject } from 'react';
import type { Extension } from '@codemirror/state';

export interface CodeEditorProps {
  value: string;
  /** The IDE's language id; `language`, when given, is used instead. */
  languageId?: number;
  language?: Extension;
  /** Further set-up (theme, wrapping, bracket closing, keys), ahead of the defaults and reconfigured when it changes. */
  extensions?: Extension;
  fontSize: number;
  /** Only the learner's edits; a new `value` from the page is not reported back. */
  onChange(code: string): void;
  /** Filled with the editor's handle while it is mounted. */
  handle?: MutableRefObject<CodeEditorHandle | null>;
  /** The editor's accessible name (what it holds: "Code", a file's name). */
  label?: string;
  /** Shown but not editable (time up, a submission going). */
  readOnly?: boolean;
}

export interface CodeEditorHandle {
  /** Types `text` at the cursor, replacing the selection: the learner's edit. */
  insert(text: string): void;
}

/** Tab indents inside the editor; Escape first lets the next Tab move on. */
export const leaveHint = 'Esc then Tab leaves the editor';
