// The web lab's dialogs: save, the server projects, upload, examples, assets and settings.
import { useCallback, useEffect, useRef, useState, type DragEvent } from 'react';
import { Button, Group, Image, SimpleGrid, Stack, Text, Title, UnstyledButton } from '@mantine/core';
import { DataTable, Dialog, ErrorState, SelectField, SwitchField, TextField, type DataColumn } from '@/ui';
import { IconRefresh, IconUpload, iconSize } from '@/ui/icons';
import type { ServerProject } from '@/features/webdev/api';
import content from '@/features/webdev/content.json';
import type { LabTheme, Settings } from '@/features/webdev/storage';

export function SaveProjectDialog({ opened, busy, onClose, onSave }: { opened: boolean; busy: boolean; onClose(): void; onSave(name: string): void }) {
  const [name, setName] = useState('');
  useEffect(() => {
    if (opened) setName('');
  }, [opened]);
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title="Save Project"
      actions={
        <Button loading={busy} onClick={() => onSave(name.trim())}>
          Save
        </Button>
      }
    >
      <Text size="sm">Enter your project name and click on save button.</Text>
      <TextField
        label="Project name"
        value={name}
        data-autofocus
        onChange={(e) => setName(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && !busy) onSave(name.trim());
        }}
      />
    </Dialog>
  );
}

export function ProjectsDialog({
  opened, onClose, load, onOpen, onDelete,
}: {
  opened: boolean;
  onClose(): void;
  load(): Promise<ServerProject[]>;
  onOpen(id: string): void;
  onDelete(id: string): Promise<boolean>;
}) {
  const [rows, setRows] = useState<ServerProject[]>([]);
  const [loading, setLoading] = useState(false);
  const [failed, setFailed] = useState(false);
  const [deleting, setDeleting] = useState<string | null>(null);
  const run = useRef(0);
  const refresh = useCallback(async () => {
    const mine = ++run.current;
    setLoading(true);
    setFailed(false);
    try {
      const list = await load();
      if (mine === run.current) setRows(list);
    } catch {
      if (mine === run.current) setFailed(true);
    } finally {
      if (mine === run.current) setLoading(false);
    }
  }, [load]);
  useEffect(() => {
    if (opened) void refresh();
  }, [opened, refresh]);

  const columns: DataColumn<ServerProject>[] = [
    { key: 'title', header: 'Project', render: (p) => p.title || 'Project Name' },
    {
      key: 'actions',
      header: 'Actions',
      align: 'right',
      render: (p) => (
        <Group gap="xs" justify="flex-end">
          <Button size="xs" variant="light" onClick={() => onOpen(String(p.id))}>
            Open
          </Button>
          <Button
            size="xs"
            variant="subtle"
            color="red"
            loading={deleting === String(p.id)}
            onClick={async () => {
              setDeleting(String(p.id));
              const ok = await onDelete(String(p.id));
              setDeleting(null);
              if (ok) void refresh();
            }}
          >
            Delete
          </Button>
        </Group>
      ),
    },
  ];
  return (
    <Dialog opened={opened} onClose={onClose} title="Your Projects" size="lg">
      <Group justify="flex-end">
        <Button size="xs" variant="default" leftSection={<IconRefresh size={iconSize.inline} />} onClick={() => void refresh()} loading={loading}>
          Refresh
        </Button>
      </Group>
      {failed ? (
        <ErrorState title="Your projects could not be loaded" message="Check the connection and try again." onRetry={() => void refresh()} />
      ) : (
        <DataTable label="Your Projects" columns={columns} rows={rows} rowKey={(p) => String(p.id)} loading={loading && rows.length === 0} emptyTitle="No saved projects yet" />
      )}
    </Dialog>
  );
}

export function UploadDialog({ opened, onClose, onFiles }: { opened: boolean; onClose(): void; onFiles(files: File[]): void }) {
  const [over, setOver] = useState(false);
  const drop = (e: DragEvent) => {
    e.preventDefault();
    setOver(false);
    onFiles([...e.dataTransfer.files]);
  };
  return (
    <Dialog opened={opened} onClose={onClose} title="Upload project">
      <label
        onDragOver={(e) => {
          e.preventDefault();
          setOver(true);
        }}
        onDragLeave={() => setOver(false)}
        onDrop={drop}
        style={{
          display: 'block',
          cursor: 'pointer',
          padding: 'var(--mantine-spacing-xl)',
          textAlign: 'center',
          borderRadius: 'var(--mantine-radius-md)',
          border: `2px dashed var(--mantine-color-${over ? 'blue-5' : 'gray-4'})`,
        }}
      >
        <Stack align="center" gap="xs">
          <IconUpload size={iconSize.state} stroke={1.5} />
          <Text size="sm">Click &amp; import or just drag &amp; drop your project file. Note file extension should be .ovx file.</Text>
        </Stack>
        <input
          type="file"
          accept=".ovx"
          aria-label="Project file"
          data-testid="webdev-upload-input"
          style={{ display: 'none' }}
          onChange={(e) => {
            const files = [...(e.currentTarget.files ?? [])];
            e.currentTarget.value = '';
            onFiles(files);
          }}
        />
      </label>
    </Dialog>
  );
}

export type Example = (typeof content.examples)[number];

export function ExamplesDialog({ opened, onClose, onChoose }: { opened: boolean; onClose(): void; onChoose(e: Example): void }) {
  const grades = [...new Set(content.examples.map((e) => e.grade))];
  return (
    <Dialog opened={opened} onClose={onClose} title="Example Projects" size="lg">
      {grades.map((grade) => (
        <Stack key={grade} gap="xs">
          <Title order={3} size="h5">{`Class ${grade}`}</Title>
          <Group gap="xs">
            {content.examples
              .filter((e) => e.grade === grade)
              .map((e) => (
                <Button key={e.path} size="xs" variant="light" onClick={() => onChoose(e)}>
                  {e.title}
                </Button>
              ))}
          </Group>
        </Stack>
      ))}
    </Dialog>
  );
}

export const imageTag = (path: string) => `<img src="${path}" width="250px" height="250px">`;

export function AssetsDialog({ opened, onClose, onCopyFailed }: { opened: boolean; onClose(): void; onCopyFailed(): void }) {
  const [copied, setCopied] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = async (path: string) => {
    try {
      await navigator.clipboard.writeText(imageTag(path));
      setCopied(path);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(null), 2000);
    } catch {
      onCopyFailed();
    }
  };
  return (
    <Dialog opened={opened} onClose={onClose} title="Available Assets" size="lg">
      <Text size="sm" c="dimmed">
        Click a picture to copy its img tag.
      </Text>
      <SimpleGrid cols={{ base: 2, sm: 4 }}>
        {content.pictures.map((path) => {
          const name = path.split('/').pop() ?? path;
          return (
            <UnstyledButton key={path} onClick={() => void copy(path)} aria-label={`Copy the img tag of ${name}`}>
              <Stack gap={4} align="center">
                <Image src={path} alt="" w={96} h={96} fit="contain" />
                <Text size="xs" aria-live="polite">
                  {copied === path ? 'Copied!' : name}
                </Text>
              </Stack>
            </UnstyledButton>
          );
        })}
      </SimpleGrid>
    </Dialog>
  );
}

export function SettingsDialog({
  opened, onClose, settings, onChange, onDefaults,
}: {
  opened: boolean;
  onClose(): void;
  settings: Settings;
  onChange(next: Settings): void;
  onDefaults(): void;
}) {
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title="Settings"
      actions={
        <Button variant="default" onClick={onDefaults}>
          Default Settings
        </Button>
      }
    >
      <SelectField
        label="Lab Theme"
        data={[
          { value: 'dracula', label: 'Dark' },
          { value: 'default', label: 'Light' },
        ]}
        value={settings.theme}
        allowDeselect={false}
        onChange={(v) => v && onChange({ ...settings, theme: v as LabTheme })}
      />
      <SwitchField label="Auto Save" checked={settings.autosave} onChange={(e) => onChange({ ...settings, autosave: e.currentTarget.checked })} />
      <SwitchField label="Text Wrap" checked={settings.textWrap} onChange={(e) => onChange({ ...settings, textWrap: e.currentTarget.checked })} />
      <SwitchField label="Auto Closing" checked={settings.autoComplete} onChange={(e) => onChange({ ...settings, autoComplete: e.currentTarget.checked })} />
    </Dialog>
  );
}
