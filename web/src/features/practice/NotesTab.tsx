// "Notes": the learner's private note on the problem, saved as they type.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Button, Group, Stack, Text, Title } from '@mantine/core';
import { TextareaField } from '@/ui';
import { IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { deleteNote, fetchNote, noteCounterFrom, noteLimit, noteNeedsSave, noteSaveDelayMs, saveNote } from '@/features/practice';
import { saveOverBase, type Resolution } from '@/lib/saveRoad';
import { SaveConflictDialog } from '@/lib/SaveConflictDialog';
import { WorkingCopy } from '@/lib/workingCopy';
import { currentUserId } from '@/lib/auth/currentUser';

/** The note typed on this computer and not yet on the server, for its user and problem. */
export const noteIdentity = (userId: number, problemId: string) => ({ kind: 'practice-note', id: `${userId}:${problemId}` });

type Status = 'idle' | 'saving' | 'saved' | 'failed';
const statusText: Record<Status, string> = { idle: '', saving: 'Saving...', saved: 'Saved', failed: 'Failed to save' };

export function NotesTab({ problemId }: { problemId: string }) {
  const { showToast } = useToast();
  const [text, setText] = useState('');
  const [loading, setLoading] = useState(true);
  const [loadFailed, setLoadFailed] = useState(false);
  const [status, setStatus] = useState<Status>('idle');
  const [deleting, setDeleting] = useState(false);
  // what the server holds, and the text typed last, for saves that finish later
  const stored = useRef('');
  const latest = useRef('');
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const shown = useRef(problemId);
  shown.current = problemId;
  // the note was changed elsewhere since the text these edits started from: the learner chooses
  const [conflict, setConflict] = useState(false);
  const asking = useRef(false);
  // the server's note is known (edits kept before that would have no text to start from)
  const opened = useRef(false);
  // what is typed is kept on this computer until the server holds it: a reload within the save's
  // wait, or after a failed save, loses nothing
  const copy = useMemo(() => new WorkingCopy<string>({ identity: noteIdentity(currentUserId(), problemId) }), [problemId]);
  useEffect(() => () => copy.dispose(), [copy]);

  const save = useCallback(
    async (id: string, value: string, resolution?: Resolution) => {
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
      if (asking.current && !resolution) return;
      if (!noteNeedsSave(value, stored.current)) return;
      // the box may show another problem by now
      const same = () => shown.current === id;
      if (same()) setStatus('saving');
      try {
        // the note's text is its version: the save goes over the text these edits started from
        const result = await saveOverBase<string>({
          base: { value: stored.current, version: stored.current },
          value,
          readCurrent: async () => {
            const text = await fetchNote(id, undefined, { fresh: true });
            return { value: text, version: text };
          },
          write: async (next) => {
            await saveNote(id, next);
            return { value: next, version: next };
          },
          resolution,
        });
        if (!same()) return;
        if (result.status === 'conflict') {
          asking.current = true;
          setConflict(true);
          setStatus('idle');
          return;
        }
        stored.current = result.state.value;
        if (result.status === 'kept' || result.value !== value) {
          // the newer text stands
          if (latest.current === value) {
            latest.current = result.state.value;
            setText(result.state.value);
          }
        }
        // the kept copy goes once the box shows what the server holds; text typed since stays kept
        copy.markSaved({ value: result.state.value, version: result.state.value }, { keepNewerEdits: latest.current !== result.state.value });
        if (latest.current === stored.current) setStatus('saved');
      } catch (e) {
        console.warn('Failed to save note:', e);
        if (same() && latest.current === value) setStatus('failed');
      }
    },
    [copy],
  );

  useEffect(() => {
    let live = true;
    stored.current = '';
    latest.current = '';
    setText('');
    setStatus('idle');
    setLoadFailed(false);
    setLoading(true);
    opened.current = false;
    fetchNote(problemId)
      .then((note) => {
        if (!live) return;
        stored.current = note;
        latest.current = note;
        opened.current = true;
        const kept = copy.open({ value: note, version: note });
        if (kept.state === 'none') {
          setText(note);
          return;
        }
        // the kept text goes over the note it was typed over; a note changed since makes the save ask
        stored.current = kept.draft.original;
        latest.current = kept.draft.value;
        setText(kept.draft.value);
        void save(problemId, kept.draft.value);
      })
      .catch((e) => {
        console.warn('Failed to load note:', e);
        if (live) setLoadFailed(true);
      })
      .finally(() => live && setLoading(false));
    asking.current = false;
    setConflict(false);
    return () => {
      live = false;
      // a change not yet sent goes out for the problem it was typed for
      if (timer.current) void save(problemId, latest.current);
    };
  }, [problemId, save, copy]);

  const choose = (choice: Resolution) => {
    asking.current = false;
    setConflict(false);
    void save(problemId, latest.current, choice);
  };

  const onChange = (value: string) => {
    const next = value.slice(0, noteLimit);
    latest.current = next;
    setText(next);
    if (opened.current) copy.edit(next);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => void save(problemId, next), noteSaveDelayMs);
  };

  const remove = async () => {
    setDeleting(true);
    try {
      await deleteNote(problemId);
      copy.discard();
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
      stored.current = '';
      latest.current = '';
      setText('');
      setStatus('idle');
    } catch (e) {
      console.warn('Failed to delete note:', e);
      showToast('error', 'Could not delete the note.');
    } finally {
      setDeleting(false);
    }
  };

  return (
    <Stack gap="sm" className="problem-notes">
      <SaveConflictDialog
        conflict={conflict ? { changedAt: null, sections: [] } : null}
        thing="note"
        onChoose={choose}
        onClose={() => {
          asking.current = false;
          setConflict(false);
        }}
      />
      <div>
        <Title order={2} fz="md">
          Personal Notes
        </Title>
        <Text size="sm" c="dimmed">
          Private notes for this problem (autosaved)
        </Text>
      </div>
      {text.length > noteCounterFrom ? (
        <Text size="xs" c="dimmed" ta="end" aria-live="polite">{`${text.length} / ${noteLimit}`}</Text>
      ) : null}
      <TextareaField
        aria-label="Personal Notes"
        placeholder="Write your private notes, approaches, edge cases, or complexity analysis here..."
        value={text}
        maxLength={noteLimit}
        autosize
        minRows={8}
        maxRows={20}
        disabled={loading}
        onChange={(e) => onChange(e.currentTarget.value)}
        onBlur={() => void save(problemId, latest.current)}
        error={loadFailed ? 'Could not load your note.' : undefined}
      />
      <Group justify="space-between">
        <Text size="sm" c={status === 'failed' ? 'red' : 'dimmed'} role="status" aria-live="polite">
          {statusText[status]}
        </Text>
        <Button size="xs" variant="subtle" color="red" leftSection={<IconTrash size={iconSize.inline} />} loading={deleting} disabled={loading} onClick={() => void remove()}>
          Delete
        </Button>
      </Group>
    </Stack>
  );
}
