// The Interviews tab's queries: one each, so a failed one never blanks the other sections.
import { useQuery } from '@tanstack/react-query';
import { currentUserId } from '@/lib/auth/currentUser';
import { fetchInterviewCards, readinessKeys } from '@/features/placement/useReadiness';
import { reportFresh } from '@/features/placement/report/queries';
import { fetchInterviewSkills, fetchInterviewTimeline, fetchRecentScored, interviewReportKeys, readInterviewCards } from '@/features/placement/report/interviews/interviews';


/** The same cards the readiness header reads, as the report's kinds. */
export function useInterviewCards() {
  const u = currentUserId();
  return useQuery({ queryKey: readinessKeys.interviewCards(u), queryFn: () => fetchInterviewCards(), staleTime: 60_000, select: readInterviewCards });
}

export function useInterviewTimeline(month: string) {
  const u = currentUserId();
  return useQuery({ queryKey: interviewReportKeys.timeline(u, month), queryFn: () => fetchInterviewTimeline(month), staleTime: reportFresh });
}

export function useInterviewSkills(month: string) {
  const u = currentUserId();
  return useQuery({ queryKey: interviewReportKeys.skills(u, month), queryFn: () => fetchInterviewSkills(month), staleTime: reportFresh });
}

export function useRecentScored() {
  const u = currentUserId();
  return useQuery({ queryKey: interviewReportKeys.recent(u), queryFn: () => fetchRecentScored(), staleTime: reportFresh });
}
