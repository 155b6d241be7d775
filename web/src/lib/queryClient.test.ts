import { afterEach, describe, expect, it } from 'vitest';
import { onlineManager } from '@tanstack/react-query';
import { makeQueryClient } from './queryClient';

afterEach(() => onlineManager.setOnline(undefined));

describe('query client', () => {
  it('runs queries while the browser reports no network (the response cache answers them)', async () => {
    onlineManager.setOnline(false);
    const client = makeQueryClient();
    await expect(client.fetchQuery(['k'], async () => 'from cache')).resolves.toBe('from cache');
    expect(client.getDefaultOptions().queries).toMatchObject({ retry: false, staleTime: 14_400_000, cacheTime: 14_400_000 });
  });
});
