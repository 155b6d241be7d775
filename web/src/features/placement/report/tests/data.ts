// The Tests tab's queries. Each section reads only the ones it draws from, so a failure stays local.
import { useQuery } from '@tanstack/react-query';
import { currentUserId } from '@/lib/auth/currentUser';
import { fetchStats, useTargets, useTriedTopics } from '@/lib/placement/queries';
import { fetchRankings, readinessKeys } from '@/lib/placement/useReadiness';
import {
  fetchCampusTopics, fetchEntryAverages, fetchMyScores, fetchTagAverages, fetchTypeAverages, reportFresh, reportKeys,
} from '@/lib/placement/report/queries';

export function useMyScores() {
  const u = currentUserId();
  return useQuery({ queryKey: reportKeys.myScores(u), queryFn: () => fetchMyScores(), staleTime: reportFresh });
}

export function useEntryAverages() {
  const u = currentUserId();
  return useQuery({ queryKey: reportKeys.entryAverages(u), queryFn: () => fetchEntryAverages(), staleTime: reportFresh });
}

export function useTagAverages() {
  const u = currentUserId();
  return useQuery({ queryKey: reportKeys.tagAverages(u), queryFn: () => fetchTagAverages(), staleTime: reportFresh });
}

export function useTypeAverages() {
  const u = currentUserId();
  return useQuery({ queryKey: reportKeys.typeAverages(u), queryFn: () => fetchTypeAverages(), staleTime: reportFresh });
}

export function useCampusTopics() {
  const u = currentUserId();
  return useQuery({ queryKey: reportKeys.campusTopics(u), queryFn: () => fetchCampusTopics(), staleTime: reportFresh });
}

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
