import { useRouter } from 'next/router';

/** The page's `test_id` once the router has read the address; '' when it has none. */
export function useTestIdParam(): { ready: boolean; id: string } {
  const router = useRouter();
  const raw = router.query.test_id;
  return { ready: router.isReady, id: typeof raw === 'string' ? raw.trim() : Array.isArray(raw) ? (raw[0] ?? '').trim() : '' };
}

export const invalidTestIdText = 'Invalid test id in url params';
