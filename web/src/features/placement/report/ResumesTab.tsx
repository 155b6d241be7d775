// The Resumes tab of the placement report: the summary, four figures, the résumé to send and the
// list with its sorts, filters, PDF and builder links.
import { useEffect, useMemo, useState } from 'react';
import Link from '@/components/AppLink';
import { Button, Group, Paper, SimpleGrid, Stack, Text } from '@mantine/core';
import { ErrorState, LoadingState, StatusBadge } from '@/ui';
import { IconDownload, iconSize } from '@/ui/icons';
import { bandOf, bandTones } from '@/features/placement/bands';
import { formatDay } from '@/features/placement/report/format';
import {
  addLine, filterResumeRows, isScored, resumeFigures, resumeFilters, resumeOrders, resumeRows, resumeSummary, sortResumeRows,
  type ResumeFilter, type ResumeOrder, type ResumeRow,
} from '@/features/placement/report/resumes/resumes';
import type { ResumeRecord } from '@/features/resume';
import { resumeHomeHref } from '@/features/placement/overview/suggest';
import { useEntryNames } from '@/features/placement/queries';
import { useResumes } from '@/features/resume/useResumes';
import { ReportSection, usePagedRows, type SectionLoad } from './ReportSection';
import { Figure, SortPicker, whole } from './tests/parts';
import { useResumePdf } from './resumes/useResumePdf';
import { counted } from '@/lib/counted';

const builderHref = (id: string) => `/new-resume-builder?id=${encodeURIComponent(id)}`;

function ScoreBadge({ score }: { score: number | null }) {
  if (score === null || score <= 0) return <StatusBadge>Not scored yet</StatusBadge>;
  return <StatusBadge tone={bandTones[bandOf(score)]}>{`${Math.round(score)} / 100`}</StatusBadge>;
}

/** The score, "PDF" and "Score" / "Improve" of one résumé. */
function RowActions({ row, pdf, record }: { row: ResumeRow; pdf: ReturnType<typeof useResumePdf>; record: ResumeRecord | undefined }) {
  const mine = pdf.busy === row.id;
  const strong = isScored(row) && bandOf(row.score ?? 0) === 'strong';
  return (
    <Group gap="xs">
      <ScoreBadge score={row.score} />
      <Button
        size="xs"
        variant="light"
        leftSection={<IconDownload size={iconSize.inline} />}
        loading={mine}
        disabled={!record || (pdf.busy !== null && !mine)}
        onClick={() => record && void pdf.download(record)}
        aria-label={`PDF of ${row.name}`}
      >
        PDF
      </Button>
      <Button size="xs" variant={strong ? 'default' : 'filled'} component={Link} href={builderHref(row.id)} aria-label={`${strong ? 'Score' : 'Improve'} ${row.name}`}>
        {strong ? 'Score' : 'Improve'}
      </Button>
    </Group>
  );
}

export function ResumesTab() {
  // the list readiness and the résumé home read, under the same key
  const list = useResumes();
  const pdf = useResumePdf();
  const records = useMemo(() => list.rows.map((r) => r.record), [list.rows]);
  const rows = useMemo(() => resumeRows(records), [records]);
  const byId = useMemo(() => new Map(records.map((r) => [String(r.id), r])), [records]);
  const entryNames = useEntryNames(rows.flatMap((r) => (r.linkedEntryId && !r.linkedEntry ? [r.linkedEntryId] : [])));
  const madeFor = (r: ResumeRow) => r.linkedEntry ?? (r.linkedEntryId ? entryNames.get(r.linkedEntryId) : undefined);
  const figures = resumeFigures(rows);
  const load: SectionLoad = { isLoading: list.loading, isError: list.error !== null, retry: list.retry };
  const [order, setOrder] = useState<ResumeOrder>('newest');
  const [filter, setFilter] = useState<ResumeFilter>('all');
  const shown = useMemo(() => sortResumeRows(filterResumeRows(rows, filter), order), [rows, filter, order]);
  const paged = usePagedRows(shown);
  const { reset } = paged;
  useEffect(() => reset(), [order, filter]); // eslint-disable-line react-hooks/exhaustive-deps
  const best = figures.best;
  const unscored = figures.total - figures.scored;

  let summary;
  if (load.isError) summary = <ErrorState title="We couldn't load your resume totals." onRetry={load.retry} />;
  else if (load.isLoading) summary = <LoadingState label="Loading your resume totals" />;
  else
    summary = (
      <Group justify="space-between" className="resume-summary">
        <Text>{resumeSummary(rows)}</Text>
        {rows.length === 0 ? (
          <Button component={Link} href={resumeHomeHref}>
            Create resume
          </Button>
        ) : null}
      </Group>
    );

  return (
    <Stack gap="md" className="resumes-tab">
      {summary}
      {!load.isError && !load.isLoading && rows.length > 0 ? (
        <SimpleGrid cols={{ base: 1, xs: 2, md: 4 }}>
          <Figure title="Resume score" value={whole(figures.average)} note={counted(figures.scored, 'scored resume')} />
          <Figure title="Resumes" value={String(figures.total)} note={unscored ? `${unscored} not scored yet` : 'All scored'} />
          <Figure title="Best resume" value={best ? whole(best.score) : '—'} note={best?.name} />
          <Figure title="Scored 100%" value={String(figures.perfect)} />
        </SimpleGrid>
      ) : null}
      {best ? (
        <ReportSection title="Send this one" load={load}>
          <Group justify="space-between" className="best-resume" data-id={best.id}>
            <Stack gap={2}>
              <Text fw={600}>{best.name}</Text>
              <Text size="sm" c="dimmed">{`Sections filled: ${best.filled} of ${best.sections}`}</Text>
              {addLine(best.emptySections) ? <Text size="sm">{addLine(best.emptySections)}</Text> : null}
            </Stack>
            <RowActions row={best} pdf={pdf} record={byId.get(best.id)} />
          </Group>
        </ReportSection>
      ) : null}
      <ReportSection
        title="Your resumes"
        load={load}
        empty={rows.length === 0}
        emptyText="No resumes yet."
        actions={
          <Group gap="xs">
            <SortPicker label="Show" value={filter} onChange={setFilter} choices={resumeFilters} />
            <SortPicker label="Sort resumes" value={order} onChange={setOrder} choices={resumeOrders} />
          </Group>
        }
      >
        {shown.length === 0 ? (
          <Text c="dimmed" size="sm">No resumes match this filter.</Text>
        ) : (
          <Stack gap="xs">
            {paged.rows.map((r) => (
              <Paper key={r.id} withBorder p="sm" className="resume-row" data-id={r.id}>
                <Group justify="space-between" wrap="wrap">
                  <Stack gap={2}>
                    <Text fw={600} size="sm">{r.name}</Text>
                    <Text size="xs" c="dimmed">
                      {[r.updatedAt ? `Updated ${formatDay(r.updatedAt)}` : '', madeFor(r) ? `Made for ${madeFor(r)}` : ''].filter(Boolean).join(' · ')}
                    </Text>
                    <Text size="sm">{`Sections filled: ${r.filled} of ${r.sections}`}</Text>
                  </Stack>
                  <RowActions row={r} pdf={pdf} record={byId.get(r.id)} />
                </Group>
              </Paper>
            ))}
            {paged.pager}
          </Stack>
        )}
      </ReportSection>
    </Stack>
  );
}

export default ResumesTab;
