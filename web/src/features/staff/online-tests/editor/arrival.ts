// What the page shows when the test arrives from the server (the first load, the reload after a
// save or an upload): the server's state, with what the user typed or added since kept on top.
import { threeWayMerge } from '@/lib/workingCopy';
import { formOf, isUnsaved, type EditorForm, type EditorQuestion, type EditorTest, type Mappings } from './model';
import { sameMappings } from './save';

/** What the page holds. */
export interface Held {
  form: EditorForm;
  mappings: Mappings;
  mappingsChanged: boolean;
  questions: EditorQuestion[];
}

/** The server's state as the page last knew it: the previous arrival, or what a save just sent. */
export interface Known {
  form: EditorForm;
  mappings: Mappings;
}

/** The saved questions, then the page's own unsaved ones linked after the last of them. */
export function withUnsavedAfter(saved: EditorQuestion[], own: EditorQuestion[]): EditorQuestion[] {
  if (!own.length) return saved;
  const all = [...saved, ...own];
  const from = Math.max(saved.length - 1, 0);
  return all.map((q, i) => {
    if (i < from) return q;
    const next = all[i + 1]?.otq_id ?? null;
    return i < saved.length ? { ...q, otq_next_ques_id: next } : { ...q, otq_prev_ques_id: all[i - 1]?.otq_id ?? null, otq_next_ques_id: next };
  });
}

/**
 * The page after `test` arrived. Without `known` (another test) the page takes the test as it is;
 * otherwise a field the user changed since `known` keeps the user's value unless the server changed
 * it too. Questions are always the server's, followed by the unsaved ones not in `sent`.
 */
export function arrive(test: EditorTest, held: Held, known: Known | null, sent: ReadonlySet<string>): Held {
  const questions = withUnsavedAfter(test.questions, held.questions.filter((q) => isUnsaved(q) && !sent.has(q.otq_id)));
  if (!known) return { form: formOf(test), mappings: test.mappings, mappingsChanged: false, questions };
  const form = threeWayMerge(known.form, held.form, formOf(test)).merged;
  const keepMine = !sameMappings(held.mappings, known.mappings) && sameMappings(test.mappings, known.mappings);
  return keepMine
    ? { form, mappings: held.mappings, mappingsChanged: held.mappingsChanged, questions }
    : { form, mappings: test.mappings, mappingsChanged: false, questions };
}
