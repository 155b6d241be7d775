// "Upload Test": questions from a sheet. The server works on the file in the background; the
// status dialog follows it, and a reopened editor of the same test picks a running upload up.
import { useEffect, useRef, useState } from 'react';
import { Alert, Button, FileInput, Group, Loader, Stack, Text } from '@mantine/core';
import { useQueryClient } from '@tanstack/react-query';
import { Dialog } from '@/ui';
import { IconUpload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { useAppSelector } from '@/store/hooks';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { useQueryState } from '@/lib/routing/queryState';
import { onlineOnly } from '@/features/staff/kit/writes';
import { isObject, text } from '@/features/online-tests/testData';
import { panelTestKey } from '@/features/staff/online-tests/records';
import { downloadQuestionSample } from '@/features/staff/online-tests/sample';
import {
  bulkAccept, endStates, followUpload, forgetBeforeUpload, forgetOnClose, forgetUpload, rememberUpload, resumableUpload, texts, uploadProblem,
  uploadQuery, uploadTitle, type UploadStatus,
} from '@/features/staff/online-tests/editor/bulk';
import { useEditor } from './EditorProvider';

const idle: UploadStatus = { state: 'idle', message: '' };

const serverMessage = (e: unknown) => {
  const d = (e as { response?: { data?: unknown } }).response?.data;
  return isObject(d) && typeof d.message === 'string' && d.message.trim() ? d.message : texts.postFailed;
};

export function BulkUpload() {
  const { testId, form, readOnly, retryLoad } = useEditor();
  const { showToast } = useToast();
  const queryClient = useQueryClient();
  const [, setOtId] = useQueryState('ot_id');
  const role = Number(useAppSelector((s) => s.userData?.role_id));
  const [panel, setPanel] = useState(false);
  const [file, setFile] = useState<File | null>(null);
  const [status, setStatus] = useState<UploadStatus>(idle);
  const replyTestId = useRef<string | null>(null);
  /** Whether the uploaded test is already on screen, so that "Close" need not load it again. */
  const shown = useRef(false);
  const follow = useRef<AbortController | null>(null);

  const start = (operationId: string) => {
    follow.current?.abort();
    const ctl = new AbortController();
    follow.current = ctl;
    setStatus({ state: 'Processing', message: texts.processing });
    void followUpload(
      () => authorisedHttpClient.get(apiUrl('GET /test/v2/questions/upload/status'), { params: { operation_id: operationId }, signal: ctl.signal }).then((r) => r.data),
      (s) => !ctl.signal.aborted && setStatus(s),
      ctl.signal,
    ).then((end) => {
      if (!end) return;
      if (endStates.includes(end.state)) forgetUpload(localStorage);
      setStatus(end);
    });
  };

  // timers stop with the page; the stored keys stay for a reopened editor
  useEffect(() => () => follow.current?.abort(), []);
  useEffect(() => {
    const op = resumableUpload(localStorage, testId, Date.now());
    if (op) start(op);
  }, [testId]); // eslint-disable-line react-hooks/exhaustive-deps

  const upload = async () => {
    const c = { file, testId, title: form.ot_title, campusId: form.ot_campus_id, role };
    const problem = uploadProblem(c);
    if (problem) return showToast('error', problem);
    await onlineOnly(async () => {
      forgetBeforeUpload(localStorage);
      shown.current = false;
      setPanel(false);
      setStatus({ state: 'Uploading', message: '' });
      const body = new FormData();
      body.append('file', file as File);
      try {
        const res = await authorisedHttpClient.post(apiUrl('POST /test/v2/questions/upload'), body, { params: uploadQuery(c) });
        const outer = isObject(res.data) ? res.data : {};
        const r = isObject(outer.data) && !('operation_id' in outer) ? outer.data : outer;
        replyTestId.current = text(r.test_id) || null;
        const op = text(r.operation_id);
        if (!op) {
          // nothing to follow: the server has answered for the whole file. A saved test is shown
          // again at once; a new one moves to its test on "Close", which would end this dialog.
          setStatus({ state: 'Completed', message: text(r.message).trim() || text(outer.message).trim() || texts.completed });
          if (testId) showUploadedTest();
          return;
        }
        // a new test has no id of its own yet: the upload's test is the one to come back to
        rememberUpload(localStorage, testId ?? replyTestId.current ?? '', op, Date.now());
        start(op);
      } catch (e) {
        setStatus(idle);
        showToast('error', serverMessage(e));
      }
    }, showToast);
  };

  /** The test the upload filled: the reply's test when it names another one, else this one again. */
  const showUploadedTest = () => {
    const id = replyTestId.current;
    replyTestId.current = null;
    shown.current = true;
    if (id && id !== testId) void setOtId(id);
    else if (testId) {
      void queryClient.invalidateQueries(panelTestKey(testId));
      retryLoad();
    }
  };
  const close = () => {
    setStatus(idle);
    forgetOnClose(localStorage);
    if (!shown.current) showUploadedTest();
    shown.current = false;
  };
  const tryAgain = () => {
    setStatus(idle);
    setFile(null);
    setPanel(true);
  };
  const ended = endStates.includes(status.state);

  return (
    <>
      <Button variant="light" leftSection={<IconUpload size={iconSize.inline} />} disabled={readOnly} onClick={() => setPanel(true)}>
        Upload Test
      </Button>
      <Dialog
        opened={panel}
        onClose={() => setPanel(false)}
        title="Upload Test File"
        actions={
          <>
            <Button variant="default" onClick={() => setPanel(false)}>
              Cancel
            </Button>
            <Button disabled={readOnly} onClick={() => void upload()}>
              Upload Test
            </Button>
          </>
        }
      >
        <Alert color="yellow" variant="light">
          <Text size="sm">
            <b>Warning:</b> Unsaved changes might be lost. Please save your test before continuing.
          </Text>
        </Alert>
        <FileInput label="Upload your test file in Excel format" accept={bulkAccept} value={file} onChange={setFile} clearable placeholder="Choose a file" />
        <Group gap="xs">
          <Text size="sm">Need a template?</Text>
          <Button variant="subtle" size="compact-sm" onClick={() => void downloadQuestionSample(showToast)}>
            Download sample file
          </Button>
        </Group>
      </Dialog>
      <Dialog
        opened={status.state !== 'idle'}
        onClose={ended ? close : () => {}}
        withCloseButton={ended}
        closeOnEscape={ended}
        closeOnClickOutside={false}
        title={uploadTitle[status.state]}
        actions={
          ended ? (
            <>
              {status.state !== 'Completed' ? (
                <Button variant="default" onClick={tryAgain}>
                  Try Again
                </Button>
              ) : null}
              <Button onClick={close}>Close</Button>
            </>
          ) : undefined
        }
      >
        <Stack gap="xs" align="center" role="status">
          {ended ? null : <Loader size="sm" aria-label="Working" />}
          {status.message ? <Text>{status.message}</Text> : null}
          {ended ? null : (
            <Text size="sm" c="dimmed">
              Please stay on this page while we finish processing your upload.
            </Text>
          )}
        </Stack>
      </Dialog>
    </>
  );
}
