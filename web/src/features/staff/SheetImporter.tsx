import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Alert, Button, FileInput, List, SimpleGrid, Stack, Text } from '@mantine/core';
import { Dialog, LoadingState, SectionCard } from '@/ui';
import { useToast } from '@/components/Toast';
import { exportFile } from '@/lib/native/fileExport';
import { onlineOnly, rowActionError } from '@/features/staff/kit/writes';
import {
  fetchTemplate, followImport, importTexts, isXlsx, outcomeTitle, uploadOutcome,
  type ImportEnd, type ImportReply, type SheetTemplate,
} from '@/features/staff/kit/sheetImport';

export interface SheetImportCount {
  /** The reply's field (at its top or in `data`). */
  key: string;
  label: string;
}

export interface SheetImporterProps {
  opened: boolean;
  onClose: () => void;
  /** e.g. "Upload Courses (Excel)". */
  title: string;
  /** The server's template, fetched with the token and saved as `templateFileName`. */
  template: SheetTemplate;
  templateFileName: string;
  /** Posts the chosen sheet (see `uploadSheet`) and resolves with the server's reply. */
  upload: (file: File) => Promise<unknown>;
  /** The result counts shown after the import, in order. */
  counts: readonly SheetImportCount[];
  /** Fields above the file (catalogue, semester, the quiz list…). */
  children?: ReactNode;
  /** A refusal before uploading (e.g. a missing choice), or null. */
  check?: () => string | null;
  /** Extra lines under an ended import (the no-subject warning, the sync note). */
  resultNote?: (reply: ImportReply, status: ImportEnd) => ReactNode;
  /** Called once an import ended with something imported (to refresh lists). */
  onImported?: (reply: ImportReply, status: ImportEnd) => void;
}

type Stage =
  | { at: 'choose' }
  | { at: 'uploading' }
  | { at: 'processing'; operationId: string }
  | { at: 'unreachable'; operationId: string }
  | { at: 'ended'; status: ImportEnd; reply: ImportReply };

const tone: Record<ImportEnd, string> = { Success: 'green', Partial_Failed: 'yellow', Failed: 'red' };

/** One spreadsheet importer: template, one ".xlsx" sheet, the background import and its outcome. */
export function SheetImporter({ opened, onClose, title, template, templateFileName, upload, counts, children, check, resultNote, onImported }: SheetImporterProps) {
  const { showToast } = useToast();
  const [file, setFile] = useState<File | null>(null);
  const [stage, setStage] = useState<Stage>({ at: 'choose' });
  const abort = useRef<AbortController | null>(null);

  useEffect(() => () => abort.current?.abort(), []);

  const busy = stage.at === 'uploading' || stage.at === 'processing';
  const close = () => {
    if (stage.at === 'uploading') return;
    abort.current?.abort();
    abort.current = null;
    setStage({ at: 'choose' });
    setFile(null);
    onClose();
  };

  const ended = (status: ImportEnd, reply: ImportReply) => {
    setStage({ at: 'ended', status, reply });
    if (status !== 'Failed') onImported?.(reply, status);
  };

  const follow = async (operationId: string) => {
    abort.current?.abort();
    const controller = new AbortController();
    abort.current = controller;
    setStage({ at: 'processing', operationId });
    const outcome = await followImport(operationId, { signal: controller.signal });
    if (outcome.kind === 'cancelled') return;
    if (outcome.kind === 'unreachable') setStage({ at: 'unreachable', operationId });
    else ended(outcome.status, outcome.reply);
  };

  const downloadTemplate = async () => {
    try {
      await exportFile(await fetchTemplate(template), templateFileName, showToast);
    } catch {
      showToast('error', importTexts.templateFailed);
    }
  };

  const start = async () => {
    if (!isXlsx(file)) return showToast('error', importTexts.noFile);
    const refusal = check?.();
    if (refusal) return showToast('error', refusal);
    await onlineOnly(async () => {
      setStage({ at: 'uploading' });
      let body: unknown;
      try {
        body = await upload(file);
      } catch (e) {
        setStage({ at: 'choose' });
        showToast('error', rowActionError(e));
        return;
      }
      const next = uploadOutcome(body);
      if (next.kind === 'follow') await follow(next.operationId);
      else if (next.kind === 'ended') ended(next.status, next.reply);
      else ended('Success', next.reply);
    }, showToast);
  };

  let body: ReactNode;
  if (stage.at === 'uploading') {
    body = (
      <Stack gap="xs">
        <LoadingState label={importTexts.uploading} />
        <Text size="sm" c="dimmed" ta="center">{importTexts.keepOpen}</Text>
      </Stack>
    );
  } else if (stage.at === 'processing') {
    body = <LoadingState label={importTexts.processing} />;
  } else if (stage.at === 'unreachable') {
    body = <Alert color="yellow">{importTexts.unreachable}</Alert>;
  } else if (stage.at === 'ended') {
    const { status, reply } = stage;
    body = (
      <Stack gap="sm">
        <Alert color={tone[status]} title={outcomeTitle[status]}>
          {reply.message || null}
        </Alert>
        {counts.length ? (
          <SimpleGrid cols={{ base: 2, sm: Math.min(counts.length, 4) }} spacing="sm">
            {counts.map((c) => (
              <SectionCard key={c.key}>
                <Text size="xs" c="dimmed">{c.label}</Text>
                <Text fw={700} size="lg" aria-label={c.label}>{reply.counts[c.key] ?? 0}</Text>
              </SectionCard>
            ))}
          </SimpleGrid>
        ) : null}
        {resultNote?.(reply, status)}
        {reply.failedRows.length ? (
          <Stack gap={4}>
            <Text size="sm" fw={600}>{importTexts.failedRows}</Text>
            <List size="sm" aria-label="Failed rows">
              {reply.failedRows.map((r, i) => (
                <List.Item key={i}>Row {r.row}: {r.reason}</List.Item>
              ))}
            </List>
          </Stack>
        ) : null}
      </Stack>
    );
  } else {
    body = (
      <Stack gap="sm">
        {children}
        <FileInput label="Excel file (.xlsx)" placeholder="Choose a .xlsx file" accept=".xlsx" value={file} onChange={setFile} clearable />
      </Stack>
    );
  }

  const actions =
    stage.at === 'choose' ? (
      <>
        <Button variant="default" onClick={() => void downloadTemplate()}>{importTexts.template}</Button>
        <Button variant="default" onClick={close}>Cancel</Button>
        <Button onClick={() => void start()}>Upload</Button>
      </>
    ) : stage.at === 'unreachable' ? (
      <>
        <Button variant="default" onClick={close}>Close</Button>
        <Button onClick={() => void follow(stage.operationId)}>Check again</Button>
      </>
    ) : stage.at === 'ended' ? (
      <>
        <Button variant="default" onClick={() => {
          setStage({ at: 'choose' });
          setFile(null);
        }}>Upload another sheet</Button>
        <Button onClick={close}>Close</Button>
      </>
    ) : null;

  return (
    <Dialog opened={opened} onClose={close} title={title} size="lg" closeOnClickOutside={!busy} withCloseButton={stage.at !== 'uploading'} actions={actions}>
      {body}
    </Dialog>
  );
}
