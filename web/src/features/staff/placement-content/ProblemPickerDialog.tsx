import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Checkbox, Group, Pagination, Stack, Text } from '@mantine/core';
import { Dialog, EmptyState, ErrorState, LoadingState, StatusBadge, TextField } from '@/ui';
import { IconSearch } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import { addSectionQuestions, fetchProblems } from '@/features/staff/placement-content/api';
import { DialogActions, useSaving } from './saving';

const perPage = 10;

/** Problems from the bank for a CODE section; those already in it are ticked and fixed. */
export function ProblemPickerDialog({ sectionId, present, opened, onClose, onSaved }: {
  sectionId: string;
  present: string[];
  opened: boolean;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [search, setSearch] = useState('');
  const [name, setName] = useState('');
  const [page, setPage] = useState(1);
  const [picked, setPicked] = useState<string[]>([]);
  const { busy, run, showToast } = useSaving(onSaved, onClose);
  useEffect(() => {
    const t = setTimeout(() => {
      setName(search.trim());
      setPage(1);
    }, 300);
    return () => clearTimeout(t);
  }, [search]);
  useEffect(() => {
    if (opened) setPicked([]);
  }, [opened]);
  const problems = useQuery({ queryKey: ['staff', 'placement', 'problems', name, page], queryFn: () => fetchProblems({ page, limit: perPage, name }), enabled: opened });

  const submit = async () => {
    if (!picked.length) return showToast('error', 'Please select at least one problem');
    await run(() => addSectionQuestions(sectionId, picked), 'Questions added successfully');
  };
  const rows = problems.data?.rows ?? [];
  const pages = Math.max(1, Math.ceil((problems.data?.total ?? 0) / perPage));
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title="Add Problems"
      size="lg"
      actions={<DialogActions busy={busy} onClose={onClose} onSave={() => void submit()} label="Submit Selected" />}
    >
      <Stack gap="sm">
        <TextField aria-label="Search problem by name" placeholder="Search problem by name..." leftSection={<IconSearch size={14} />} value={search} onChange={(e) => setSearch(e.currentTarget.value)} />
        {problems.isLoading ? (
          <LoadingState label="Loading problems" />
        ) : problems.isError ? (
          <ErrorState message={errorText(problems.error)} onRetry={() => void problems.refetch()} />
        ) : rows.length === 0 ? (
          <EmptyState title="No problems found" />
        ) : (
          rows.map((p) => {
            const already = present.includes(p.id);
            return (
              <Group key={p.id} justify="space-between" wrap="nowrap">
                <Checkbox
                  label={p.name}
                  checked={already || picked.includes(p.id)}
                  disabled={already}
                  onChange={(e) => {
                    const on = e.currentTarget.checked;
                    setPicked((list) => (on ? [...list, p.id] : list.filter((x) => x !== p.id)));
                  }}
                />
                {p.difficulty ? <StatusBadge tone="neutral">{p.difficulty}</StatusBadge> : null}
              </Group>
            );
          })
        )}
        {pages > 1 ? <Pagination total={pages} value={page} onChange={setPage} size="sm" /> : null}
        <Text size="xs" c="dimmed">{`${picked.length} selected`}</Text>
      </Stack>
    </Dialog>
  );
}
