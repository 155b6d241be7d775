import { useState } from 'react';
import { useInfiniteQuery } from '@tanstack/react-query';
import { useDebouncedValue } from '@mantine/hooks';
import { ActionIcon, Badge, Button, Group, Stack, Text } from '@mantine/core';
import { ConfirmDialog, Dialog, EmptyState, ErrorState, LoadingState, SectionCard, TextField } from '@/ui';
import { IconDownload, IconFileText, IconPencil, IconSearch, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { deleteReport, fetchSavedReports, renameReport, savedPageSize, searchDelayMs, type SavedReport } from '@/features/research/savedReports';
import type { Report } from '@/features/research/plagiarism';

export function SavedReports({ onDownload }: { onDownload: (r: Report) => void }) {
  const { showToast } = useToast();
  const [search, setSearch] = useState('');
  const [query] = useDebouncedValue(search.trim(), searchDelayMs);
  const q = useInfiniteQuery({
    queryKey: ['plag-reports', query],
    queryFn: ({ pageParam = 1 }) => fetchSavedReports(pageParam as number, query),
    getNextPageParam: (last, all) => (all.reduce((n, p) => n + p.reports.length, 0) < last.total && last.reports.length === savedPageSize ? all.length + 1 : undefined),
  });
  const [renaming, setRenaming] = useState<SavedReport | null>(null);
  const [title, setTitle] = useState('');
  const [titleError, setTitleError] = useState<string | null>(null);
  const [removing, setRemoving] = useState<SavedReport | null>(null);
  const [busy, setBusy] = useState(false);
  const rows = q.data?.pages.flatMap((p) => p.reports) ?? [];

  const rename = async () => {
    if (!renaming) return;
    if (!title.trim()) {
      setTitleError('Title cannot be empty');
      return;
    }
    setBusy(true);
    try {
      await renameReport(renaming.id, title.trim());
      showToast('success', 'Report renamed successfully');
      setRenaming(null);
      void q.refetch();
    } catch {
      showToast('error', 'Failed to rename report');
    } finally {
      setBusy(false);
    }
  };
  const remove = async () => {
    if (!removing) return;
    setBusy(true);
    try {
      await deleteReport(removing.id);
      showToast('success', 'Report deleted successfully');
      setRemoving(null);
      void q.refetch();
    } catch {
      showToast('error', 'Failed to delete report');
    } finally {
      setBusy(false);
    }
  };

  let body;
  if (q.isLoading) body = <LoadingState />;
  else if (q.isError) body = <ErrorState message="Failed to fetch saved reports" onRetry={() => q.refetch()} />;
  else if (!rows.length)
    body = query ? (
      <EmptyState icon={<IconSearch size={iconSize.state} stroke={1.5} />} title="No reports found" message="We couldn't find any reports matching your search." />
    ) : (
      <EmptyState icon={<IconFileText size={iconSize.state} stroke={1.5} />} title="No reports found" message="Start checking your text to see your reports here." />
    );
  else
    body = (
      <Stack gap="xs">
        {rows.map((r) => (
          <Group key={r.id} justify="space-between" wrap="nowrap">
            <Stack gap={0}>
              <Text fw={600}>{r.title || 'Untitled report'}</Text>
              <Group gap={6}>
                <Badge size="xs" variant="light">{r.check_type}</Badge>
                <Text size="xs" c="dimmed">{`${r.report.score}% · ${r.created_at ? new Date(r.created_at).toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' }) : ''}`}</Text>
              </Group>
            </Stack>
            <Group gap={4} wrap="nowrap">
              <ActionIcon variant="subtle" aria-label={`Rename ${r.title}`} onClick={() => { setRenaming(r); setTitle(r.title); setTitleError(null); }}><IconPencil size={iconSize.inline} /></ActionIcon>
              <ActionIcon variant="subtle" aria-label={`Download ${r.title}`} onClick={() => onDownload(r.report)}><IconDownload size={iconSize.inline} /></ActionIcon>
              <ActionIcon variant="subtle" color="red" aria-label={`Delete ${r.title}`} onClick={() => setRemoving(r)}><IconTrash size={iconSize.inline} /></ActionIcon>
            </Group>
          </Group>
        ))}
        {q.hasNextPage ? <Button variant="default" loading={q.isFetchingNextPage} onClick={() => void q.fetchNextPage()}>Load More Reports</Button> : null}
      </Stack>
    );

  return (
    <SectionCard title="Saved Reports">
      <Stack gap="sm">
        <TextField aria-label="Search reports" placeholder="Search reports" leftSection={<IconSearch size={iconSize.inline} />} value={search} onChange={(e) => setSearch(e.currentTarget.value)} />
        {body}
      </Stack>
      {renaming ? (
        <Dialog
          opened
          onClose={() => setRenaming(null)}
          title="Rename Report"
          actions={
            <>
              <Button variant="default" onClick={() => setRenaming(null)}>Cancel</Button>
              <Button loading={busy} onClick={() => void rename()}>Save</Button>
            </>
          }
        >
          <TextField label="Title" value={title} error={titleError} onChange={(e) => { setTitle(e.currentTarget.value); setTitleError(null); }} />
        </Dialog>
      ) : null}
      <ConfirmDialog
        opened={removing !== null}
        title="Delete Report"
        message="Are you sure you want to delete this report?"
        confirmLabel="Delete"
        danger
        busy={busy}
        onConfirm={() => void remove()}
        onCancel={() => setRemoving(null)}
      />
    </SectionCard>
  );
}
