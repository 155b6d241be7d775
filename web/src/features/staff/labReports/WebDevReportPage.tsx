import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { Box } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, usePageTitle } from '@/ui';
import { errorText } from '@/lib/api/errorText';
import { compileScss } from '@/features/webdev/scss';
import { PreviewFrame } from '@/features/webdev/PreviewFrame';
import { fetchProjects } from './api';
import { invalidReportText, invalidReportTitle, joinReport, reportFiles } from './logic';

const queryText = (v: unknown) => (typeof v === 'string' ? v : Array.isArray(v) ? String(v[0] ?? '') : '');

/** The page of one saved project, or null when it cannot be read; undefined when it is gone. */
async function loadReport(user: string, id: string): Promise<string | null | undefined> {
  const project = (await fetchProjects('web', user)).find((p) => p.id === id);
  if (!project) return undefined;
  const files = reportFiles(project.code);
  return files ? joinReport(files, await compileScss(files['style.scss'].value)) : null;
}

/** A saved web project of `user` in the lab's preview, `height` tall. */
export function WebProjectReport({ user, id, height = '100vh' }: { user: string; id: string; height?: string }) {
  const q = useQuery({ queryKey: ['staff', 'lab-report', 'web-page', user, id], queryFn: () => loadReport(user, id), retry: false, refetchOnWindowFocus: false });
  if (q.isLoading) return <LoadingState label="Loading report" />;
  if (q.isError) return <ErrorState message={errorText(q.error)} onRetry={() => void q.refetch()} retryLabel="Retry" />;
  if (q.data === undefined) return <EmptyState title="Project not found" message="The project may have been deleted." />;
  if (q.data === null) return <ErrorState title={invalidReportTitle} message={invalidReportText} />;
  return (
    <Box h={height}>
      <PreviewFrame text={q.data} onTitle={() => undefined} />
    </Box>
  );
}

/** A student's saved web project (query `user`, `id`) in the lab's sandboxed preview. */
export default function WebDevReportPage() {
  usePageTitle('Web Development Report');
  const router = useRouter();
  const user = queryText(router.query.user);
  const id = queryText(router.query.id);
  if (!router.isReady) return null;
  if (!user || !id) return <EmptyState title="No project chosen" message="Open a project from a student's lab report." />;
  return <WebProjectReport user={user} id={id} />;
}
