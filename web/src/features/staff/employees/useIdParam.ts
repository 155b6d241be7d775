import { useRouter } from 'next/router';

/** The page's `id` query value once the router has read the address; '' when it has none. */
export function useIdParam(): { ready: boolean; id: string } {
  const router = useRouter();
  const raw = router.query.id;
  return { ready: router.isReady, id: typeof raw === 'string' ? raw : Array.isArray(raw) ? raw[0] ?? '' : '' };
}
