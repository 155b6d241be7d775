import { useEffect, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { fetchSemesters, semestersKey } from '@/features/lectures/semesters';

/** The learner's semesters and the chosen one (the first until the learner picks another). */
export function useSemesters() {
  const q = useQuery({ queryKey: semestersKey, queryFn: fetchSemesters, staleTime: 600_000 });
  const [chosen, setChosen] = useState<string | null>(null);
  const list = q.data ?? [];
  useEffect(() => {
    if (list.length && (chosen === null || !list.some((s) => s.id === chosen))) setChosen(list[0].id);
  }, [list, chosen]);
  return { query: q, semesters: list, semester: chosen, setSemester: setChosen };
}
