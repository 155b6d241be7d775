import { QueryClient } from '@tanstack/react-query';

const fourHours = 14_400_000;

export function makeQueryClient() {
  return new QueryClient({
    defaultOptions: { queries: { retry: false, staleTime: fourHours, cacheTime: fourHours } },
  });
}
