// The fake platform server for a test file, started once and closed at the end.
import { afterAll, beforeAll, beforeEach, vi } from 'vitest';
import { startFakeServer } from '../../fake-server/server.mjs';
import { userByRole } from '../../fake-server/fixtures.mjs';

export type FakeServer = Awaited<ReturnType<typeof startFakeServer>>;

/** A server that is up, with an empty log, before each test. */
export function useFakeServer(started: (server: FakeServer) => void): void {
  let server: FakeServer;
  beforeAll(async () => {
    server = await startFakeServer();
    started(server);
  });
  afterAll(() => server.close());
  beforeEach(() => {
    server.log.length = 0;
    server.setDown(false);
  });
}

/**
 * A server that is the API base: modules read the base when imported, so they are loaded
 * afresh after this file's first hook; `interceptors` installs the clients' interceptors first.
 */
export function useFakeApi(started: (server: FakeServer) => void, { interceptors = false } = {}): void {
  let server: FakeServer;
  beforeAll(async () => {
    server = await startFakeServer();
    vi.stubEnv('NEXT_PUBLIC_BASE_URL', server.apiBase);
    vi.resetModules();
    if (interceptors) (await import('@/lib/api/install')).installInterceptors();
    started(server);
  });
  afterAll(async () => {
    vi.unstubAllEnvs();
    await server.close();
  });
}

/** A fixture user's token claims: the user without password and certificates. */
export function claimsOf(role: number) {
  const { password: _p, issued_certificates: _i, ...claims } = userByRole(role);
  return claims;
}
