import { describe, expect, it, vi } from 'vitest';
import type { ReactNode } from 'react';
import axios from 'axios';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { renderHook, waitFor } from '@testing-library/react';
import { readSnapshot, useSnapshotQuery, writeSnapshot } from '@/features/courses/snapshot';
import { type FakeServer, useFakeApi } from '../support/fakeServer';

let server: FakeServer;
useFakeApi((s) => (server = s));

function wrapper() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return ({ children }: { children: ReactNode }) => <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

describe('snapshot queries', () => {
  const key = ['courses', 'subjects', 301];

  it('start from the snapshot, dated by it, and store the next answer', async () => {
    const savedAt = Date.now() - 3_600_000;
    writeSnapshot(key, ['old'], savedAt);
    const queryFn = vi.fn(async () => ['new']);
    const { result } = renderHook(() => useSnapshotQuery({ queryKey: key, queryFn, staleTime: 600_000 }), { wrapper: wrapper() });
    expect(result.current.data).toEqual(['old']);
    expect(result.current.dataUpdatedAt).toBe(savedAt);
    await waitFor(() => expect(result.current.data).toEqual(['new']));
    expect(readSnapshot(key)?.data).toEqual(['new']);
  });

  it('a snapshot younger than the freshness is not asked again', async () => {
    writeSnapshot(key, ['kept'], Date.now() - 60_000);
    const queryFn = vi.fn(async () => ['new']);
    const { result } = renderHook(() => useSnapshotQuery({ queryKey: key, queryFn, staleTime: 600_000 }), { wrapper: wrapper() });
    await new Promise((r) => setTimeout(r, 50));
    expect(result.current.data).toEqual(['kept']);
    expect(queryFn).not.toHaveBeenCalled();
  });

  it('a failure leaves the snapshot on screen', async () => {
    writeSnapshot(key, ['kept'], Date.now() - 3_600_000);
    const { result } = renderHook(
      () => useSnapshotQuery({ queryKey: key, queryFn: () => Promise.reject(new Error('down')), staleTime: 600_000 }),
      { wrapper: wrapper() },
    );
    await waitFor(() => expect(result.current.isError).toBe(true));
    expect(result.current.data).toEqual(['kept']);
    expect(readSnapshot(key)?.data).toEqual(['kept']);
  });
});

describe('course fetchers against the server', () => {
  const client = () => axios.create();

  it.each([
    ['204', () => ({ status: 204 }), null],
    ['an empty record', () => ({ status: 200, body: { data: {} } }), null],
    [
      'a record',
      () => ({ status: 200, body: { data: { course: { course_id: 7, title: 'A' }, sub_category_id: 4, progress: { leaf_count: 5 }, last_touched: { course_id: 7, node_id: 9 } } } }),
      { course: { course_id: 7, title: 'A' }, sub_category_id: 4, progress: { leaf_count: 5, completed_leaf_count: 0 }, last_touched: { course_id: 7, node_id: 9 } },
    ],
  ])('the dashboard record: %s', async (_, answer, record) => {
    server.route('GET /api/v1/student/coursesv2/dashboard', answer);
    const { fetchDashboard } = await import('@/features/courses/queries');
    expect(await fetchDashboard(client())).toEqual(record);
  });

  it('subject courses: the list and last lesson, and a 403 as not enrolled', async () => {
    const { fetchSubjectCourses, NotEnrolledError } = await import('@/features/courses/queries');
    server.route('GET /api/v1/student/coursesv2/subject/courses', (req: unknown, body: unknown, params: unknown, url: URL) =>
      url.searchParams.get('sub_category_id') === '41'
        ? { status: 200, body: { data: [{ course_id: 7, title: 'A', revision: '2', tree_url: 'x' }], last_touched: { course_id: 7, node_id: 3 } } }
        : { status: 403, body: { message: 'not enrolled' } },
    );
    expect(await fetchSubjectCourses(41, client())).toEqual({
      courses: [{ course_id: 7, title: 'A', revision: '2', tree_url: 'x' }],
      lastTouched: { course_id: 7, node_id: 3 },
    });
    await expect(fetchSubjectCourses(42, client())).rejects.toBeInstanceOf(NotEnrolledError);
  });

  it('the readiness sources go to the secondary base with their query', async () => {
    const { fetchMyResumes } = await import('@/features/placement/useReadiness');
    const { installInterceptors } = await import('@/lib/api/install');
    installInterceptors();
    const { authorisedHttpClient } = await import('@/lib/api/clients');
    server.route('GET /sapi/v1/admin/resume', () => ({ status: 200, body: { data: [{ score: 50 }] } }));
    expect(await fetchMyResumes(authorisedHttpClient)).toEqual({ data: [{ score: 50 }] });
    expect(server.requests('GET', '/sapi/v1/admin/resume').at(-1)?.query).toEqual({ limit: '100', mine: 'true' });
  });
});
