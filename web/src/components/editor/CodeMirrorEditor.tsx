// The one code editor (the IDE, the SQL and web labs, the problem pages): CodeMirror 6 with the
// language support of the selected language; a page may pass its own theme and options. Pages
// that render before the editor's code arrives use the lazy `CodeEditor` instead.
import { useEffect, useId, useRef } from 'react';
import { Annotation, Compartment, EditorState, Prec, type Extension } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { bracketMatching, indentOnInput, syntaxHighlighting } from '@codemirror/language';
import { darkHighlight, lightHighlight } from './highlight';
import { languageSupportNow, loadLanguageSupport } from './languageSupport';
import { leaveHint, type CodeEditorProps } from './editorProps';

// Marks the page putting a document in (an opened project, a template): not the learner's edit.
const fromPage = Annotation.define<boolean>();

const fontTheme = (px: number) => EditorView.theme({ '&': { fontSize: `${px}px`, height: '100%' }, '.cm-scroller': { fontFamily: 'monospace' } });

const noExtensions: Extension = [];

// The text box's accessible name and the hint on leaving it; its tab stop is written out, so that
// tools which look for keyboard access to the scrolling box around it find one (an editable box
// is one already).
const named = (label: string, hint: string) => EditorView.contentAttributes.of({ 'aria-label': label, 'aria-describedby': hint, tabindex: '0' });

const locked: Extension = [EditorState.readOnly.of(true), EditorView.editable.of(false)];

export function CodeMirrorEditor({ value, languageId = 0, language: languageOverride, extensions = noExtensions, fontSize, onChange, handle, label = 'Code', readOnly = false }: CodeEditorProps) {
  const host = useRef<HTMLDivElement>(null);
  const view = useRef<EditorView | null>(null);
  const language = useRef(new Compartment());
  const font = useRef(new Compartment());
  const extra = useRef(new Compartment());
  const name = useRef(new Compartment());
  const lock = useRef(new Compartment());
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
          language.current.of(languageOverride ?? languageSupportNow(languageId) ?? []),
          lock.current.of(readOnly ? locked : []),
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
    const set = (support: Extension) => view.current?.dispatch({ effects: language.current.reconfigure(support) });
    const now = languageOverride ?? languageSupportNow(languageId);
    if (now) {
      set(now);
      return;
    }
    // Until the language's chunk arrives the code shows plain; an answer for a language no longer
    // selected is dropped.
    let live = true;
    loadLanguageSupport(languageId).then(
      (support) => live && set(support),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [languageId, languageOverride]);

  useEffect(() => {
    view.current?.dispatch({ effects: lock.current.reconfigure(readOnly ? locked : []) });
  }, [readOnly]);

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
