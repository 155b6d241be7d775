import { useEffect, useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Button, Group, Stack } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, PageHeader, PasswordField, SectionCard, SwitchField, TextField, usePageTitle } from '@/ui';
import { useToast } from '@/components/Toast';
import { useAppSelector } from '@/store/hooks';
import { errorText } from '@/lib/api/errorText';
import { editorQueryOptions } from '@/lib/api/fresh';
import type { ScopeValue } from '@/features/staff/kit/scopes';
import { onlineOnly, rowActionError, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { ScopeSelect } from '../ScopePickers';
import { seesAllInstitutes } from '../PagedTable';
import { useIdParam } from '../employees/useIdParam';
import { courseIds, fetchStudent, updateStudent } from './api';

export const requiredText = 'First name, last name and email are required';

const first = (raw: unknown) => courseIds(raw)[0] ?? null;

export default function EditStudentPage() {
  usePageTitle('Edit student');
  const router = useRouter();
  const { showToast } = useToast();
  const role = useAppSelector((s) => s.userData.role_id);
  const { ready, id } = useIdParam();
  const student = useQuery({ queryKey: ['staff', 'student', id], queryFn: () => fetchStudent(id), enabled: ready && id !== '', ...editorQueryOptions });
  const [v, setV] = useState({ first: '', last: '', email: '', password: '', demo: false });
  const [scope, setScope] = useState<ScopeValue>({});
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    const s = student.data as (Record<string, unknown> & { id: unknown }) | null | undefined;
    if (!s) return;
    setV({ first: String(s.first_name ?? ''), last: String(s.last_name ?? ''), email: String(s.email ?? ''), password: '', demo: s.is_demo === true || Number(s.is_demo) === 1 });
    setScope({ school: s.school_id != null ? String(s.school_id) : null, course: first(s.category ?? s.category_id), semester: first(s.sub_category ?? s.sub_category_id) });
  }, [student.data]);

  const save = async () => {
    if (!v.first.trim() || !v.last.trim() || !v.email.trim()) return showToast('error', requiredText);
    setBusy(true);
    try {
      const send = () =>
        updateStudent(id, {
          first_name: v.first.trim(),
          last_name: v.last.trim(),
          email: v.email.trim(),
          ...(v.password ? { password: v.password } : {}),
          school_id: scope.school,
          category_id: scope.course,
          sub_category_id: scope.semester,
          is_demo: v.demo,
        });
      // a new password is never kept in the offline queue
      if (v.password) {
        if (!(await onlineOnly(send, showToast))) return;
      } else if ((await sendWrite(send)).status === 'queued') return showToast('warning', waitingText);
      showToast('success', 'Student updated successfully');
      await router.push('/panel/students');
    } catch (e) {
      showToast('error', rowActionError(e));
    } finally {
      setBusy(false);
    }
  };

  let body;
  if (ready && !id) body = <EmptyState title="No student chosen" action={<Button component={Link} href="/panel/students">Back to students</Button>} />;
  else if (student.isError) body = <ErrorState message={errorText(student.error)} onRetry={() => void student.refetch()} retryLabel="Retry" />;
  else if (!student.data) body = student.isFetched ? <EmptyState title="The requested data could not be found." /> : <LoadingState />;
  else
    body = (
      <form onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}>
        <Stack gap="sm" maw={640}>
          <Group grow align="flex-start">
            <TextField label="First Name" withAsterisk value={v.first} onChange={(e) => setV({ ...v, first: e.currentTarget.value })} />
            <TextField label="Last Name" withAsterisk value={v.last} onChange={(e) => setV({ ...v, last: e.currentTarget.value })} />
          </Group>
          <TextField label="Email" withAsterisk value={v.email} onChange={(e) => setV({ ...v, email: e.currentTarget.value })} />
          <PasswordField label="Password" description="Leave blank to keep current password" autoComplete="new-password" value={v.password} onChange={(e) => setV({ ...v, password: e.currentTarget.value })} />
          <Group gap="sm" align="flex-end">
            <ScopeSelect level="school" scope={scope} onChange={setScope} shown={seesAllInstitutes(role)} />
            <ScopeSelect level="course" scope={scope} onChange={setScope} />
            <ScopeSelect level="semester" scope={scope} onChange={setScope} />
          </Group>
          <SwitchField label="Demo student" checked={v.demo} onChange={(e) => setV({ ...v, demo: e.currentTarget.checked })} />
          <Group justify="flex-end">
            <Button variant="default" component={Link} href="/panel/students">
              Cancel
            </Button>
            <Button type="submit" loading={busy}>
              Update Student
            </Button>
          </Group>
        </Stack>
      </form>
    );
  return (
    <>
      <PageHeader title="Edit Student" />
      <SectionCard>{body}</SectionCard>
    </>
  );
}
