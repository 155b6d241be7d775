// The Tests tab's queries. Each section reads only the ones it draws from, so a failure stays local.
import { useQuery } from '@tanstack/react-query';
import { currentUserId } from '@/lib/auth/currentUser';
import { fetchStats, useTargets, useTriedTopics } from '@/features/placement/queries';
import { fetchRankings, readinessKeys } from '@/features/placement/useReadiness';
import {
  fetchCampusTopics, fetchEntryAverages, fetchMyScores, fetchTagAverages, fetchTypeAverages, reportFresh, reportKeys,
} from '@/features/placement/report/queries';

/** One report reply per user, fresh for five minutes. */
function useReport<T>(key: (u: number) => readonly unknown[], load: () => Promise<T>) {
  const u = currentUserId();
  return useQuery({ queryKey: key(u), queryFn: load, staleTime: reportFresh });
}

export const useMyScores = () => useReport(reportKeys.myScores, () => fetchMyScores());
export const useEntryAverages = () => useReport(reportKeys.entryAverages, () => fetchEntryAverages());
export const useTagAverages = () => useReport(reportKeys.tagAverages, () => fetchTagAverages());
export const useTypeAverages = () => useReport(reportKeys.typeAverages, () => fetchTypeAverages());
export const useCampusTopics = () => useReport(reportKeys.campusTopics, () => fetchCampusTopics());

/** The readiness rankings: the learner's rank, tests taken and the campus average. */
export function useRankings() {
  const u = currentUserId();
  return useQuery({ queryKey: readinessKeys.rankings(u), queryFn: () => fetchRankings(), staleTime: 2 * 60_000 });
}

export function useTargetStats(ids: string[]) {
  const u = currentUserId();
  return useQuery({ queryKey: reportKeys.targetStats(u, ids), queryFn: () => fetchStats(u, ids), enabled: ids.length > 0, staleTime: reportFresh });
}

export { useTargets, useTriedTopics };
