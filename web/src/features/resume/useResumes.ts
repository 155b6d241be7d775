// The learner's résumé list and the templates offered to learners, as queries.
import { useMemo } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { errorText } from '@/lib/api/errorText';
import { currentUserId } from '@/lib/auth/currentUser';
import { fetchMyResumes, readinessKeys } from '@/features/placement/useReadiness';
import { readTemplate, resumeRow, resumeRows, type ResumeTemplate } from '@/features/resume';

const minutes = (n: number) => n * 60_000;

export function useResumes() {
  const userId = currentUserId();
  const queryClient = useQueryClient();
  const q = useQuery({ queryKey: readinessKeys.resumes(userId), queryFn: () => fetchMyResumes(), staleTime: minutes(5), cacheTime: minutes(10) });
  const rows = useMemo(() => resumeRows(q.data).map(resumeRow), [q.data]);
  return {
    rows,
    loading: q.isLoading,
    error: q.isError && !q.data ? errorText(q.error) : null,
    retry: () => void q.refetch(),
    /** After a write: every résumé list reads the server again. */
    refresh: () => queryClient.invalidateQueries({ queryKey: ['resume'] }),
  };
}

export async function fetchLearnerTemplates(): Promise<ResumeTemplate[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /resume_templates'));
  const body = res.data;
  const list: unknown[] = Array.isArray(body) ? body : Array.isArray(body?.data) ? body.data : [];
  return list.map(readTemplate).filter((t): t is ResumeTemplate => t !== null && t.showToStudents);
}

export function useLearnerTemplates() {
  const userId = currentUserId();
  return useQuery({ queryKey: ['resume', 'templates', userId || null], queryFn: fetchLearnerTemplates, staleTime: minutes(10) });
}

/** The text of a failed write: the server's, or the refusal of the request layer (offline). */
export function writeErrorText(e: unknown): string {
  if ((e as { isAxiosError?: boolean })?.isAxiosError) return errorText(e);
  return e instanceof Error && e.message ? e.message : errorText(e);
}
