import { useState } from 'react';
import Link from '@/components/AppLink';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Button } from '@mantine/core';
import { DataTable, Dialog, EmptyState, PageHeader, SectionCard, SelectField, TabSet, TextareaField, usePageTitle, type DataColumn } from '@/ui';
import { errorText } from '@/lib/api/errorText';
import { useAppSelector } from '@/store/hooks';
import { reachable } from '@/features/staff/kit/permissions';
import { fetchProjects, type ReportKind } from './api';
import { WebProjectReport } from './WebDevReportPage';
import { gameDevAddress, reportLanguageLabel, reportLanguages, type LabProject } from './logic';

const kinds: { value: ReportKind; label: string }[] = [
  { value: 'web', label: 'Web development' },
  { value: 'programming', label: 'Programming' },
  { value: 'game', label: 'Game development' },
];
const defaultLanguage = 71;

const when = (v: string | null) => {
  const d = v ? new Date(v) : null;
  return d && !Number.isNaN(d.getTime()) ? d.toLocaleString('en-US', { dateStyle: 'medium', timeStyle: 'short' }) : '-';
};
const codeText = (code: unknown) => (typeof code === 'string' ? code : code === null || code === undefined ? '' : JSON.stringify(code, null, 2));
const queryText = (v: unknown) => (typeof v === 'string' ? v : Array.isArray(v) ? String(v[0] ?? '') : '');

function Projects({ kind, user }: { kind: ReportKind; user: string }) {
  const ownPage = reachable(useAppSelector((s) => s.userData.role_id), '/panel/lab_reports/web_dev');
  const [language, setLanguage] = useState(defaultLanguage);
  const [open, setOpen] = useState<LabProject | null>(null);
  const q = useQuery({
    queryKey: ['staff', 'lab-report', kind, user, kind === 'programming' ? language : null],
    queryFn: () => fetchProjects(kind, user, language),
    retry: false,
    refetchOnWindowFocus: false,
  });

  // roles whose route list lacks the report page see the project here instead
  const view = (p: LabProject) =>
    kind === 'web' && ownPage ? (
      <Button size="xs" variant="light" component={Link} href={`/panel/lab_reports/web_dev?user=${encodeURIComponent(user)}&id=${encodeURIComponent(p.id)}`}>
        View
      </Button>
    ) : (
      <Button size="xs" variant="light" onClick={() => setOpen(p)}>
        View
      </Button>
    );
  const columns: DataColumn<LabProject>[] = [
    { key: 'title', header: 'Title', render: (p) => p.title },
    { key: 'created', header: 'Created At', render: (p) => when(p.createdAt) },
    { key: 'updated', header: 'Updated At', render: (p) => when(p.updatedAt) },
    { key: 'action', header: 'Action', render: view },
  ];

  return (
    <>
      {kind === 'programming' ? (
        <SelectField
          label="Language"
          data={reportLanguages.map((l) => ({ value: String(l.id), label: l.label }))}
          value={String(language)}
          onChange={(v) => v && setLanguage(Number(v))}
          allowDeselect={false}
          w={280}
          mb="sm"
        />
      ) : null}
      <DataTable
        label={kinds.find((k) => k.value === kind)!.label}
        columns={columns}
        rows={q.data}
        rowKey={(p, i) => `${p.id}-${i}`}
        loading={q.isLoading}
        error={q.isError ? errorText(q.error) : undefined}
        onRetry={() => void q.refetch()}
        retryLabel="Retry"
        emptyTitle="No projects yet"
        pageSize={10}
      />
      <Dialog opened={open !== null} onClose={() => setOpen(null)} title={open?.title ?? ''} size={kind === 'programming' ? 'lg' : 'xl'}>
        {open && kind === 'programming' ? (
          <TextareaField
            label={reportLanguageLabel(open.languageId ?? language)}
            value={codeText(open.code)}
            readOnly
            maxRows={24}
            styles={{ input: { fontFamily: 'monospace' } }}
          />
        ) : null}
        {open && kind === 'web' ? <WebProjectReport user={user} id={open.id} height="70vh" /> : null}
        {open && kind === 'game' ? (
          <iframe
            title={`Game preview: ${open.title}`}
            src={gameDevAddress(open.id)}
            // the site's page gets no way to move the app window elsewhere
            sandbox="allow-scripts allow-same-origin allow-pointer-lock"
            style={{ border: 0, width: '100%', height: '70vh' }}
          />
        ) : null}
      </Dialog>
    </>
  );
}

/** One student's lab work by kind (query `id`, `name`, `kind`). */
export default function LabReportViewPage() {
  usePageTitle('Lab Report');
  const router = useRouter();
  const user = queryText(router.query.id);
  const name = queryText(router.query.name);
  const asked = queryText(router.query.kind);
  const [kind, setKind] = useState<string | null>(null);
  if (!router.isReady) return null;
  if (!user) return <EmptyState title="No student chosen" message="Open a student's report from the lab reports list." />;
  const current = kind ?? (kinds.some((k) => k.value === asked) ? asked : 'web');
  return (
    <>
      <PageHeader title={name ? `Lab Report of ${name}` : 'Lab Report'} />
      <SectionCard>
        <TabSet value={current} onChange={setKind} tabs={kinds.map((k) => ({ value: k.value, label: k.label, content: <Projects kind={k.value} user={user} /> }))} />
      </SectionCard>
    </>
  );
}
