// What the page shows when the test arrives from the server (the first load, the reload after a
// save or an upload): the server's state, with what the user typed or added since kept on top.
import { threeWayMerge } from '@/lib/workingCopy';
import { decodedCopy, formOf, isUnsaved, type EditorForm, type EditorQuestion, type EditorTest, type Mappings } from './model';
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

/** Questions a save sent, each with its copy as sent (or only their ids). */
export type Sent = ReadonlySet<string> | ReadonlyMap<string, EditorQuestion>;

// the links move as questions are added after it: they are not an edit
const content = ({ otq_prev_ques_id: _p, otq_next_ques_id: _n, ...q }: EditorQuestion) => JSON.stringify(q);

/** `q` under the ids the server gave its question `to` (options by place). */
function underIdsOf(q: EditorQuestion, to: EditorQuestion): EditorQuestion {
  return {
    ...q,
    otq_id: to.otq_id,
    otq_test_id: to.otq_test_id,
    otq_prev_ques_id: to.otq_prev_ques_id,
    otq_next_ques_id: to.otq_next_ques_id,
    otq_server_id: to.otq_server_id,
    options: q.options.map((o, i) => {
      const t = to.options[i];
      return t ? { ...o, oto_id: t.oto_id, oto_question_id: t.oto_question_id, oto_server_id: t.oto_server_id } : o;
    }),
  };
}

/**
 * The sent questions edited while the save was on its way: each matched to the question the server
 * made of it (same text as sent, among the questions the page did not hold), with the edits made
 * since the send put over the server's copy.
 */
export function editedSince(test: EditorTest, held: EditorQuestion[], sent: Sent): EditorQuestion[] {
  if (!(sent instanceof Map)) return [];
  const heldIds = new Set(held.map((q) => q.otq_id));
  const fresh = test.questions.filter((q) => !heldIds.has(q.otq_id));
  const taken = new Set<string>();
  const out: EditorQuestion[] = [];
  for (const [id, asSent] of sent) {
    const now = held.find((q) => q.otq_id === id);
    if (!now || content(now) === content(asSent)) continue;
    const made = fresh.find((q) => !taken.has(q.otq_id) && q.otq_question === asSent.otq_question && q.otq_question_type === asSent.otq_question_type);
    if (!made) continue;
    taken.add(made.otq_id);
    out.push(threeWayMerge(underIdsOf(asSent, made), underIdsOf(now, made), decodedCopy(made)).merged);
  }
  return out;
}

/**
 * The page after `test` arrived. Without `known` (another test) the page takes the test as it is;
 * otherwise a field the user changed since `known` keeps the user's value unless the server changed
 * it too. Questions are always the server's, followed by the unsaved ones not in `sent`; a sent one
 * edited since comes back in `edited`, as the user left it, under the server's ids.
 */
export function arrive(test: EditorTest, held: Held, known: Known | null, sent: Sent): Held & { edited: EditorQuestion[] } {
  const questions = withUnsavedAfter(test.questions, held.questions.filter((q) => isUnsaved(q) && !sent.has(q.otq_id)));
  const edited = editedSince(test, held.questions, sent);
  if (!known) return { form: formOf(test), mappings: test.mappings, mappingsChanged: false, questions, edited };
  const form = threeWayMerge(known.form, held.form, formOf(test)).merged;
  const keepMine = !sameMappings(held.mappings, known.mappings) && sameMappings(test.mappings, known.mappings);
  return keepMine
    ? { form, mappings: held.mappings, mappingsChanged: held.mappingsChanged, questions, edited }
    : { form, mappings: test.mappings, mappingsChanged: false, questions, edited };
}
