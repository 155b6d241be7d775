// The problem list: the bank filtered by name, difficulty, category or topic and (for the roles
// that pick one) institute, with the user's solved share. Each problem opens the practice page.
import { useEffect, useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { useQuery } from '@tanstack/react-query';
import { useDebouncedValue } from '@mantine/hooks';
import { Anchor, Button, Chip, Group, SegmentedControl, Stack, Text, VisuallyHidden } from '@mantine/core';
import { PageHeader, SectionCard, SelectField, StatusBadge, usePageTitle, type DataColumn, type Tone } from '@/ui';
import { IconChevronLeft, IconChevronRight, IconCircleCheck, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { TopicPills } from '@/features/practice/TagRows';
import { BankTable } from './BankTable';
import { useAppSelector } from '@/store/hooks';
import { fetchSchools } from '@/features/staff/kit/scopes';
import {
  categoriesOf, classifyTags, fetchPassedIds, fetchProblemList, fetchTopicTags, showingText, solvedShareText, solvedText,
  type BankQuestion, type Difficulty,
} from '@/features/practice';

export const difficulties: { value: 'ALL' | Difficulty; label: string }[] = [
  { value: 'ALL', label: 'All' },
  { value: 'EASY', label: 'Easy' },
  { value: 'MEDIUM', label: 'Medium' },
  { value: 'HARD', label: 'Hard' },
];
export const difficultyBadge: Record<string, { label: string; tone: Tone }> = {
  EASY: { label: 'Easy', tone: 'success' },
  MEDIUM: { label: 'Medium', tone: 'warning' },
  HARD: { label: 'Hard', tone: 'danger' },
};

/** Roles that filter by institute: the administrator and the employees. */
export const picksInstitute = (role: number) => role === 1 || role > 5;

const searchDelayMs = 300;

export default function ProblemListPage() {
  usePageTitle('Coding Problems');
  const role = Number(useAppSelector((s) => s.userData.role_id)) || 0;
  const { showToast } = useToast();
  const [search, setSearch] = useState('');
  const [name] = useDebouncedValue(search, searchDelayMs);
  const [difficulty, setDifficulty] = useState<'ALL' | Difficulty>('ALL');
  const [mode, setMode] = useState<'category' | 'topic'>('category');
  const [category, setCategory] = useState('');
  const [topic, setTopic] = useState(0);
  const [school, setSchool] = useState<string | null>(null);
  const [page, setPage] = useState(1);

  const tags = useQuery({ queryKey: ['problems', 'tags'], queryFn: () => fetchTopicTags(), staleTime: 5 * 60_000 });
  const topics = tags.data ?? [];
  const categories = useMemo(() => categoriesOf(topics), [topics]);
  const schools = useQuery({ queryKey: ['problems', 'schools'], queryFn: fetchSchools, enabled: picksInstitute(role), staleTime: 5 * 60_000, retry: false });
  useEffect(() => {
    if (schools.isError) showToast('error', 'Something went wrong! Failed to fetch campus');
  }, [schools.isError, showToast]);
  const passed = useQuery({ queryKey: ['problems', 'passed'], queryFn: () => fetchPassedIds() });

  const tagIds = mode === 'category' ? categories.find((c) => c.name === category)?.tagIds ?? [] : topics[topic] ? [topics[topic].id] : [];
  const filters = { page, name, difficulty: difficulty === 'ALL' ? null : difficulty, tags: tagIds, school };
  const list = useQuery({ queryKey: ['problems', 'list', filters], queryFn: () => fetchProblemList(filters), keepPreviousData: true });
  // a new filter starts from the first page
  const refilter = <T,>(set: (v: T) => void) => (v: T) => {
    set(v);
    setPage(1);
  };

  const solved = passed.data ?? new Set<string>();
  const count = list.data?.count ?? 0;
  const columns: DataColumn<BankQuestion>[] = [
    {
      key: 'solved',
      header: <VisuallyHidden>Solved</VisuallyHidden>,
      width: 40,
      render: (q) => (solved.has(String(q.id)) ? <IconCircleCheck size={iconSize.inline} color="var(--mantine-color-green-6)" aria-label="Solved" /> : null),
    },
    {
      key: 'name',
      header: 'Problem',
      render: (q) => (
        <Anchor component={Link} href={`/app/code_editor/problem?problemId=${encodeURIComponent(String(q.id))}`} fw={600}>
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
    { key: 'topics', header: 'Topics', render: (q) => <TopicPills categories={classifyTags(q.tags).categories} /> },
  ];

  return (
    <section className="problem-list-page">
      <PageHeader title="Coding Problems" description="Practice DSA and SQL problems." />
      <Stack gap="md">
        <SectionCard>
          <Stack gap="sm">
            <Group gap="md" wrap="wrap" align="flex-end">
              <SegmentedControl aria-label="Difficulty" value={difficulty} onChange={refilter((v: string) => setDifficulty(v as 'ALL' | Difficulty))} data={difficulties} />
              <SegmentedControl
                aria-label="Browse"
                value={mode}
                onChange={refilter((v: string) => setMode(v as 'category' | 'topic'))}
                data={[
                  { value: 'category', label: 'By category' },
                  { value: 'topic', label: 'Step through topics' },
                ]}
              />
              {picksInstitute(role) ? (
                <SelectField
                  label="Institute"
                  placeholder="All institutes"
                  clearable
                  data={schools.data ?? []}
                  value={school}
                  onChange={refilter((v: string | null) => setSchool(v))}
                  w={240}
                />
              ) : null}
            </Group>
            {mode === 'category' ? (
              <Chip.Group multiple={false} value={category} onChange={refilter((v: string) => setCategory(v))}>
                <Group gap={6} aria-label="Categories" role="group">
                  <Chip value="" size="sm">All categories</Chip>
                  {categories.map((c) => (
                    <Chip key={c.name} value={c.name} size="sm">
                      {c.name}
                    </Chip>
                  ))}
                </Group>
              </Chip.Group>
            ) : topics.length ? (
              <Group gap="xs" aria-label="Topics" role="group">
                <Button variant="default" size="xs" leftSection={<IconChevronLeft size={iconSize.inline} />} disabled={topic === 0} onClick={() => refilter(setTopic)(topic - 1)}>
                  Previous topic
                </Button>
                <SelectField
                  aria-label="Topic"
                  data={topics.map((t, i) => ({ value: String(i), label: t.tag }))}
                  value={String(Math.min(topic, topics.length - 1))}
                  onChange={(v) => v !== null && refilter(setTopic)(Number(v))}
                  allowDeselect={false}
                  w={220}
                />
                <Text size="sm" c="dimmed">{`Topic ${Math.min(topic, topics.length - 1) + 1} of ${topics.length}`}</Text>
                <Button variant="default" size="xs" rightSection={<IconChevronRight size={iconSize.inline} />} disabled={topic >= topics.length - 1} onClick={() => refilter(setTopic)(topic + 1)}>
                  Next topic
                </Button>
              </Group>
            ) : (
              <Text size="sm" c="dimmed">{tags.isLoading ? 'Loading topics…' : 'No topics yet.'}</Text>
            )}
          </Stack>
        </SectionCard>
        <Group gap="lg" aria-label="Progress" role="group">
          <Text size="sm">{showingText(list.data?.questions.length ?? 0, count)}</Text>
          <Text size="sm">{solvedText(solved.size)}</Text>
          <Text size="sm">{solvedShareText(solved.size, count)}</Text>
        </Group>
        <BankTable
          label="Problems"
          list={list}
          columns={columns}
          searchPlaceholder="Search problems"
          search={search}
          onSearchChange={refilter(setSearch)}
          page={page}
          onPageChange={setPage}
          emptyTitle="No problems found"
          emptyMessage="Try another difficulty, category or topic."
          noMatchTitle="No problems match your search"
        />
      </Stack>
    </section>
  );
}
