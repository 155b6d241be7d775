// "Your note" on a playlist question: the same private note as the editor's Notes tab.
import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Button, Stack, Text } from '@mantine/core';
import { Dialog, LoadingState, TextareaField } from '@/ui';
import { useToast } from '@/components/Toast';
import { fetchNote, noteCounterFrom, noteLimit, storeNote } from '@/features/practice';

const serverMessage = (e: unknown): string | null => {
  const m = (e as { response?: { data?: { message?: unknown } } })?.response?.data?.message;
  return typeof m === 'string' && m.trim() ? m : null;
};

export function PlaylistNoteDialog({ question, onClose, onSaved }: { question: { id: string; name: string } | null; onClose: () => void; onSaved: (id: string, text: string) => void }) {
  const { showToast } = useToast();
  const note = useQuery({ queryKey: ['problem-note', question?.id ?? ''], queryFn: () => fetchNote(question!.id), enabled: question !== null, retry: false, cacheTime: 0 });
  const [text, setText] = useState('');
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (note.data !== undefined) setText(note.data);
  }, [note.data]);
  useEffect(() => {
    if (!question) setText('');
  }, [question]);
  const stored = note.data ?? '';
  const removing = stored.trim() !== '' && text.trim() === '';
  const save = async () => {
    if (!question) return;
    setBusy(true);
    try {
      const out = await storeNote(question.id, text);
      showToast('success', out === 'saved' ? 'Note saved' : 'Note removed');
      onSaved(question.id, out === 'saved' ? text : '');
      onClose();
    } catch (e) {
      showToast('error', serverMessage(e) ?? 'Could not save the note');
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      opened={question !== null}
      onClose={onClose}
      title="Your note"
      size="lg"
      actions={
        <>
          <Button variant="default" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void save()} loading={busy} disabled={note.isLoading || note.isError} color={removing ? 'red' : undefined}>
            {removing ? 'Remove note' : 'Save note'}
          </Button>
        </>
      }
    >
      <Stack gap="xs">
        <Text fw={600}>{question?.name}</Text>
        <Text size="sm" c="dimmed">
          Only you can see this. It&apos;s the same note as the Notes tab in the editor.
        </Text>
        {note.isLoading ? (
          <LoadingState label="Loading your note…" />
        ) : note.isError ? (
          <Text c="red" role="alert">
            Could not load your note.
          </Text>
        ) : (
          <>
            {text.length > noteCounterFrom ? (
              <Text size="xs" c={text.length >= noteLimit ? 'red' : 'dimmed'} aria-live="polite">{`${text.length} / ${noteLimit}`}</Text>
            ) : null}
            <TextareaField
              aria-label="Your note"
              autosize
              minRows={6}
              maxRows={16}
              maxLength={noteLimit}
              placeholder="Approach, edge cases, complexity, what tripped you up…"
              value={text}
              onChange={(e) => setText(e.currentTarget.value.slice(0, noteLimit))}
            />
          </>
        )}
      </Stack>
    </Dialog>
  );
}
