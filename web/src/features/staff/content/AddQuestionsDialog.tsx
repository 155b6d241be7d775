// "Add questions" from the bank: search, paging, and the ones already in the playlist marked.
import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useDebouncedValue } from '@mantine/hooks';
import { Button, Checkbox, Text } from '@mantine/core';
import { DataTable, Dialog, type DataColumn } from '@/ui';
import { useToast } from '@/components/Toast';
import { errorText } from '@/lib/api/errorText';
import { bankPageSize, fetchProblemList, type BankQuestion } from '@/lib/problems';
import { addQuestions, addedText } from './playlistsApi';

export function AddQuestionsDialog({ opened, playlistId, present, onClose, onAdded }: { opened: boolean; playlistId: string; present: ReadonlySet<string>; onClose: () => void; onAdded: () => void }) {
  const { showToast } = useToast();
  const [search, setSearch] = useState('');
  const [name] = useDebouncedValue(search, 300);
  const [page, setPage] = useState(1);
  const [picked, setPicked] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    if (opened) (setPicked([]), setSearch(''), setPage(1));
  }, [opened]);
  const bank = useQuery({ queryKey: ['staff', 'problems', { page, name }], queryFn: () => fetchProblemList({ page, name }), enabled: opened, keepPreviousData: true });
  const toggle = (id: string) => setPicked((v) => (v.includes(id) ? v.filter((x) => x !== id) : [...v, id]));
  const add = async () => {
    const already = picked.filter((id) => present.has(id));
    const fresh = picked.filter((id) => !present.has(id));
    setBusy(true);
    try {
      const n = fresh.length ? await addQuestions(playlistId, fresh.map((id) => (Number.isFinite(Number(id)) ? Number(id) : id))) : 0;
      showToast('success', addedText(n, already.length + (fresh.length - n)));
      onAdded();
      onClose();
    } catch (e) {
      showToast('error', errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const columns: DataColumn<BankQuestion>[] = [
    {
      key: 'pick',
      header: 'Add',
      width: 48,
      render: (q) => <Checkbox aria-label={`Add ${q.name}`} checked={picked.includes(String(q.id))} onChange={() => toggle(String(q.id))} />,
    },
    {
      key: 'name',
      header: 'Problem',
      render: (q) => (
        <Text size="sm">
          {q.name}
          {present.has(String(q.id)) ? <Text span size="xs" c="dimmed">{' In playlist'}</Text> : null}
        </Text>
      ),
    },
    { key: 'difficulty', header: 'Difficulty' },
  ];
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title="Add questions"
      size="xl"
      actions={
        <>
          <Button variant="default" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void add()} loading={busy} disabled={!picked.length}>
            {picked.length ? `Add ${picked.length} question(s)` : 'Add questions'}
          </Button>
        </>
      }
    >
      <DataTable
        label="Bank problems"
        columns={columns}
        rows={bank.data?.questions}
        rowKey={(q) => String(q.id)}
        loading={bank.isLoading}
        error={bank.isError ? errorText(bank.error) : undefined}
        onRetry={() => void bank.refetch()}
        searchable
        searchPlaceholder="Search problem by name..."
        search={search}
        onSearchChange={(v) => (setSearch(v), setPage(1))}
        pageSize={bankPageSize}
        total={bank.data?.count ?? 0}
        page={page}
        onPageChange={setPage}
        emptyTitle="No problems in the bank"
        noMatchTitle="No problems match your search"
      />
    </Dialog>
  );
}
