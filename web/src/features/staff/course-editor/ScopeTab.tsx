// "Scope": which semesters see the course.
import { useMemo, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Alert, Button, Checkbox, Group, Stack, Text } from '@mantine/core';
import { ConfirmDialog, DataTable, ErrorState, SectionCard, StatusBadge } from '@/ui';
import { IconAlertTriangle, IconTrash, iconSize } from '@/ui/icons';
import { ScopeSelect } from '@/features/staff/ScopePickers';
import { useAppSelector } from '@/store/hooks';
import { errorText } from '@/lib/api/errorText';
import { fetchSemesters, type ScopeValue } from '@/features/staff/kit/scopes';
import { isSemesterRow, narrowerRowOverrides, scopeCounts, type ScopeRow } from '@/features/staff/course-editor/checks';
import { attachSemesters, fetchScopes, removeScope, type EditorCourse } from '@/features/staff/course-editor/api';
import { IconAction, useWrite } from './shared';

const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));

export const invisibleText = 'No semesters attached — course is invisible to students';
export const noSemesterWarning = '⚠️ No semester attached — no student can see this course yet.';
export const narrowerText = 'A narrower semester row overrides these semesters. Remove it for the semesters to take effect.';

export function ScopeTab({ course }: { course: EditorCourse }) {
  const queryClient = useQueryClient();
  const write = useWrite();
  const user = useAppSelector((s) => s.userData) as { school_id?: unknown } | null;
  const key = ['staff', 'course-editor', course.course_id, 'scopes'];
  const rows = useQuery({ queryKey: key, queryFn: () => fetchScopes(course.course_id), retry: false });
  const school = course.school_id ?? (Number(user?.school_id ?? 0) > 0 ? String(user?.school_id) : null);
  const [scope, setScope] = useState<ScopeValue>({ school });
  const category = scope.course ?? null;
  const semesters = useQuery({ queryKey: ['staff', 'scope', 'semester', category], queryFn: () => fetchSemesters(category as string), enabled: Boolean(category), staleTime: 5 * 60_000 });
  const [picked, setPicked] = useState<Set<string>>(new Set());
  const [removing, setRemoving] = useState<ScopeRow | null>(null);
  const [busy, setBusy] = useState(false);
  const list = useMemo(() => rows.data ?? [], [rows.data]);
  const attachedHere = useMemo(() => new Set(list.filter((r) => String(r.cat_id) === String(category) && isSemesterRow(r)).map((r) => str(r.sub_cat_id))), [list, category]);
  const counts = scopeCounts(list);
  const refresh = () => void queryClient.invalidateQueries({ queryKey: key });

  const attach = async () => {
    if (!category || !picked.size) return;
    setBusy(true);
    const ok = await write(() => attachSemesters(course.course_id, category, [...picked]), 'Semesters attached');
    setBusy(false);
    if (ok) {
      setPicked(new Set());
      refresh();
    }
  };
  const remove = async (r: ScopeRow) => {
    setBusy(true);
    if (await write(() => removeScope(r.cm_id), 'Scope removed')) refresh();
    setBusy(false);
    setRemoving(null);
  };

  return (
    <Stack gap="md">
      <SectionCard title="Visibility" actions={<Text size="sm" c="dimmed">Who can see this course</Text>}>
        <Stack gap="sm">
          <Group gap="xs">
            <StatusBadge tone={counts.none ? 'warning' : 'info'}>{counts.attached}</StatusBadge>
            <StatusBadge tone="success">{counts.active}</StatusBadge>
          </Group>
          {rows.data && counts.none ? (
            <Alert color="yellow" variant="light" icon={<IconAlertTriangle size={iconSize.inline} />} title={invisibleText}>
              {noSemesterWarning}
            </Alert>
          ) : null}
          {rows.isError ? (
            <ErrorState message={errorText(rows.error)} onRetry={() => void rows.refetch()} />
          ) : (
            <DataTable
              rows={list}
              rowKey={(r: ScopeRow) => String(r.cm_id)}
              label="Scope rows"
              loading={!rows.data}
              emptyTitle="No scope rows yet"
              columns={[
                { key: 'category', header: 'Course', render: (r: ScopeRow) => str(r.category_name) || str(r.cat_id) },
                { key: 'semester', header: 'Semester', render: (r: ScopeRow) => (isSemesterRow(r) ? str(r.sub_category_name) || str(r.sub_cat_id) : 'Every semester') },
                { key: 'order', header: 'Order', render: (r: ScopeRow) => str(r.order) },
                {
                  key: 'actions',
                  header: 'Actions',
                  render: (r: ScopeRow) => (
                    <IconAction label="Remove" name="Remove scope row" color="red" onClick={() => setRemoving(r)}>
                      <IconTrash size={iconSize.inline} />
                    </IconAction>
                  ),
                },
              ]}
            />
          )}
        </Stack>
      </SectionCard>
      <SectionCard title="Attach semesters">
        <Stack gap="sm" maw={560}>
          {/* a shared-catalogue course belongs to no campus: pick the institute whose courses to list */}
          <ScopeSelect level="school" scope={scope} shown={!school} onChange={(next) => {
            setScope(next);
            setPicked(new Set());
          }} />
          <ScopeSelect level="course" scope={scope} onChange={(next) => {
            setScope(next);
            setPicked(new Set());
          }} label="Course" />
          {narrowerRowOverrides(list, category) ? <Alert color="yellow" variant="light">{narrowerText}</Alert> : null}
          {category && semesters.data ? (
            <Stack gap={4}>
              {semesters.data.map((s) => (
                <Checkbox
                  key={s.value}
                  label={s.label}
                  disabled={attachedHere.has(s.value)}
                  checked={attachedHere.has(s.value) || picked.has(s.value)}
                  onChange={() => setPicked((p) => { const n = new Set(p); if (n.has(s.value)) n.delete(s.value); else n.add(s.value); return n; })}
                />
              ))}
            </Stack>
          ) : null}
          <Group justify="flex-end">
            <Button onClick={() => void attach()} disabled={!picked.size} loading={busy}>
              Attach semesters
            </Button>
          </Group>
        </Stack>
      </SectionCard>
      <ConfirmDialog
        opened={removing !== null}
        title="Remove scope row"
        message="Students of this semester stop seeing the course."
        confirmLabel="Remove"
        danger
        busy={busy}
        onConfirm={() => removing && void remove(removing)}
        onCancel={() => setRemoving(null)}
      />
    </Stack>
  );
}
