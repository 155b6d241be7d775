// The attempts of one test: the roster with its filters, the result view, regrades, extra
// attempts, result declaration and the exports.
import { useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Alert, Button, Group, List, Text } from '@mantine/core';
import { ConfirmDialog, EmptyState, PageHeader, SectionCard, StatusBadge, usePageTitle, type DataColumn } from '@/ui';
import { IconAlertCircle, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { ExportRefused } from '@/lib/native/fileExport';
import { useAppSelector } from '@/store/hooks';
import { useServerList } from '@/features/staff/kit/serverList';
import { sendWrite, waitingText } from '@/features/staff/kit/writes';
import type { ScopeValue } from '@/features/staff/kit/scopes';
import { regradeErrorText, type RegradeTarget } from '@/features/staff/online-tests/regrade';
import {
  attemptPageSizes, fetchAllAttempts, fetchAttempts, fetchExtraAttempts, fetchResultTest, gradingNote, gradingQuestion, holdsExtraAttempt,
  mayDeclareResults, passWord, regradeClient, resultsKey, setResultDeclared, stillGrading, type AttemptRow, type ExtraAttempts,
} from '@/features/staff/online-tests/results/results';
import { ScopePickers } from '../../ScopePickers';
import { PagedTable } from '../../PagedTable';
import { invalidTestIdText, useTestIdParam } from '../useTestIdParam';
import { StaffResultDialog } from './StaffResultDialog';
import { RegradeDialog } from './RegradeDialog';
import { ExtraAttemptAction, type ActionReport } from './ExtraAttemptAction';
import { exportResultsPdf, exportResultsXlsx } from './exportResults';

type ExportKind = 'xlsx' | 'pdf';

function Report({ report, onClose }: { report: ActionReport; onClose: () => void }) {
  return (
    <Alert color={report.tone === 'danger' ? 'red' : report.tone === 'success' ? 'green' : 'gray'} title={report.heading} withCloseButton closeButtonLabel="Dismiss" onClose={onClose} mb="md" role="status">
      <List size="sm" spacing={2}>
        {report.lines.map((l, i) => (
          <List.Item key={i}>{l}</List.Item>
        ))}
      </List>
    </Alert>
  );
}

export default function TestResultPage() {
  usePageTitle('Test Result');
  const router = useRouter();
  const { ready, id } = useTestIdParam();
  const queryClient = useQueryClient();
  const { showToast } = useToast();
  const user = useAppSelector((s) => s.userData);
  const raw = router.query.school_id;
  const school = (typeof raw === 'string' ? raw : '') || (user.school_id != null ? String(user.school_id) : '') || null;
  const [scope, setScope] = useState<ScopeValue>({});
  const filter = { school, course: scope.course ?? null, semester: scope.semester ?? null };
  const declares = mayDeclareResults(user);

  const test = useQuery({ queryKey: [...resultsKey(id), 'test'], queryFn: () => fetchResultTest(id), enabled: Boolean(id), retry: false, refetchOnWindowFocus: false });
  const extra = useQuery({
    queryKey: [...resultsKey(id), 'extra'],
    queryFn: () => fetchExtraAttempts(id),
    enabled: Boolean(id) && declares,
    retry: false,
    refetchOnWindowFocus: false,
  });
  const list = useServerList<AttemptRow>({ key: [...resultsKey(id), 'attempts', filter], fetch: (q) => fetchAttempts(id, q.page, q.limit, filter), enabled: Boolean(id) });
  const refresh = () => void queryClient.invalidateQueries({ queryKey: resultsKey(id) });

  const [viewing, setViewing] = useState<AttemptRow | null>(null);
  const [regrading, setRegrading] = useState<RegradeTarget | null>(null);
  const [acting, setActing] = useState(false);
  const [report, setReport] = useState<ActionReport | null>(null);
  const [declaring, setDeclaring] = useState(false);
  const [exporting, setExporting] = useState<ExportKind | null>(null);
  const [asking, setAsking] = useState<{ kind: ExportKind; rows: AttemptRow[]; grading: number } | null>(null);

  const extras: ExtraAttempts | null = declares && extra.data?.offered ? extra.data : null;
  const t = test.data;

  const toggleDeclared = async () => {
    if (!t) return;
    setDeclaring(true);
    try {
      const out = await sendWrite(() => setResultDeclared(t.serverId, !t.declared));
      if (out.status === 'queued') showToast('warning', waitingText);
      else showToast('success', t.declared ? 'Result hidden' : 'Result declared');
      refresh();
    } catch (e) {
      showToast('error', regradeErrorText(e));
    } finally {
      setDeclaring(false);
    }
  };

  const save = async (kind: ExportKind, rows: AttemptRow[]) => {
    if (!t) return;
    setExporting(kind);
    try {
      // one toast: the page's word in the export's place
      if (kind === 'xlsx') await exportResultsXlsx(rows, t, showToast, 'Excel exported successfully');
      else await exportResultsPdf(rows, t, showToast, 'PDF exported successfully');
    } catch (e) {
      // a refused save has shown its reason
      if (e instanceof ExportRefused) return;
      console.error('[Results] export failed:', e);
      showToast('error', 'Export failed. Please try again.');
    } finally {
      setExporting(null);
    }
  };

  const startExport = async (kind: ExportKind) => {
    setExporting(kind);
    let rows: AttemptRow[];
    try {
      rows = await fetchAllAttempts(id, filter);
    } catch (e) {
      showToast('error', regradeErrorText(e));
      setExporting(null);
      return;
    }
    const grading = stillGrading(rows);
    if (grading > 0) {
      setExporting(null);
      setAsking({ kind, rows, grading });
      return;
    }
    await save(kind, rows);
  };

  if (ready && !id) return <EmptyState icon={<IconAlertCircle size={iconSize.state} stroke={1.5} />} title={invalidTestIdText} />;

  const columns: DataColumn<AttemptRow>[] = [
    { key: 'student', header: 'Student', render: (r) => r.name || '—' },
    { key: 'attempt', header: 'Attempt', render: (r) => (r.attemptId ? String(r.attemptNumber || 1) : '—') },
    { key: 'score', header: 'Score', render: (r) => (r.attemptId && r.completed && r.evaluated ? `${r.obtained} / ${r.total ?? t?.totalMarks ?? 0}` : '—') },
    {
      key: 'result',
      header: 'Result',
      render: (r) => {
        const word = t ? passWord(r, t) : null;
        return word ? <StatusBadge tone={word === 'PASS' ? 'success' : 'danger'}>{word}</StatusBadge> : '—';
      },
    },
    {
      key: 'actions',
      header: 'Actions',
      render: (r) => (
        <Group gap={4} wrap="nowrap">
          {r.attemptId ? (
            <Button size="xs" variant="light" onClick={() => setViewing(r)}>
              View Result
            </Button>
          ) : null}
          {extras && r.attemptId ? (
            <Button size="xs" variant="subtle" aria-label={`Regrade ${r.name}`} onClick={() => setRegrading({ testId: t?.serverId ?? id, attemptId: r.attemptServerId })}>
              Regrade
            </Button>
          ) : null}
          {extras ? (
            <ExtraAttemptAction
              testId={t?.serverId ?? id}
              row={r}
              holds={holdsExtraAttempt(extras, r)}
              disabled={acting}
              onBusy={setActing}
              onReport={(rep) => {
                setReport(rep);
                refresh();
              }}
            />
          ) : null}
        </Group>
      ),
    },
  ];

  return (
    <>
      <PageHeader
        title={t?.title ? `Test Result: ${t.title}` : 'Test Result'}
        description="Attempts of this test, their marks and results."
        actions={
          <>
            {declares && t ? (
              <Button variant={t.declared ? 'default' : 'filled'} loading={declaring} onClick={() => void toggleDeclared()}>
                {t.declared ? 'Hide Result' : 'Declare Result'}
              </Button>
            ) : null}
            {extras ? (
              <Button variant="default" onClick={() => setRegrading({ testId: t?.serverId ?? id })}>
                Regrade
              </Button>
            ) : null}
            <Button variant="default" disabled={!t || exporting !== null} loading={exporting === 'xlsx'} onClick={() => void startExport('xlsx')}>
              Export to Excel
            </Button>
            <Button variant="default" disabled={!t || exporting !== null} loading={exporting === 'pdf'} onClick={() => void startExport('pdf')}>
              Export to PDF
            </Button>
          </>
        }
      />
      {report ? <Report report={report} onClose={() => setReport(null)} /> : null}
      <SectionCard>
        <Group gap="sm" align="flex-end" mb="sm" wrap="wrap">
          <ScopePickers levels={['course', 'semester']} value={{ ...scope, school }} onChange={(next) => setScope({ course: next.course, semester: next.semester })} />
        </Group>
        <PagedTable list={list} columns={columns} rowKey={(r) => `${r.userId}-${r.attemptId}`} label="Attempts" emptyTitle="No attempts yet" noSearch sizes={attemptPageSizes} />
        {extra.isError && declares ? (
          <Text size="xs" c="dimmed" mt="xs">
            Regrade and extra attempts are not available: {regradeErrorText(extra.error)}
          </Text>
        ) : null}
      </SectionCard>
      <StaffResultDialog row={viewing} onClose={() => setViewing(null)} />
      <RegradeDialog target={regrading} client={regradeClient} onClose={() => setRegrading(null)} onRegraded={refresh} />
      <ConfirmDialog
        opened={asking !== null}
        title={asking ? gradingQuestion(asking.grading) : ''}
        message={gradingNote}
        confirmLabel="Export now"
        cancelLabel="Cancel"
        onConfirm={() => {
          const a = asking;
          setAsking(null);
          if (a) void save(a.kind, a.rows);
        }}
        onCancel={() => setAsking(null)}
      />
    </>
  );
}
