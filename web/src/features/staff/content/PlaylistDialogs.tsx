// The playlist dialogs: new or edit (name, tags, publish) and clone.
import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Alert, Button, MultiSelect, Stack } from '@mantine/core';
import { CheckboxField, Dialog, SwitchField, TextField } from '@/ui';
import { fetchTopicTags, playlistNameLimit } from '@/features/practice';
import { bankKeys } from './problemsApi';
import type { PlaylistFields } from './playlistsApi';
import { useDialogSubmit } from './useDialogSubmit';

export const othersPlaylistText =
  'Someone else made this playlist. You can change it, and your changes show for everyone who can see it — clone it instead if you want a version of your own.';

export function PlaylistFormDialog(props: {
  opened: boolean;
  title: string;
  start: PlaylistFields;
  othersPlaylist?: boolean;
  submitLabel: string;
  onClose: () => void;
  onSubmit: (f: PlaylistFields) => Promise<unknown>;
}) {
  const { opened, start, onClose, onSubmit } = props;
  const tags = useQuery({ queryKey: bankKeys.tags, queryFn: () => fetchTopicTags(), staleTime: 5 * 60_000, enabled: opened });
  const [f, setF] = useState(start);
  const { busy, run } = useDialogSubmit(onClose);
  const [tried, setTried] = useState(false);
  useEffect(() => {
    if (opened) {
      setF(start);
      setTried(false);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [opened]);
  const submit = async () => {
    setTried(true);
    if (f.name.trim()) await run(() => onSubmit(f));
  };
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title={props.title}
      actions={
        <>
          <Button variant="default" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void submit()} loading={busy}>
            {props.submitLabel}
          </Button>
        </>
      }
    >
      <Stack gap="sm">
        {props.othersPlaylist ? <Alert color="yellow">{othersPlaylistText}</Alert> : null}
        <TextField label="Name" required maxLength={playlistNameLimit} value={f.name} onChange={(e) => setF({ ...f, name: e.currentTarget.value })} error={tried && !f.name.trim() ? 'Give the playlist a name.' : undefined} />
        <MultiSelect label="Tags" searchable data={(tags.data ?? []).map((t) => ({ value: t.id, label: t.tag }))} value={f.tagIds} onChange={(v) => setF({ ...f, tagIds: v })} />
        <SwitchField label="Publish" description="Published playlists show for the students who can see them." checked={f.isPublic} onChange={(e) => setF({ ...f, isPublic: e.currentTarget.checked })} />
      </Stack>
    </Dialog>
  );
}

export function ClonePlaylistDialog({ opened, name, onClose, onClone }: { opened: boolean; name: string; onClose: () => void; onClone: (name: string, publish: boolean) => Promise<unknown> }) {
  const [copy, setCopy] = useState('');
  const [publish, setPublish] = useState(false);
  const { busy, run } = useDialogSubmit(onClose);
  useEffect(() => {
    if (opened) {
      setCopy(`${name} (copy)`);
      setPublish(false);
    }
  }, [opened, name]);
  const clone = async () => {
    if (copy.trim()) await run(() => onClone(copy, publish));
  };
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title="Clone playlist"
      actions={
        <>
          <Button variant="default" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void clone()} loading={busy} disabled={!copy.trim()}>
            Clone playlist
          </Button>
        </>
      }
    >
      <Stack gap="sm">
        <TextField label="Name of the copy" required maxLength={playlistNameLimit} value={copy} onChange={(e) => setCopy(e.currentTarget.value)} />
        <CheckboxField label="Publish the copy" checked={publish} onChange={(e) => setPublish(e.currentTarget.checked)} />
      </Stack>
    </Dialog>
  );
}
