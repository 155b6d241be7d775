// The résumé list's dialogs: create (with the limit), rename and delete.
import { useEffect, useState } from 'react';
import { useRouter } from 'next/router';
import { Button, Text } from '@mantine/core';
import { ConfirmDialog, Dialog, TextField } from '@/ui';
import { useToast } from '@/components/Toast';
import { deleteResume, renameResume, resumeLimit, sampleResume, writeSection, type LinkedEntry, type ResumeRow } from '@/features/resume';
import { writeErrorText } from './useResumes';
import { newDraftKey } from './newDraft';

const draftId = () =>
  typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function'
    ? crypto.randomUUID()
    : `${Date.now().toString(36)}${Math.random().toString(36).slice(2, 10)}`;

/** Keeps a new résumé in this tab until the builder first saves it; false when storage refuses. */
export function storeDraft(id: string, fileName: string, template: string, entry: LinkedEntry | null = null): boolean {
  const resume = sampleResume();
  resume.settings.template = template;
  resume.settings.entry = entry;
  try {
    sessionStorage.setItem(newDraftKey(id), JSON.stringify({ file_name: fileName, section: writeSection(resume), created_at: Date.now() }));
    return true;
  } catch {
    return false;
  }
}

/** A new draft made for `entry`; its id, or null when storage refuses. */
export function startDraft(fileName: string, template: string, entry: LinkedEntry | null): string | null {
  const id = draftId();
  return storeDraft(id, fileName, template, entry) ? id : null;
}

export function CreateResumeDialog({ opened, count, template, onClose }: { opened: boolean; count: number; template: string; onClose: () => void }) {
  const router = useRouter();
  const { showToast } = useToast();
  const [name, setName] = useState('');
  useEffect(() => {
    if (opened) setName('');
  }, [opened]);
  const full = count >= resumeLimit;

  const create = () => {
    const id = draftId();
    if (!storeDraft(id, name.trim() || `resume_${Date.now()}`, template)) {
      showToast('error', 'Could not start a new resume here. Try again.');
      return;
    }
    onClose();
    void router.push(`/new-resume-builder?draft=${encodeURIComponent(id)}`);
  };

  if (full) {
    return (
      <Dialog opened={opened} onClose={onClose} title="Resume limit reached" actions={<Button onClick={onClose}>OK</Button>}>
        <Text size="sm">You can keep up to 10 resumes. Delete one to make room.</Text>
      </Dialog>
    );
  }
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title="A slot is free"
      actions={
        <>
          <Button variant="default" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={create}>Create</Button>
        </>
      }
    >
      <Text size="sm">Name your new resume and create it.</Text>
      <TextField
        label="Resume name"
        placeholder="For example: Software developer"
        value={name}
        maxLength={100}
        onChange={(e) => setName(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') create();
        }}
        data-autofocus
      />
    </Dialog>
  );
}

/** One server write of a dialog: busy while it runs, its notice, then the list refreshed and the dialog closed. */
function useDialogWrite(onDone: () => void, onClose: () => void) {
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const run = async (write: () => Promise<unknown>, done: string) => {
    setBusy(true);
    try {
      await write();
      showToast('success', done);
      onDone();
      onClose();
    } catch (e) {
      showToast('error', writeErrorText(e));
    } finally {
      setBusy(false);
    }
  };
  return { busy, run };
}

export function RenameResumeDialog({ row, onClose, onDone }: { row: ResumeRow | null; onClose: () => void; onDone: () => void }) {
  const [name, setName] = useState('');
  const [error, setError] = useState<string | undefined>();
  const { busy, run } = useDialogWrite(onDone, onClose);
  useEffect(() => {
    setName(row ? String(row.record.file_name ?? '') : '');
    setError(undefined);
  }, [row]);

  const save = async () => {
    if (!row) return;
    if (!name.trim()) {
      setError('Enter a name for the resume.');
      return;
    }
    await run(() => renameResume(row.record.id, name.trim()), 'Resume renamed.');
  };

  return (
    <Dialog
      opened={row !== null}
      onClose={() => !busy && onClose()}
      title="Rename Resume"
      actions={
        <>
          <Button variant="default" onClick={onClose} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={() => void save()} loading={busy}>
            Rename
          </Button>
        </>
      }
    >
      <Text size="sm">Are you sure you want to Rename this resume?</Text>
      <TextField
        label="Resume Name"
        value={name}
        maxLength={100}
        error={error}
        onChange={(e) => setName(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter') void save();
        }}
        data-autofocus
      />
    </Dialog>
  );
}

export function DeleteResumeDialog({ row, onClose, onDone }: { row: ResumeRow | null; onClose: () => void; onDone: () => void }) {
  const { busy, run } = useDialogWrite(onDone, onClose);
  const remove = async () => {
    if (row) await run(() => deleteResume(row.record.id), 'Resume deleted.');
  };
  return (
    <ConfirmDialog
      opened={row !== null}
      title="Delete resume?"
      message={row ? `Delete “${row.title}”? This can't be undone.` : ''}
      confirmLabel="Delete"
      danger
      busy={busy}
      onConfirm={() => void remove()}
      onCancel={onClose}
    />
  );
}
