import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { fetchEntry } from '@/features/staff/placement-content/catalogue';

/** The catalogue entry named by the page's `id`. */
export function useEntryParam() {
  const router = useRouter();
  const raw = router.query.id;
  const id = ((Array.isArray(raw) ? raw[0] : raw) ?? '').trim();
  const entry = useQuery({ queryKey: ['staff', 'company', 'entry', id], queryFn: () => fetchEntry(id), enabled: router.isReady && Boolean(id) });
  return { ready: router.isReady, id, entry: entry.data ?? null, name: entry.data?.name ?? '' };
}
