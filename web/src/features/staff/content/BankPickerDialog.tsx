// Problems picked from the bank: search, paging, and the ones already chosen marked.
import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { useDebouncedValue } from '@mantine/hooks';
import { Button, Checkbox, Text } from '@mantine/core';
import { Dialog, type DataColumn } from '@/ui';
import { BankTable } from '@/features/practice/BankTable';
import { useDialogSubmit } from './useDialogSubmit';
import { fetchProblemList, type BankQuestion } from '@/features/practice';
import { counted } from '@/lib/counted';

export interface BankPickerProps {
  opened: boolean;
  title: string;
  /** Ids already chosen, marked with `presentMark`. */
  present: ReadonlySet<string>;
  presentMark: string;
  onClose: () => void;
  /** The ticked problems; the dialog closes when it resolves. */
  onSubmit: (picked: BankQuestion[]) => Promise<unknown>;
}

export function BankPickerDialog({ opened, title, present, presentMark, onClose, onSubmit }: BankPickerProps) {
  const [search, setSearch] = useState('');
  const [name] = useDebouncedValue(search, 300);
  const [page, setPage] = useState(1);
  const [picked, setPicked] = useState<BankQuestion[]>([]);
  const { busy, run } = useDialogSubmit(onClose);
  useEffect(() => {
    if (opened) {
      setPicked([]);
      setSearch('');
      setPage(1);
    }
  }, [opened]);
  const bank = useQuery({ queryKey: ['staff', 'problems', { page, name }], queryFn: () => fetchProblemList({ page, name }), enabled: opened, keepPreviousData: true });
  const isPicked = (q: BankQuestion) => picked.some((p) => String(p.id) === String(q.id));
  const toggle = (q: BankQuestion) => setPicked((v) => (isPicked(q) ? v.filter((x) => String(x.id) !== String(q.id)) : [...v, q]));
  const add = () => run(() => onSubmit(picked));
  const columns: DataColumn<BankQuestion>[] = [
    {
      key: 'pick',
      header: 'Add',
      width: 48,
      render: (q) => <Checkbox aria-label={`Add ${q.name}`} checked={isPicked(q)} onChange={() => toggle(q)} />,
    },
    {
      key: 'name',
      header: 'Problem',
      render: (q) => (
        <Text size="sm">
          {q.name}
          {present.has(String(q.id)) ? <Text span size="xs" c="dimmed">{presentMark}</Text> : null}
        </Text>
      ),
    },
    { key: 'difficulty', header: 'Difficulty' },
  ];
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title={title}
      size="xl"
      actions={
        <>
          <Button variant="default" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void add()} loading={busy} disabled={!picked.length}>
            {picked.length ? `Add ${counted(picked.length, 'question')}` : title}
          </Button>
        </>
      }
    >
      <BankTable
        label="Bank problems"
        list={bank}
        columns={columns}
        searchPlaceholder="Search problem by name..."
        search={search}
        onSearchChange={(v) => {
          setSearch(v);
          setPage(1);
        }}
        page={page}
        onPageChange={setPage}
        emptyTitle="No problems in the bank"
        noMatchTitle="No problems match your search"
      />
    </Dialog>
  );
}
