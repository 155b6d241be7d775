// The report of one interview: an overview on screen and a printable full report.
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useState, type CSSProperties } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Avatar, Box, Button, Group, Image, List, Loader, Stack, Text, Title } from '@mantine/core';
import { Dialog, EmptyState, LoadingState, ProgressBar, SectionCard, StatusBadge, TabSet, usePageTitle, type Tone } from '@/ui';
import { IconDownload, IconRepeat } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { ExportRefused, exportFile } from '@/lib/native/fileExport';
import { bandLabels, bandOf, type Band } from '@/features/placement/bands';
import { fetchNextTest } from '@/features/placement/attempts/attempts';
import { useSignInRequired } from '@/features/resume/useSignInRequired';
import { detailsHref, interviewHref, runnerHref } from '@/features/placement/links';
import { text } from '@/features/placement/records';
import { fetchInterviewContext, fetchInterviewResult } from '@/features/interview/queries';
import { readInterviewReport, type Insight, type InterviewReport } from '@/features/interview/resultFields';
import { a4PagesPdf } from '@/lib/pdf/pages';

const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v) ?? '';
const bandTone: Record<Band, Tone> = { strong: 'success', okay: 'warning', weak: 'danger' };
const summaryTopic = 'Overall feedback summary';
const downloadFailed = "Couldn't download the interview report. Please try again.";
const round = (n: number) => Math.round(n * 100) / 100;

export function InterviewResultPage() {
  const router = useRouter();
  const id = one(router.query.id);
  const ctaId = one(router.query.cta_id);
  const roundType = one(router.query.round_type);
  usePageTitle('Interview report');
  // a report is the signed-in learner's own: without a session the page goes to sign-in first
  const signedIn = useSignInRequired();
  const result = useQuery({ queryKey: ['interview', 'result', id], queryFn: () => fetchInterviewResult(id), enabled: signedIn && router.isReady && Boolean(id), retry: false });

  if (!signedIn || !router.isReady || result.isLoading && Boolean(id)) return <LoadingState label="Getting your report" />;
  if (!id || result.isError || !result.data) {
    return (
      <Box p="xl">
        <EmptyState
          titleOrder={1}
          title="We couldn't load this report"
          message="The link may be broken or the report is no longer available."
          action={
            <Button component={Link} href="/app/ai_interview_results">
              Back to interviews
            </Button>
          }
        />
      </Box>
    );
  }
  return <Report report={readInterviewReport(result.data)} ctaId={ctaId} placementRound={Boolean(ctaId) && roundType.toUpperCase() === 'INTERVIEW'} />;
}

function Report({ report, ctaId, placementRound }: { report: InterviewReport; ctaId: string; placementRound: boolean }) {
  const { showToast } = useToast();
  const [tab, setTab] = useState('overview');
  const [busy, setBusy] = useState(false);

  const download = async () => {
    if (busy) return;
    setBusy(true);
    try {
      setTab('full');
      // the printable pages render with the tab
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const pages = [...document.querySelectorAll<HTMLElement>('.interview-report-page')];
      const blob = await a4PagesPdf(pages);
      await exportFile(blob, 'interview_result.pdf', showToast);
    } catch (e) {
      if (e instanceof ExportRefused) return;
      console.error('[Interview] report PDF failed:', e instanceof Error ? e.message : e);
      showToast('error', downloadFailed);
    } finally {
      setBusy(false);
    }
  };

  return (
    <Stack gap="md" p="md" maw={1100} mx="auto" className="interview-result">
      <Group justify="space-between" align="flex-start">
        <Stack gap={2}>
          <Title order={1} fz="h2">Interview report</Title>
          {report.name ? <Text c="dimmed">{report.name}</Text> : null}
        </Stack>
        <Group gap="sm">
          <Button leftSection={<IconDownload size={16} aria-hidden />} variant="light" onClick={() => void download()} loading={busy}>
            Download PDF
          </Button>
          {placementRound ? <RoundButtons ctaId={ctaId} /> : (
            <Button component={Link} href="/ai_interview" leftSection={<IconRepeat size={16} aria-hidden />}>
              Retake
            </Button>
          )}
        </Group>
      </Group>
      <TabSet
        value={tab}
        onChange={setTab}
        tabs={[
          { value: 'overview', label: 'Overview', content: <Overview report={report} /> },
          { value: 'full', label: 'Full report', content: <FullReport report={report} /> },
        ]}
      />
      <Dialog opened={busy} onClose={() => {}} title="Preparing your PDF…" withCloseButton={false}>
        <Group gap="sm">
          <Loader size="sm" />
          <Text>This takes a few seconds.</Text>
        </Group>
      </Dialog>
    </Stack>
  );
}

/** "All Assessments" back to the entry, "Next Assessment" to the round's next test. */
function RoundButtons({ ctaId }: { ctaId: string }) {
  const router = useRouter();
  const { showToast } = useToast();
  const next = useQuery({ queryKey: ['interview', 'next', ctaId], queryFn: () => fetchNextTest(ctaId, 'INTERVIEW'), retry: false });
  const context = useQuery({ queryKey: ['interview', 'context', ctaId], queryFn: () => fetchInterviewContext(ctaId), retry: false, staleTime: 5 * 60_000 });
  const entryId = context.data?.com_id ?? context.data?.company_id;
  const n = next.data;
  const openNext = () => {
    if (!n) return;
    const type = text(n.cta_round_type ?? n.round_type).toUpperCase();
    const topicId = n.cta_company_topic_id ?? n.topic_id ?? context.data?.crt_id;
    if (type === 'INTERVIEW') {
      void router.push(interviewHref({ ctaId: n.cta_id, attachmentId: n.cta_attachment_id, topicId }));
      return;
    }
    showToast('info', 'Starting Preparation Test');
    void router.push(runnerHref({ placementId: n.cta_attachment_id, ctaId: n.cta_id, roundType: type || undefined, topicId, entryId }));
  };
  return (
    <>
      <Button variant="default" component={Link} href={entryId !== undefined && entryId !== null ? detailsHref(entryId) : '/app/placement_preparation'}>
        All Assessments
      </Button>
      {n && n.cta_id !== undefined && n.cta_id !== null ? <Button onClick={openNext}>Next Assessment</Button> : null}
    </>
  );
}

const eqInsights = (r: InterviewReport) => r.insights.filter((i) => i.topic !== summaryTopic);

function ScoreBlock({ score }: { score: number | null }) {
  if (score === null) return <Text c="dimmed">—</Text>;
  const band = bandOf(score);
  return (
    <Group gap="sm" align="baseline">
      <Text fz={40} fw={700} lh={1}>{`${round(score)}%`}</Text>
      <StatusBadge tone={bandTone[band]}>{bandLabels[band]}</StatusBadge>
    </Group>
  );
}

function InsightLine({ insight }: { insight: Insight }) {
  return (
    <List.Item>
      <Text fw={600} span>{`${insight.topic}${insight.rating !== null ? ` · ${insight.rating}/10` : ''}`}</Text>
      {insight.text ? <Text size="sm" c="dimmed">{insight.text}</Text> : null}
    </List.Item>
  );
}

function Overview({ report }: { report: InterviewReport }) {
  const summary = report.insights.find((i) => i.topic === summaryTopic);
  const rated = eqInsights(report).filter((i) => i.rating !== null).sort((a, b) => (b.rating ?? 0) - (a.rating ?? 0));
  const strongest = rated.slice(0, 3);
  const focus = rated.length > 3 ? rated.slice(-3).reverse() : [];
  return (
    <Stack gap="md" pt="md">
      <SectionCard title="Your score">
        <ScoreBlock score={report.score} />
      </SectionCard>
      <SectionCard title="Velda's summary">
        <Text>{summary?.text || 'No feedback available.'}</Text>
      </SectionCard>
      <Group grow align="stretch">
        <SectionCard title="Your strongest areas in this interview">
          {strongest.length ? <List spacing="xs">{strongest.map((i) => <InsightLine key={i.topic} insight={i} />)}</List> : <Text c="dimmed">Take another interview to see your focus areas.</Text>}
        </SectionCard>
        <SectionCard title="Where a little practice moves your score most">
          {focus.length ? <List spacing="xs">{focus.map((i) => <InsightLine key={i.topic} insight={i} />)}</List> : <Text c="dimmed">Take another interview to see your focus areas.</Text>}
        </SectionCard>
      </Group>
      <SectionCard title="Emotional quotient">
        <Text size="sm" c="dimmed" mb="sm">How you came across, rated out of 10</Text>
        <Stack gap="xs">
          {eqInsights(report).map((i) => (
            <ProgressBar key={i.topic} label={`${i.topic}: ${i.rating ?? 0}/10`} value={Math.max(0, Math.min(100, (i.rating ?? 0) * 10))} />
          ))}
        </Stack>
      </SectionCard>
      <SectionCard title="Question by question">
        <Stack gap="md">
          {report.answers.map((a, k) => (
            <Stack key={k} gap={4} className="interview-answer">
              <Group justify="space-between" wrap="nowrap" align="flex-start">
                <Text fw={600}>{`${k + 1}. ${a.question}`}</Text>
                <StatusBadge tone={a.rating && a.rating > 0 ? 'info' : 'neutral'}>{`${a.rating ?? 0}/10`}</StatusBadge>
              </Group>
              <Text size="sm">{a.answer.trim() ? a.answer : 'No answer was captured for this question.'}</Text>
              <Text size="sm" fw={600}>Velda's feedback</Text>
              <Text size="sm" c="dimmed">{a.review.trim() ? a.review : 'No feedback available.'}</Text>
            </Stack>
          ))}
        </Stack>
      </SectionCard>
      <SectionCard title="Presentation review">
        <Text size="sm" c="dimmed" mb="xs">From the photo taken at the start of your interview</Text>
        {report.presentation.length ? <List spacing="xs">{report.presentation.map((l, k) => <List.Item key={k}>{l}</List.Item>)}</List> : <Text>We couldn't review your photo this time</Text>}
      </SectionCard>
    </Stack>
  );
}

// printed pages keep fixed colours whatever the theme
const a4: CSSProperties = { width: '210mm', minHeight: '297mm', height: '297mm', padding: '14mm', background: '#ffffff', color: '#1a1b1e', boxSizing: 'border-box', overflow: 'hidden', margin: '0 auto 16px', boxShadow: '0 1px 4px rgba(0,0,0,0.15)' };
const questionsPerPage = 4;

function FullReport({ report }: { report: InterviewReport }) {
  const chunks: InterviewReport['answers'][] = [];
  for (let i = 0; i < report.answers.length; i += questionsPerPage) chunks.push(report.answers.slice(i, i + questionsPerPage));
  const initial = (report.name.trim()[0] ?? '?').toUpperCase();
  return (
    <Box pt="md" style={{ overflowX: 'auto' }}>
      <div className="interview-report-page" style={a4}>
        <Group gap="md" mb="lg" wrap="nowrap">
          {report.photo ? <Image src={report.photo} alt="Candidate photo" w={96} h={96} radius="md" fit="cover" /> : <Avatar size={96} radius="md" color="blue">{initial}</Avatar>}
          <Stack gap={2}>
            <Text fz={22} fw={700}>{report.name || '—'}</Text>
            <Text size="sm">{report.college || '—'}</Text>
            <Text size="sm">{report.email || '—'}</Text>
            <Text size="sm">{report.mobile || '—'}</Text>
          </Stack>
          <Box ms="auto">
            <ScoreBlock score={report.score} />
          </Box>
        </Group>
        <Title order={2} fz="h4" mb="xs">Presentation Overview</Title>
        {report.presentation.length ? <List size="sm" mb="lg">{report.presentation.map((l, k) => <List.Item key={k}>{l}</List.Item>)}</List> : <Text size="sm" mb="lg">We couldn't review your photo this time</Text>}
        <Title order={2} fz="h4" mb="xs">Overall Overview</Title>
        <Stack gap={6}>
          {report.insights.map((i) => (
            <div key={i.topic}>
              <Text size="sm" fw={600}>{`${i.topic}${i.rating !== null ? ` · ${i.rating}/10` : ''}`}</Text>
              <Text size="sm">{i.text || 'No feedback available.'}</Text>
            </div>
          ))}
        </Stack>
      </div>
      {chunks.map((answers, p) => (
        <div key={p} className="interview-report-page" style={a4}>
          <Title order={2} fz="h4" mb="sm">{p === 0 ? 'Questions Overview' : 'Questions Overview (continued)'}</Title>
          <Stack gap="md">
            {answers.map((a, k) => (
              <div key={k}>
                <Text size="sm" fw={700}>{`${p * questionsPerPage + k + 1}. ${a.question}`}</Text>
                <Text size="sm">{a.answer.trim() ? a.answer : 'No answer was captured for this question.'}</Text>
                <Text size="sm" fw={600}>{`Rating: ${a.rating ?? 0}/10`}</Text>
                <Text size="sm">{a.review.trim() ? a.review : 'No feedback available.'}</Text>
              </div>
            ))}
          </Stack>
        </div>
      ))}
    </Box>
  );
}
