import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Alert, Button, FileInput, Group, List, Stack, Text } from '@mantine/core';
import { Dialog } from '@/ui';
import { useAppSelector } from '@/store/hooks';
import { exportFileSaying } from '@/lib/native/fileExport';
import { savePdf } from '@/features/staff/kit/exports';
import { fetchDivisions, type ScopeOption, type ScopeValue } from '@/features/staff/kit/scopes';
import { onlineOnly } from '@/features/staff/kit/writes';
import { uploadCheck, uploadFields, uploadResultText, type UploadSelection } from '@/features/staff/students/rules';
import { ScopeSelect } from '../ScopePickers';
import { fetchInstitute } from '../organisation/api';
import { FormDialog, useDialogSave } from '../FormDialog';
import { BatchChoices, CheckboxChoices, useSemesterOptions } from './Choices';
import { uploadStudents, type UploadReply } from './api';

export const failedPdfName = 'Failed_Students_Uploads.pdf';
const shownFailures = 5;

const labelOf = (options: ScopeOption[] | undefined, value: string) => options?.find((o) => o.value === value)?.label ?? value;

/**
 * The institute's name for the failed-records PDF: the user's own from the session, else the
 * picker's, else asked of the server; the id only when none of them answers.
 */
async function instituteName(id: string, picked: ScopeOption[] | undefined, user: { school_id?: unknown; school_name?: unknown }): Promise<string> {
  if (id !== '' && String(user.school_id ?? '') === id && typeof user.school_name === 'string' && user.school_name.trim()) return user.school_name;
  if (id === '') return '';
  const fromPicker = picked?.find((o) => o.value === id)?.label;
  if (fromPicker) return fromPicker;
  try {
    const record = await fetchInstitute(id);
    if (typeof record?.name === 'string' && record.name.trim()) return record.name;
  } catch {
    // the id stands in below
  }
  return id;
}

function SemesterDivisions({ scope, semester, label, divisions, batches, onDivisions, onBatches }: {
  scope: ScopeValue; semester: string; label: string; divisions: string[]; batches: Record<string, string[]>;
  onDivisions: (next: string[]) => void; onBatches: (division: string, next: string[]) => void;
}) {
  const q = useQuery({
    queryKey: ['staff', 'scope', 'division', [scope.school, scope.course, semester]],
    queryFn: () => fetchDivisions({ ...scope, semester }),
  });
  return (
    <Stack gap={4}>
      <CheckboxChoices label={`Divisions of ${label}`} options={q.data} value={divisions} onChange={onDivisions} />
      {q.isFetched && !q.data?.length ? <Text size="xs" c="dimmed">No divisions in this semester yet.</Text> : null}
      {divisions.map((d) => (
        <BatchChoices key={d} division={d} label={`Batches of ${labelOf(q.data, d)}`} value={batches[d] ?? []} onChange={(next) => onBatches(d, next)} />
      ))}
    </Stack>
  );
}

/** "Upload Students": the scope of the new students and their sheet; the reply's failures can be saved as a PDF. */
export function UploadStudentsDialog({ opened, onClose, onUploaded }: { opened: boolean; onClose: () => void; onUploaded: () => void }) {
  const { busy, run, showToast } = useDialogSave();
  const user = useAppSelector((s) => s.userData);
  // the institute picker is for admins and employees; everyone else uploads into their own
  const pickSchool = Number(user.role_id) === 1 || Number(user.role_id) > 5;
  const [scope, setScope] = useState<ScopeValue>({});
  const [semesters, setSemesters] = useState<string[]>([]);
  const [divisions, setDivisions] = useState<Record<string, string[]>>({});
  const [batches, setBatches] = useState<Record<string, string[]>>({});
  const [file, setFile] = useState<File | null>(null);
  const [result, setResult] = useState<UploadReply | null>(null);
  const school = pickSchool ? scope.school ?? null : user.school_id != null ? String(user.school_id) : null;
  const fullScope = { ...scope, school };
  const semesterList = useSemesterOptions(scope.course, opened);

  const reset = () => {
    setScope({});
    setSemesters([]);
    setDivisions({});
    setBatches({});
    setFile(null);
    setResult(null);
  };
  const close = () => {
    reset();
    onClose();
  };
  const changeScope = (next: ScopeValue) => {
    setScope(next);
    setSemesters([]);
    setDivisions({});
    setBatches({});
  };

  const selection: UploadSelection = { school, course: scope.course ?? null, semesters, divisions, batches, file };

  const sample = async () => {
    let blob: Blob;
    try {
      const res = await fetch('/bulk_students.xlsx');
      if (!res.ok) throw new Error(`sample ${res.status}`);
      blob = await res.blob();
    } catch {
      showToast('error', 'Could not download the sample file');
      return;
    }
    await exportFileSaying(blob, 'bulk_students.xlsx', showToast, 'Sample file downloaded successfully');
  };

  const upload = async () => {
    const fault = uploadCheck(selection);
    if (fault) return showToast('error', fault);
    await run(async () => {
      await onlineOnly(async () => {
        const form = new FormData();
        form.append('file', file!);
        for (const [k, v] of Object.entries(uploadFields(selection))) form.append(k, v);
        const reply = await uploadStudents(school!, form);
        setResult(reply);
        onUploaded();
      }, showToast);
    });
  };

  const queries = useQueryClient();
  const savePdfOfFailures = async (reply: UploadReply) => {
    // the names the pickers loaded
    const schoolLabel = queries.getQueryData<ScopeOption[]>(['staff', 'scope', 'school', 'all']);
    const courseLabel = queries.getQueryData<ScopeOption[]>(['staff', 'scope', 'course', school]);
    try {
      const schoolName = await instituteName(school ?? '', schoolLabel, user);
      await savePdf(failedPdfName, (doc, table) => {
        doc.setFontSize(16);
        doc.text('Failed Student Uploads', 40, 50);
        doc.setFontSize(10);
        doc.text(`Generated: ${new Date().toLocaleString()}`, 40, 70);
        doc.text(`Institute: ${schoolName}`, 40, 85);
        doc.text(`Course: ${labelOf(courseLabel, scope.course ?? '')}`, 40, 100);
        doc.text(`Semesters: ${semesters.map((s) => labelOf(semesterList.data, s)).join(', ')}`, 40, 115);
        table({ startY: 130, head: [['Email', 'Reason']], body: reply.records.map((r) => [r.email, r.reason]) });
      }, showToast);
    } catch {
      showToast('error', 'Could not save the failed records');
    }
  };

  if (result) {
    const more = result.records.length - shownFailures;
    return (
      <Dialog
        opened={opened}
        onClose={close}
        title="Upload result"
        actions={
          <>
            {result.records.length ? <Button variant="default" onClick={() => void savePdfOfFailures(result)}>Download Failed Records</Button> : null}
            <Button onClick={close}>Close</Button>
          </>
        }
      >
        <Stack gap="sm">
          <Alert color={result.failed ? (result.success ? 'yellow' : 'red') : 'green'}>{uploadResultText(result.success, result.failed)}</Alert>
          {result.records.length ? (
            <List size="sm">
              {result.records.slice(0, shownFailures).map((r, i) => (
                <List.Item key={i}>
                  {r.email}: {r.reason}
                </List.Item>
              ))}
            </List>
          ) : null}
          {more > 0 ? <Text size="sm">And {more} more records...</Text> : null}
        </Stack>
      </Dialog>
    );
  }

  return (
    <FormDialog
      opened={opened}
      onClose={close}
      title="Upload Students"
      size="lg"
      submitLabel="Upload"
      onSubmit={() => void upload()}
      busy={busy}
      extraActions={
        <Button variant="default" onClick={() => void sample()}>
          Download Sample File
        </Button>
      }
    >
      <Stack gap="sm">
        <Group gap="sm" align="flex-end">
          <ScopeSelect level="school" scope={fullScope} onChange={changeScope} shown={pickSchool} />
          <ScopeSelect level="course" scope={fullScope} onChange={changeScope} />
        </Group>
        {scope.course ? <CheckboxChoices label="Semesters" options={semesterList.data} value={semesters} onChange={setSemesters} /> : null}
        {semesters.map((sem) => (
          <SemesterDivisions
            key={sem}
            scope={fullScope}
            semester={sem}
            label={labelOf(semesterList.data, sem)}
            divisions={divisions[sem] ?? []}
            batches={batches}
            onDivisions={(next) => setDivisions((all) => ({ ...all, [sem]: next }))}
            onBatches={(d, next) => setBatches((all) => ({ ...all, [d]: next }))}
          />
        ))}
        <FileInput label="Excel file" placeholder="Choose a .xlsx file" accept=".xlsx,.xls,.csv" value={file} onChange={setFile} clearable />
      </Stack>
    </FormDialog>
  );
}
