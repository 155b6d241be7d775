import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Alert, Button, Group, List, Stack } from '@mantine/core';
import { Dialog, NumberField, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { useToast } from '@/components/Toast';
import { useAppSelector } from '@/store/hooks';
import type { ScopeOption, ScopeValue } from '@/features/staff/kit/scopes';
import { onlineOnly, rowActionError } from '@/features/staff/kit/writes';
import { ScopeSelect } from '../ScopePickers';
import { seesAllInstitutes } from '../PagedTable';
import { StudentTicks } from './StudentTicks';
import { createCertificates, fetchCertificateStudents, studentName } from './api';

export const durationLabel = 'Enter Duration For Certificate In Months (e.g. 12)';

const describe = (r: Record<string, unknown>) => String(r.user_name ?? r.name ?? r.email ?? r.user_id ?? '');

export default function CertificatesPage() {
  usePageTitle('Generate Certificates');
  const { showToast } = useToast();
  const queries = useQueryClient();
  const user = useAppSelector((s) => s.userData);
  const pickSchool = seesAllInstitutes(user.role_id);
  const [picked, setScope] = useState<ScopeValue>({});
  const scope: ScopeValue = pickSchool ? picked : { ...picked, school: user.school_id != null ? String(user.school_id) : null };
  const [ticked, setTicked] = useState<string[]>([]);
  const [duration, setDuration] = useState<number | ''>('');
  const [busy, setBusy] = useState(false);
  const [failed, setFailed] = useState<Record<string, unknown>[] | null>(null);
  const [showFailed, setShowFailed] = useState(false);
  const ready = Boolean(scope.school && scope.course && scope.semester);
  const students = useQuery({
    queryKey: ['staff', 'certificate-students', scope],
    queryFn: () => fetchCertificateStudents({ school: scope.school, course: scope.course, semester: scope.semester }),
    enabled: ready,
  });
  const changeScope = (next: ScopeValue) => {
    setScope(next);
    setTicked([]);
    setFailed(null);
  };

  const generate = async () => {
    const chosen = (students.data ?? []).filter((s) => ticked.includes(String(s.id)));
    if (!chosen.length) return showToast('error', 'Please select at least one student');
    if (typeof duration !== 'number' || !Number.isInteger(duration) || duration < 1) return showToast('error', 'Please enter the duration in months');
    const semester = queries.getQueryData<ScopeOption[]>(['staff', 'scope', 'semester', scope.course])?.find((o) => o.value === scope.semester);
    setBusy(true);
    try {
      await onlineOnly(async () => {
        const records = chosen.map((s) => ({ user_id: s.id, user_name: studentName(s), certificate_subject_id: scope.semester!, certificate_subject: semester?.label ?? '' }));
        const notMade = await createCertificates(records, duration);
        setFailed(notMade);
        if (notMade.length) showToast('warning', `Certificates for ${notMade.length} students were not generated`);
        else {
          showToast('success', 'Certificates generated successfully');
          setTicked([]);
        }
      }, showToast);
    } catch (e) {
      showToast('error', rowActionError(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <>
      <PageHeader title="Generate Certificates" />
      <SectionCard>
        <Stack gap="sm">
          <Group gap="sm" align="flex-end" wrap="wrap">
            <ScopeSelect level="school" scope={scope} onChange={changeScope} shown={pickSchool} />
            <ScopeSelect level="course" scope={scope} onChange={changeScope} />
            <ScopeSelect level="semester" scope={scope} onChange={changeScope} />
          </Group>
          {failed?.length ? (
            <Alert color="yellow">
              <Group justify="space-between">
                {`Certificates for ${failed.length} students were not generated`}
                <Button size="xs" variant="light" onClick={() => setShowFailed(true)}>
                  View Failed Certificates
                </Button>
              </Group>
            </Alert>
          ) : null}
          <StudentTicks query={students} ticked={ticked} onTicked={setTicked} emptyTitle={ready ? 'No students here' : 'Choose the institute, course and semester'} />
          <Group gap="sm" align="flex-end">
            <NumberField label={durationLabel} min={1} allowDecimal={false} value={duration} onChange={(v) => setDuration(typeof v === 'number' ? v : '')} w={360} />
            <Button onClick={() => void generate()} loading={busy}>
              Generate
            </Button>
          </Group>
        </Stack>
      </SectionCard>
      <Dialog opened={showFailed} onClose={() => setShowFailed(false)} title="Failed Certificates" actions={<Button onClick={() => setShowFailed(false)}>Close</Button>}>
        <List size="sm">
          {(failed ?? []).map((r, i) => (
            <List.Item key={i}>{describe(r)}{r.reason || r.message ? `: ${String(r.reason ?? r.message)}` : ''}</List.Item>
          ))}
        </List>
      </Dialog>
    </>
  );
}
