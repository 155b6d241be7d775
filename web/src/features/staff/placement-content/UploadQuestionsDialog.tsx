import { useEffect, useState } from 'react';
import { FileInput, Stack, Text } from '@mantine/core';
import { Dialog, SelectField } from '@/ui';
import { useToast } from '@/components/Toast';
import { DialogActions } from './saving';
import { sheetFault, uploadTexts } from '@/features/staff/placement-content/checks';
import type { Section } from '@/features/staff/placement-content/api';

export function UploadQuestionsDialog({ sections, opened, onClose, upload }: {
  sections: Section[];
  opened: boolean;
  onClose: () => void;
  upload: (sectionId: string, file: File) => Promise<boolean>;
}) {
  const { showToast } = useToast();
  const [section, setSection] = useState<string | null>(null);
  const [file, setFile] = useState<File | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (opened) {
      setFile(null);
      setSection(null);
    }
  }, [opened]);
  const theory = sections.filter((s) => s.source === 'THEORY');
  const send = async () => {
    if (!section) return showToast('error', uploadTexts.noSection);
    const fault = sheetFault(file);
    if (fault || !file) return showToast('error', fault ?? uploadTexts.failed);
    setBusy(true);
    const taken = await upload(section, file);
    setBusy(false);
    if (taken) onClose();
  };
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title="Upload Questions"
      actions={<DialogActions busy={busy} onClose={onClose} onSave={() => void send()} label="Upload" />}
    >
      <Stack gap="sm">
        <SelectField label="Section" placeholder="Select a section" data={theory.map((s) => ({ value: s.id, label: s.title }))} value={section} onChange={setSection} />
        <FileInput label="Questions sheet (.xlsx)" placeholder="Choose a file" accept=".xlsx" value={file} onChange={setFile} clearable />
        <Text size="xs" c="dimmed">
          One .xlsx sheet of at most 10 MB. The questions are added in the background.
        </Text>
      </Stack>
    </Dialog>
  );
}
