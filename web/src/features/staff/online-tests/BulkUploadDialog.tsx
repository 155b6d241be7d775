import { useState } from 'react';
import { Button, FileInput, Group, Stack, Text } from '@mantine/core';
import { Dialog } from '@/ui';
import { IconDownload, IconUpload } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { onlineOnly } from '@/features/staff/kit/writes';
import { downloadQuestionSample, uploadQuestions } from '@/features/staff/online-tests';

/** The filled sheet goes to the server as form data; offline it does not start. */
export function BulkUploadDialog({ testId, opened, onClose, onUploaded }: { testId: string; opened: boolean; onClose: () => void; onUploaded: () => void }) {
  const { showToast } = useToast();
  const [file, setFile] = useState<File | null>(null);
  const [busy, setBusy] = useState(false);
  const close = () => {
    setFile(null);
    onClose();
  };
  const upload = async () => {
    if (!file) return showToast('error', 'Please select a file to upload');
    setBusy(true);
    try {
      const done = await onlineOnly(async () => {
        await uploadQuestions(testId, file);
        return true;
      }, showToast);
      if (done) {
        showToast('success', 'Questions uploaded successfully');
        onUploaded();
        close();
      }
    } catch {
      showToast('error', 'Failed to upload questions');
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      opened={opened}
      onClose={close}
      title="Upload Questions"
      actions={
        <>
          <Button variant="default" onClick={close} disabled={busy}>
            Cancel
          </Button>
          <Button leftSection={<IconUpload size={16} />} onClick={() => void upload()} loading={busy}>
            Upload
          </Button>
        </>
      }
    >
      <Stack gap="sm">
        <FileInput label="Question sheet" placeholder="Choose an Excel file" accept=".xlsx,.xls,.csv" value={file} onChange={setFile} clearable />
        <Group gap="xs">
          <Text size="sm">Need a template?</Text>
          <Button size="xs" variant="subtle" leftSection={<IconDownload size={14} />} onClick={() => void downloadQuestionSample(showToast)}>
            Download sample
          </Button>
        </Group>
      </Stack>
    </Dialog>
  );
}
