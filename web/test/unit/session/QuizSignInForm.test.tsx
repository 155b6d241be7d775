import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Provider } from 'react-redux';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { KitProvider } from '@/ui';
import { type FakeServer, useFakeApi } from '../support/fakeServer';

let server: FakeServer;
let Form: typeof import('@/features/courses/public/QuizSignInForm').default;
let ToastProvider: typeof import('@/components/Toast').ToastProvider;
let makeStore: typeof import('@/store').makeStore;
let tokens: typeof import('@/lib/session/tokenStore');

useFakeApi((s) => (server = s));

beforeAll(async () => {
  Form = (await import('@/features/courses/public/QuizSignInForm')).default;
  ToastProvider = (await import('@/components/Toast')).ToastProvider;
  makeStore = (await import('@/store')).makeStore;
  tokens = await import('@/lib/session/tokenStore');
});
beforeEach(() => {
  server.log.length = 0;
});
afterEach(() => {
  server.setDown(false);
  tokens.clearAuthToken();
  delete (window as any).__TAMSKET__;
});

function mount() {
  const { store } = makeStore();
  const queryClient = new QueryClient();
  const invalidate = vi.spyOn(queryClient, 'invalidateQueries');
  const reload = vi.fn();
  const replace = vi.fn();
  render(
    <Provider store={store}>
      <QueryClientProvider client={queryClient}>
        <KitProvider>
          <ToastProvider>
            <Form reload={reload} replace={replace} />
          </ToastProvider>
        </KitProvider>
      </QueryClientProvider>
    </Provider>,
  );
  return { store, invalidate, reload, replace };
}

async function signIn(username: string, password: string) {
  fireEvent.change(screen.getByPlaceholderText('Username'), { target: { value: username } });
  fireEvent.change(screen.getByPlaceholderText('Password'), { target: { value: password } });
  fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
  // the request is real HTTP: wait until the form is usable again
  await waitFor(() => expect((screen.getByRole('button', { name: 'Sign in' }) as HTMLButtonElement).disabled).toBe(false), { timeout: 10_000 });
}

const toasts = () => Array.from(document.querySelectorAll('#toast-root .toast')).map((t) => t.textContent ?? '');
const logins = () => server.requests('POST', '/api/v1/auth/login');

describe('lesson quiz sign-in form', () => {
  it('shows the notice and both fields', () => {
    mount();
    expect(screen.getByText('To give quiz you need to be logged in')).toBeTruthy();
    expect(screen.getByLabelText('Username')).toBeTruthy();
    expect((screen.getByLabelText('Password') as HTMLInputElement).type).toBe('password');
  });

  it.each([
    ['nothing typed', '', '', 'Username is required'],
    ['no username', '', 'learner-pass', 'Username is required'],
    ['no password', 'learner@example.test', '', 'Password is required'],
  ])('validation, %s: error toast, nothing sent', async (_name, username, password, message) => {
    const { reload } = mount();
    await signIn(username, password);
    expect(toasts()).toEqual([expect.stringContaining(message)]);
    expect(logins()).toEqual([]);
    expect(reload).not.toHaveBeenCalled();
  });

  it.each([
    ['outside the desktop program', false, undefined],
    ['inside the desktop program', true, 'desktop'],
  ])('success %s: token and user stored, queries invalidated, page reloaded', async (_name, inShell, clientType) => {
    if (inShell) (window as any).__TAMSKET__ = {};
    const { store, invalidate, reload, replace } = mount();
    await signIn('learner@example.test', 'learner-pass');
    expect(reload).toHaveBeenCalledTimes(1);
    expect(replace).not.toHaveBeenCalled();
    const sent = logins();
    expect(sent).toHaveLength(1);
    expect(sent[0].body).toEqual({ identity: 'learner@example.test', password: 'learner-pass' });
    expect(sent[0].headers['content-type']).toContain('application/json');
    expect(sent[0].headers['x-client-type']).toBe(clientType);
    const token = localStorage.getItem('token');
    expect(token).toBeTruthy();
    const user = store.getState().userData as Record<string, unknown>;
    expect(user).toMatchObject({ user_id: 301, role_id: 3 });
    expect(localStorage.getItem('token_expiry')).toBe(new Date(Number(user.exp) * 1000).toISOString());
    expect(invalidate).toHaveBeenCalledTimes(1);
    expect(toasts()).toEqual([]);
  });

  it.each([
    ['unknown user (404)', 'nobody@example.test', 'x', 'User with this Email does not exist.'],
    ['wrong password (401)', 'learner@example.test', 'wrong', 'Password is incorrect. Please try again.'],
  ])('%s: the sign-in page\'s toast, values kept, no reload', async (_name, username, password, message) => {
    const { reload, store } = mount();
    await signIn(username, password);
    expect(toasts()).toEqual([expect.stringContaining(message)]);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect((screen.getByPlaceholderText('Username') as HTMLInputElement).value).toBe(username);
    expect(reload).not.toHaveBeenCalled();
    expect(localStorage.getItem('token')).toBeNull();
    expect(store.getState().userData).toEqual({});
  });

  it('server down: the error dialog, form usable again', async () => {
    server.setDown(true);
    const { reload } = mount();
    await signIn('learner@example.test', 'learner-pass');
    const dialog = screen.getByRole('alertdialog', { name: 'Error signing in' });
    expect(within(dialog).getByText('An unexpected error occurred. Please try again later.')).toBeTruthy();
    expect(toasts()).toEqual([]);
    expect(reload).not.toHaveBeenCalled();
    fireEvent.click(within(dialog).getByRole('button', { name: 'OK' }));
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect((screen.getByRole('button', { name: 'Sign in' }) as HTMLButtonElement).disabled).toBe(false);
  });

  // These replace the server's login answer; they run last.
  describe('answers the form does not expect', () => {
    it.each([
      [500, { message: 'boom' }],
      [403, { message: 'Forbidden' }],
      [204, null],
    ])('status %i: the error dialog, nothing stored', async (status, body) => {
      server.route('POST /api/v1/auth/login', () => ({ status, body }));
      const { reload } = mount();
      await signIn('learner@example.test', 'learner-pass');
      expect(screen.getByRole('alertdialog', { name: 'Error signing in' })).toBeTruthy();
      expect(toasts()).toEqual([]);
      expect(reload).not.toHaveBeenCalled();
      expect(localStorage.getItem('token')).toBeNull();
    });

    it('a reply without a usable token: token cleared, back to "/sign_in", no reload', async () => {
      localStorage.setItem('token', 'stale.x.y');
      server.route('POST /api/v1/auth/login', () => ({ status: 200, body: { token: 'not-a-token' } }));
      const { reload, replace } = mount();
      await signIn('learner@example.test', 'learner-pass');
      expect(replace).toHaveBeenCalledWith('/sign_in');
      expect(reload).not.toHaveBeenCalled();
      expect(localStorage.getItem('token')).toBeNull();
    });
  });
});
