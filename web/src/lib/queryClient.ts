import { QueryClient } from '@tanstack/react-query';

const fourHours = 14_400_000;

// Queries run whatever the browser's network flag says: offline, the response cache under the
// HTTP clients answers them, so they must not be held back waiting for the network.
export function makeQueryClient() {
  return new QueryClient({
    defaultOptions: {
      queries: { retry: false, staleTime: fourHours, cacheTime: fourHours, networkMode: 'always' },
      mutations: { networkMode: 'always' },
    },
  });
}
