import { useEffect, useRef, useState } from 'react';
import { useInfiniteQuery } from '@tanstack/react-query';
import { ActionIcon, Button, Center, Loader, Stack, Text } from '@mantine/core';
import { ConfirmDialog, DataTable, Dialog, PageHeader, TextField, TextareaField, usePageTitle, type DataColumn } from '@/ui';
import { IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { errorText, serverMessageOr } from '@/lib/api/errorText';
import { dayText } from '@/features/lectures/calendar';
import { addLeave, deleteLeave, fetchLeaves, leaveDay, leaveErrors, leavePageSize, leaveStarted, type Leave, type LeaveErrors, type LeaveForm } from '@/features/records/leave';
import { rowActionFailedText, sendWrite, waitingText } from '@/features/staff/kit/writes';
import { useAppSelector } from '@/store/hooks';

const messageOf = (data: unknown, fallback: string) => {
  const m = data && typeof data === 'object' ? (data as { message?: unknown }).message : undefined;
  return typeof m === 'string' && m.trim() ? m : fallback;
};

function ApplyDialog({ userId, onClose, onAdded }: { userId: unknown; onClose: () => void; onAdded: () => void }) {
  const { showToast } = useToast();
  const [form, setForm] = useState<LeaveForm>({ reason: '', start: '', end: '' });
  const [errors, setErrors] = useState<LeaveErrors>({});
  const [busy, setBusy] = useState(false);
  const set = (k: keyof LeaveForm) => (e: { currentTarget: { value: string } }) => {
    const value = e.currentTarget.value;
    setForm((f) => ({ ...f, [k]: value }));
    setErrors((x) => ({ ...x, [k]: undefined }));
  };
  const submit = async () => {
    const found = leaveErrors(form);
    setErrors(found);
    if (Object.keys(found).length) return;
    setBusy(true);
    try {
      const outcome = await sendWrite(() => addLeave(userId, form));
      if (outcome.status === 'queued') showToast('info', waitingText);
      else showToast('success', 'Leave added successfully');
      onAdded();
      onClose();
    } catch (e) {
      showToast('error', serverMessageOr(e, 'Failed to add leave'));
    } finally {
      setBusy(false);
    }
  };
  const today = dayText(new Date());
  return (
    <Dialog
      opened
      onClose={onClose}
      title="Apply for Leave"
      actions={
        <>
          <Button variant="default" onClick={onClose}>Cancel</Button>
          <Button onClick={() => void submit()} loading={busy}>Submit</Button>
        </>
      }
    >
      <Stack gap="sm">
        <TextareaField label="Leave Reason" required value={form.reason} error={errors.reason} onChange={set('reason')} autosize minRows={2} />
        <TextField label="Leave Start Date" type="date" required min={today} value={form.start} error={errors.start} onChange={set('start')} />
        <TextField label="Leave End Date" type="date" required min={form.start || today} value={form.end} error={errors.end} onChange={set('end')} />
      </Stack>
    </Dialog>
  );
}

export default function LeavePage() {
  usePageTitle('Your Leaves');
  const { showToast } = useToast();
  const userId = (useAppSelector((s) => s.userData) as { user_id?: unknown }).user_id;
  const q = useInfiniteQuery({
    queryKey: ['student-leaves', userId],
    queryFn: ({ pageParam }) => fetchLeaves(userId, pageParam as Leave['leave_id'] | undefined),
    getNextPageParam: (last) => (last.length < leavePageSize ? undefined : last[last.length - 1].leave_id),
    enabled: userId !== undefined,
  });
  const [applying, setApplying] = useState(false);
  const [removing, setRemoving] = useState<Leave | null>(null);
  const [busy, setBusy] = useState(false);
  const sentinel = useRef<HTMLDivElement>(null);
  const { hasNextPage, isFetchingNextPage, fetchNextPage } = q;

  useEffect(() => {
    const el = sentinel.current;
    if (!el || !hasNextPage) return undefined;
    const seen = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting) && !isFetchingNextPage) void fetchNextPage();
    });
    seen.observe(el);
    return () => seen.disconnect();
  }, [hasNextPage, isFetchingNextPage, fetchNextPage]);

  const rows = q.data?.pages.flat() ?? [];
  const remove = async () => {
    if (!removing) return;
    setBusy(true);
    try {
      const outcome = await sendWrite(() => deleteLeave(removing.leave_id));
      if (outcome.status === 'queued') showToast('info', waitingText);
      else showToast('success', messageOf(outcome.data, 'Leave deleted successfully'));
      setRemoving(null);
      void q.refetch();
    } catch (e) {
      showToast('error', serverMessageOr(e, rowActionFailedText));
    } finally {
      setBusy(false);
    }
  };

  const columns: DataColumn<Leave>[] = [
    { key: 'leave_reason', header: 'Reason' },
    { key: 'leave_start_date', header: 'Start Date', render: (l) => leaveDay(l.leave_start_date) },
    { key: 'leave_end_date', header: 'End Date', render: (l) => leaveDay(l.leave_end_date) },
    {
      key: 'action',
      header: 'Action',
      render: (l) =>
        leaveStarted(l) ? (
          <Text span> - </Text>
        ) : (
          <ActionIcon variant="subtle" color="red" aria-label={`Delete leave ${l.leave_reason}`} onClick={() => setRemoving(l)}>
            <IconTrash size={iconSize.inline} />
          </ActionIcon>
        ),
    },
  ];

  return (
    <section className="leave-page">
      <PageHeader
        title="Your Leaves"
        actions={<Button onClick={() => setApplying(true)}>+ Apply for Leave</Button>}
      />
      <DataTable
        label="Your Leaves"
        columns={columns}
        rows={rows}
        rowKey={(l) => String(l.leave_id)}
        pageSize={Math.max(rows.length, leavePageSize)}
        loading={q.isLoading && userId !== undefined}
        error={q.isError ? errorText(q.error) : undefined}
        onRetry={() => q.refetch()}
        emptyTitle="No leaves yet"
        emptyMessage="Apply for your first leave to see it here"
      />
      <div ref={sentinel} aria-hidden />
      {isFetchingNextPage ? <Center p="sm"><Loader size="sm" aria-label="Loading more leaves" /></Center> : null}
      {applying ? <ApplyDialog userId={userId} onClose={() => setApplying(false)} onAdded={() => void q.refetch()} /> : null}
      <ConfirmDialog
        opened={removing !== null}
        title="Delete Leave"
        message="Are you sure you want to delete this leave?"
        confirmLabel="Delete"
        danger
        busy={busy}
        onConfirm={() => void remove()}
        onCancel={() => setRemoving(null)}
      />
    </section>
  );
}
