// The one code editor (the IDE, the SQL and web labs, the problem pages): CodeMirror 6 with the
// language support of the selected language; a page may pass its own theme and options.
import { useEffect, useId, useRef, type MutableRefObject } from 'react';
import { Annotation, Compartment, EditorState, Prec, type Extension } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { bracketMatching, indentOnInput, syntaxHighlighting } from '@codemirror/language';
import { darkHighlight, lightHighlight } from './highlight';
import { python } from '@codemirror/lang-python';
import { javascript } from '@codemirror/lang-javascript';
import { cpp } from '@codemirror/lang-cpp';
import { php } from '@codemirror/lang-php';
import { java } from '@codemirror/lang-java';
import { canonicalLanguageId } from './languageId';

export function languageSupport(languageId: number): Extension {
  switch (canonicalLanguageId(languageId)) {
    case 71:
    case 72:
      return python();
    case 63:
      return javascript();
    case 74:
      return javascript({ typescript: true });
    case 2:
      return cpp();
    case 68:
      return php();
    case 4:
      return java();
    default:
      return [];
  }
}

// Marks the page putting a document in (an opened project, a template): not the learner's edit.
const fromPage = Annotation.define<boolean>();

const fontTheme = (px: number) => EditorView.theme({ '&': { fontSize: `${px}px`, height: '100%' }, '.cm-scroller': { fontFamily: 'monospace' } });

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
}

export interface CodeEditorHandle {
  /** Types `text` at the cursor, replacing the selection: the learner's edit. */
  insert(text: string): void;
}

const noExtensions: Extension = [];

// The text box's accessible name and the hint on leaving it; its tab stop is written out, so that
// tools which look for keyboard access to the scrolling box around it find one (an editable box
// is one already).
const named = (label: string, hint: string) => EditorView.contentAttributes.of({ 'aria-label': label, 'aria-describedby': hint, tabindex: '0' });

/** Tab indents inside the editor; Escape first lets the next Tab move on. */
export const leaveHint = 'Esc then Tab leaves the editor';

export function CodeEditor({ value, languageId = 0, language: languageOverride, extensions = noExtensions, fontSize, onChange, handle, label = 'Code' }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const language = useRef(new Compartment());
  const font = useRef(new Compartment());
  const extra = useRef(new Compartment());
  const name = useRef(new Compartment());
  const support = languageOverride ?? languageSupport(languageId);
  const changed = useRef(onChange);
  changed.current = onChange;
  const hint = useId();

  useEffect(() => {
    const v = new EditorView({
      parent: host.current!,
      state: EditorState.create({
        doc: value,
        extensions: [
          Prec.highest(extra.current.of(extensions)),
          lineNumbers(),
          history(),
          drawSelection(),
          highlightActiveLine(),
          indentOnInput(),
          bracketMatching(),
          syntaxHighlighting(lightHighlight),
          syntaxHighlighting(darkHighlight),
          keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
          language.current.of(support),
          font.current.of(fontTheme(fontSize)),
          name.current.of(named(label, hint)),
          EditorView.updateListener.of((u) => {
            if (u.docChanged && !u.transactions.some((t) => t.annotation(fromPage))) changed.current(u.state.doc.toString());
          }),
        ],
      }),
    });
    view.current = v;
    if (handle) {
      handle.current = {
        insert(text) {
          v.dispatch(v.state.replaceSelection(text));
          v.focus();
        },
      };
    }
    return () => {
      v.destroy();
      view.current = null;
      if (handle) handle.current = null;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    const v = view.current;
    if (v && v.state.doc.toString() !== value) {
      v.dispatch({ changes: { from: 0, to: v.state.doc.length, insert: value }, annotations: fromPage.of(true) });
    }
  }, [value]);

  useEffect(() => {
    view.current?.dispatch({ effects: language.current.reconfigure(support) });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [languageId, languageOverride]);

  useEffect(() => {
    view.current?.dispatch({ effects: extra.current.reconfigure(extensions) });
  }, [extensions]);

  useEffect(() => {
    view.current?.dispatch({ effects: font.current.reconfigure(fontTheme(fontSize)) });
  }, [fontSize]);

  useEffect(() => {
    view.current?.dispatch({ effects: name.current.reconfigure(named(label, hint)) });
  }, [label, hint]);

  return (
    <div className="code-editor" style={{ height: '100%', display: 'flex', flexDirection: 'column', minHeight: 0 }}>
      <div ref={host} className="ide-editor" data-testid="ide-editor" style={{ flex: '1 1 auto', minHeight: 0, overflow: 'auto', background: '#fff' }} />
      <div id={hint} className="editor-leave-hint">
        {leaveHint}
      </div>
    </div>
  );
}
