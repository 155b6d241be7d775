// The three sources of placement readiness as queries, and the score made from them.
import type { AxiosInstance } from 'axios';
import { useQuery } from '@tanstack/react-query';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { currentUserId } from '@/lib/auth/currentUser';
import { interviewPart, overallState, practicePart, readiness, resumePart, type Readiness, type ReadinessState } from './readiness';

const minutes = (n: number) => n * 60_000;

export const readinessKeys = {
  rankings: (userId: number) => ['placement', 'rankings', userId || null] as const,
  interviewCards: (userId: number) => ['placement', 'interview-cards', userId || null] as const,
  resumes: (userId: number) => ['resume', 'mine', userId || null] as const,
};

export const fetchRankings = (client: AxiosInstance = authorisedHttpClient) =>
  client.get(apiUrl('GET /company/dashboard/rankings')).then((r) => r.data);
export const fetchInterviewCards = (client: AxiosInstance = authorisedHttpClient) =>
  client.get(apiUrl('GET /aiinterview/dash/cards')).then((r) => r.data);
export const fetchMyResumes = (client: AxiosInstance = authorisedHttpClient) =>
  client.get(apiUrl('GET /admin/resume'), { params: { limit: 100, mine: true } }).then((r) => r.data);

export interface ReadinessResult {
  state: ReadinessState;
  readiness: Readiness;
  retry: () => void;
}

export function useReadiness(): ReadinessResult {
  const userId = currentUserId();
  const rankings = useQuery({ queryKey: readinessKeys.rankings(userId), queryFn: () => fetchRankings(), staleTime: minutes(2) });
  const cards = useQuery({ queryKey: readinessKeys.interviewCards(userId), queryFn: () => fetchInterviewCards(), staleTime: minutes(1) });
  const resumes = useQuery({ queryKey: readinessKeys.resumes(userId), queryFn: () => fetchMyResumes(), staleTime: minutes(5), cacheTime: minutes(10) });
  const queries = [resumes, rankings, cards];
  return {
    state: overallState(queries),
    readiness: readiness({
      resume: resumePart(resumes.data),
      practice: practicePart(rankings.data, userId),
      interview: interviewPart(cards.data),
    }),
    retry: () => {
      for (const q of queries) if (q.isError) void q.refetch();
    },
  };
}
