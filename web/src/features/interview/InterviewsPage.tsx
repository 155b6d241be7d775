// The learner's interviews: past reports, the mock modes, placement-round and résumé interviews.
import Link from '@/components/AppLink';
import { useState } from 'react';
import { useQueries, useQuery } from '@tanstack/react-query';
import { Button, Group, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { DataTable, PageHeader, SectionCard, StatusBadge, usePageTitle, type DataColumn, type Tone } from '@/ui';
import { IconBriefcase, IconCode, IconFileCv, IconUsers, iconSize } from '@/ui/icons';
import { errorText } from '@/lib/api/errorText';
import { currentUserId } from '@/lib/auth/currentUser';
import { bandLabels, bandOf, type Band } from '@/features/placement/bands';
import { interviewHref } from '@/features/placement/links';
import { num, text, type Row } from '@/features/placement/records';
import { insightTopics } from '@/features/interview/scores';
import { fetchCompanyInterviews, fetchInterviewContext, fetchInterviewResults, interviewTitle } from '@/features/interview/queries';
import { mockModes } from '@/features/interview/modes';
import { useResumes } from '@/features/resume/useResumes';

const pageSize = 10;
const bandTone: Record<Band, Tone> = { strong: 'success', okay: 'warning', weak: 'danger' };
const difficultyTone: Record<string, Tone> = { Easy: 'success', Medium: 'warning', Hard: 'danger' };
const modeIcons = { hr: IconUsers, tech: IconCode, hiring: IconFileCv } as const;

const takenOn = (r: Row) => {
  const t = Date.parse(text(r.created_at ?? r.ai_result_created_at ?? r.updated_at));
  return Number.isFinite(t) ? new Date(t).toLocaleDateString(undefined, { day: 'numeric', month: 'short', year: 'numeric' }) : '—';
};

export const resultIdOf = (r: Row) => text(r.id ?? r.ai_result_id ?? r.result_id);

function ScoreCell({ row }: { row: Row }) {
  const p = num(row.percentage);
  if (p === null) return <Text c="dimmed">—</Text>;
  const band = bandOf(p);
  return (
    <Group gap="xs" wrap="nowrap">
      <Text>{`${Math.round(p * 100) / 100}%`}</Text>
      <StatusBadge tone={bandTone[band]}>{bandLabels[band]}</StatusBadge>
    </Group>
  );
}

const takeInterview = (
  <Button component={Link} href="/ai_interview">
    Take Interview
  </Button>
);

export function InterviewsPage() {
  usePageTitle('Interviews');
  const userId = currentUserId();
  const [page, setPage] = useState(1);
  const results = useQuery({
    queryKey: ['interview', 'results', userId || null, page],
    queryFn: () => fetchInterviewResults(page, pageSize),
    keepPreviousData: true,
    retry: false,
  });

  const columns: DataColumn<Row>[] = [
    { key: 'interview', header: 'Interview', render: interviewTitle },
    { key: 'taken', header: 'Taken on', render: takenOn },
    { key: 'score', header: 'Score', render: (r) => <ScoreCell row={r} /> },
    {
      key: 'report',
      header: 'View report',
      render: (r) =>
        resultIdOf(r) ? (
          <Button size="xs" variant="light" component={Link} href={`/ai_interview/result?id=${encodeURIComponent(resultIdOf(r))}`} aria-label={`View report of ${interviewTitle(r)}, ${takenOn(r)}`}>
            View report
          </Button>
        ) : null,
    },
  ];

  return (
    <>
      <PageHeader
        title="Interviews"
        description="Every interview you take, with its full report."
        actions={takeInterview}
      />
      <Stack gap="lg">
        <SectionCard title="Mock interviews">
          <SimpleGrid cols={{ base: 1, sm: 3 }} spacing="md">
            {mockModes.map((m) => {
              const Icon = modeIcons[m.kind];
              return (
                <SectionCard key={m.kind} className="mock-mode" withBorder>
                  <Stack gap="xs" align="flex-start">
                    <Group gap="xs">
                      <Icon size={iconSize.header} aria-hidden />
                      <Title order={3} size="h4">{m.title}</Title>
                      <StatusBadge tone={difficultyTone[m.difficulty]}>{m.difficulty}</StatusBadge>
                    </Group>
                    <Text size="sm" c="dimmed">{m.description}</Text>
                    <Button size="xs" variant="light" component={Link} href={`/ai_interview?type=${m.kind}`} aria-label={`Start ${m.title}`}>
                      Start
                    </Button>
                  </Stack>
                </SectionCard>
              );
            })}
          </SimpleGrid>
        </SectionCard>

        <PlacementRounds />
        <ResumeInterviews />

        <SectionCard title="Your interviews">
          <DataTable
            label="Your interviews"
            columns={columns}
            rows={results.data?.rows}
            rowKey={(r, i) => resultIdOf(r) || i}
            loading={results.isLoading}
            error={results.isError ? errorText(results.error) : undefined}
            onRetry={() => void results.refetch()}
            emptyTitle="No interviews yet"
            emptyMessage="Your first mock interview takes about 15 minutes. You will get a full report the moment you finish."
            emptyAction={takeInterview}
            total={results.data?.total}
            page={page}
            onPageChange={setPage}
            pageSize={pageSize}
          />
        </SectionCard>

        <SectionCard title="How Velda scores you">
          <Stack gap="xs">
            <Text size="sm">
              After your last answer Velda rates how you came across on seven points, each out of 10: {insightTopics.join(', ')}.
            </Text>
            <Text size="sm">Your score is the average of those ratings as a percentage. Every answer is also rated on its own, with feedback you can read in the report.</Text>
            <Text size="sm">65% and up is Strong, 45–64% Okay, below 45% Needs work.</Text>
          </Stack>
        </SectionCard>
      </Stack>
    </>
  );
}

/** Interviews that are a round of a company, role or exam the learner prepares for. */
function PlacementRounds() {
  const userId = currentUserId();
  const list = useQuery({ queryKey: ['interview', 'company', userId || null], queryFn: () => fetchCompanyInterviews(), retry: false });
  const rows = (list.data ?? []).filter((r) => text(r.cta_id) !== '');
  const contexts = useQueries({
    queries: rows.map((r) => ({ queryKey: ['interview', 'context', text(r.cta_id)], queryFn: () => fetchInterviewContext(text(r.cta_id)), retry: false, staleTime: 5 * 60_000 })),
  });
  if (list.isError || !rows.length) return null;
  return (
    <SectionCard title="Placement round">
      <Stack gap="sm">
        {rows.map((r, i) => {
          const c = contexts[i]?.data ?? null;
          const where = [c?.com_name, c?.cr_round_name ?? c?.round_name, c?.crt_topic_name ?? c?.topic_name].map(text).filter((s) => s.trim()).join(' · ');
          const name = text(r.cta_name ?? r.ai_interview_name ?? r.title ?? c?.cta_name) || 'Placement round';
          return (
            <Group key={text(r.cta_id)} justify="space-between" className="placement-interview" wrap="nowrap">
              <Stack gap={0}>
                <Group gap="xs">
                  <IconBriefcase size={iconSize.inline} aria-hidden />
                  <Text fw={600}>{name}</Text>
                </Group>
                {where ? <Text size="sm" c="dimmed">{where}</Text> : null}
              </Stack>
              <Button
                size="xs"
                variant="light"
                component={Link}
                href={interviewHref({ ctaId: r.cta_id, attachmentId: r.cta_attachment_id ?? r.ai_interview_id, topicId: r.cta_company_topic_id ?? r.topic_id ?? c?.crt_id })}
                aria-label={`Set up interview: ${name}`}
              >
                Set up interview
              </Button>
            </Group>
          );
        })}
      </Stack>
    </SectionCard>
  );
}

/** A hiring-round interview on one of the learner's résumés. */
function ResumeInterviews() {
  const list = useResumes();
  if (list.loading || list.error || !list.rows.length) return null;
  return (
    <SectionCard title="Interview on your resume">
      <Stack gap="sm">
        {list.rows.map((r) => (
          <Group key={String(r.record.id)} justify="space-between" wrap="nowrap" className="resume-interview">
            <Group gap="xs">
              <IconFileCv size={iconSize.inline} aria-hidden />
              <Text>{r.title}</Text>
            </Group>
            <Button size="xs" variant="light" component={Link} href={`/ai_interview?resumeId=${encodeURIComponent(String(r.record.id))}`} aria-label={`Interview on your resume: ${r.title}`}>
              Interview on your resume
            </Button>
          </Group>
        ))}
      </Stack>
    </SectionCard>
  );
}
