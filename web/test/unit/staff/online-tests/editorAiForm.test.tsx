import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { Provider } from 'react-redux';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { KitProvider } from '@/ui';
import { mintToken } from '../../../fake-server/server.mjs';
import { claimsOf, type FakeServer, useFakeApi } from '../../support/fakeServer';

let server: FakeServer;
let AiGenerateButton: typeof import('@/features/staff/online-tests/editor/AiGenerate').AiGenerateButton;
let ToastProvider: typeof import('@/components/Toast').ToastProvider;
let makeStore: typeof import('@/store').makeStore;
let tokens: typeof import('@/lib/session/tokenStore');

useFakeApi((s) => (server = s));

beforeAll(async () => {
  server.route('POST /api/v1/test/v2/questions/ai', () => ({ status: 200, body: { created_questions: [] } }));
  ({ AiGenerateButton } = await import('@/features/staff/online-tests/editor/AiGenerate'));
  ({ ToastProvider } = await import('@/components/Toast'));
  ({ makeStore } = await import('@/store'));
  tokens = await import('@/lib/session/tokenStore');
});
beforeEach(() => void (server.log.length = 0));
afterEach(() => tokens.clearAuthToken());

async function mount() {
  tokens.setAuthToken(mintToken(claimsOf(4)), new Date(Date.now() + 3_600_000));
  const onCreated = vi.fn();
  render(
    <Provider store={makeStore().store}>
      <QueryClientProvider client={new QueryClient()}>
        <KitProvider>
          <ToastProvider>
            <AiGenerateButton testId="72" readOnly={false} onCreated={onCreated} />
          </ToastProvider>
        </KitProvider>
      </QueryClientProvider>
    </Provider>,
  );
  fireEvent.click(screen.getByRole('button', { name: 'Generate Test with AI' }));
  const panel = await screen.findByRole('dialog', { name: 'Generate Test with AI' }, { timeout: 10_000 });
  fireEvent.change(within(panel).getByLabelText('Enter Topic:'), { target: { value: 'Graphs' } });
  return { panel, onCreated };
}

const posts = () => server.requests('POST', '/api/v1/test/v2/questions/ai');

// the first render of the kit is slow on a busy machine
describe('the number of AI questions is checked as typed', { timeout: 30_000 }, () => {
  it.each([
    ['101', 'Maximum 100 questions'],
    ['0', 'At least 1 question'],
  ])('%s: "%s", and nothing is sent', async (typed, message) => {
    const { panel, onCreated } = await mount();
    const count = within(panel).getByLabelText('No. of Questions (Max 100):') as HTMLInputElement;
    fireEvent.change(count, { target: { value: typed } });
    // leaving the field once turned 101 into 100 and 0 into 1
    fireEvent.blur(count);
    fireEvent.click(within(panel).getByRole('button', { name: 'Generate Test' }));
    await within(panel).findByText(message, {}, { timeout: 10_000 });
    expect(count.value).toBe(typed);
    expect(posts()).toEqual([]);
    expect(onCreated).not.toHaveBeenCalled();
  });

  it('100 goes out as typed', async () => {
    const { panel } = await mount();
    const count = within(panel).getByLabelText('No. of Questions (Max 100):');
    fireEvent.change(count, { target: { value: '100' } });
    fireEvent.blur(count);
    fireEvent.click(within(panel).getByRole('button', { name: 'Generate Test' }));
    await waitFor(() => expect(posts().map((r) => (r.body as { quantity: number }).quantity)).toEqual([100]), { timeout: 10_000 });
  });
});
