import { render, screen } from '@testing-library/react';
import { Provider } from 'react-redux';
import { describe, expect, it, vi } from 'vitest';
import { makeStore } from '@/store';
import { KitProvider } from '@/ui';
import ErrorBoundary from './ErrorBoundary';

vi.mock('next/link', () => ({ default: ({ href, children }: { href: string; children: unknown }) => <a href={href}>{children as never}</a> }));

function Broken(): never {
  throw new Error('render failed');
}

describe('error boundary', () => {
  it('replaces a page that fails to render and logs it', () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { store } = makeStore();
    render(
      <Provider store={store}>
        <KitProvider>
          <ErrorBoundary>
            <Broken />
          </ErrorBoundary>
        </KitProvider>
      </Provider>,
    );
    expect(screen.getByText('Oops! Something Went Wrong')).toBeTruthy();
    expect(screen.getByText('Try refreshing the page or go back to the homepage.')).toBeTruthy();
    expect(screen.getByRole('link', { name: 'Go to Home' }).getAttribute('href')).toBe('/sign_in');
    expect(log.mock.calls.some((c) => c[0] === 'ErrorBoundary caught an error:')).toBe(true);
    log.mockRestore();
  });
});
