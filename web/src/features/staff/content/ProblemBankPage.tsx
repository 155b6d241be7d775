// The problem bank for staff: search, difficulty, tags and institute; each problem opens the
// editor or the staff code editor.
import { useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useDebouncedValue } from '@mantine/hooks';
import { Anchor, Button, Chip, Group, SegmentedControl, Stack } from '@mantine/core';
import { PageHeader, SectionCard, SelectField, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { IconCode, IconPencil, IconPlus, iconSize } from '@/ui/icons';
import { fetchProblemList, fetchTopicTags, type BankQuestion, type Difficulty } from '@/features/practice';
import { difficulties, difficultyBadge, picksInstitute } from '@/features/practice/ProblemListPage';
import { BankTable } from '@/features/practice/BankTable';
import { mayOpen } from '@/features/staff/kit/access';
import { DeleteAction } from '../rowActions';
import { useInstituteOptions, useStaffUser } from '../organisation/common';
import { bankKeys, deleteProblem } from './problemsApi';

const tagsShown = 12;
export const editorHref = (id?: string | number) => `/panel/coding_problem/add_problem${id === undefined ? '' : `?id=${encodeURIComponent(String(id))}`}`;
export const staffEditorHref = (id: string | number) => `/panel/code_editor/problem?problemId=${encodeURIComponent(String(id))}`;

export function ProblemBankPage() {
  usePageTitle('Coding Problems');
  const user = useStaffUser();
  const role = Number(user.role_id) || 0;
  const qc = useQueryClient();
  const [search, setSearch] = useState('');
  const [name] = useDebouncedValue(search, 300);
  const [difficulty, setDifficulty] = useState<'ALL' | Difficulty>('ALL');
  const [tags, setTags] = useState<string[]>([]);
  const [allTags, setAllTags] = useState(false);
  const [school, setSchool] = useState<string | null>(null);
  const [page, setPage] = useState(1);
  const topicTags = useQuery({ queryKey: bankKeys.tags, queryFn: () => fetchTopicTags(), staleTime: 5 * 60_000 });
  const schools = useInstituteOptions(picksInstitute(role));
  const filters = { page, name, difficulty: difficulty === 'ALL' ? null : difficulty, tags, school };
  const list = useQuery({ queryKey: [...bankKeys.all, filters], queryFn: () => fetchProblemList(filters), keepPreviousData: true });
  const refilter = <T,>(set: (v: T) => void) => (v: T) => {
    set(v);
    setPage(1);
  };
  const shownTags = useMemo(() => (allTags ? topicTags.data ?? [] : (topicTags.data ?? []).slice(0, tagsShown)), [allTags, topicTags.data]);

  const columns: DataColumn<BankQuestion>[] = [
    {
      key: 'name',
      header: 'Problem',
      render: (q) => (
        <Anchor component={Link} href={editorHref(q.id)} fw={600}>
          {q.name || `Problem ${q.id}`}
        </Anchor>
      ),
    },
    {
      key: 'difficulty',
      header: 'Difficulty',
      render: (q) => {
        const b = difficultyBadge[q.difficulty.toUpperCase()] ?? difficultyBadge.MEDIUM;
        return <StatusBadge tone={b.tone}>{b.label}</StatusBadge>;
      },
    },
    {
      key: 'actions',
      header: 'Actions',
      render: (q) => (
        <Group gap={4} wrap="nowrap">
          <Button size="xs" variant="subtle" component={Link} href={editorHref(q.id)} leftSection={<IconPencil size={iconSize.inline} />}>
            Edit
          </Button>
          <Button size="xs" variant="subtle" component={Link} href={staffEditorHref(q.id)} leftSection={<IconCode size={iconSize.inline} />}>
            Open in editor
          </Button>
          <DeleteAction thing="problem" onDelete={() => deleteProblem(q.id)} successText="Problem deleted successfully" onDone={() => void qc.invalidateQueries(bankKeys.all)} />
        </Group>
      ),
    },
  ];

  return (
    <section className="staff-problem-bank">
      <PageHeader
        title="Coding Problems"
        description="The problem bank your students practise on."
        actions={
          <Group gap="xs">
            {mayOpen(user, '/panel/coding_problem/playlists') ? (
              <Button variant="default" component={Link} href="/panel/coding_problem/playlists">
                Playlists
              </Button>
            ) : null}
            <Button component={Link} href={editorHref()} leftSection={<IconPlus size={iconSize.inline} />}>
              Add Problem
            </Button>
          </Group>
        }
      />
      <Stack gap="md">
        <SectionCard>
          <Stack gap="sm">
            <Group gap="md" align="flex-end" wrap="wrap">
              <SegmentedControl aria-label="Difficulty" value={difficulty} onChange={refilter((v: string) => setDifficulty(v as 'ALL' | Difficulty))} data={difficulties} />
              {picksInstitute(role) ? (
                <SelectField label="Institute" placeholder="All institutes" clearable data={schools.data ?? []} value={school} onChange={refilter(setSchool)} w={240} />
              ) : null}
            </Group>
            <Chip.Group multiple value={tags} onChange={refilter(setTags)}>
              <Group gap={6} role="group" aria-label="Tags">
                {shownTags.map((t) => (
                  <Chip key={t.id} value={t.id} size="sm">
                    {t.tag}
                  </Chip>
                ))}
                {(topicTags.data?.length ?? 0) > tagsShown ? (
                  <Button size="compact-sm" variant="subtle" onClick={() => setAllTags((v) => !v)}>
                    {allTags ? 'Show less' : `Show all (${topicTags.data?.length})`}
                  </Button>
                ) : null}
              </Group>
            </Chip.Group>
          </Stack>
        </SectionCard>
        <BankTable
          label="Problems"
          list={list}
          columns={columns}
          searchPlaceholder="Search problem by name..."
          search={search}
          onSearchChange={refilter(setSearch)}
          page={page}
          onPageChange={setPage}
          emptyTitle="No problems yet"
          emptyMessage="Add the first problem of the bank."
          noMatchTitle="No problems match your search"
        />
      </Stack>
    </section>
  );
}
