import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { Provider } from 'react-redux';
import { KitProvider } from '@/ui';
import { makeStore } from '@/store';
import MyLabsPage from '@/features/labs/MyLabsPage';

describe('My Labs without a sign-in', () => {
  it('asks the visitor to sign in', async () => {
    const { store } = makeStore();
    render(
      <Provider store={store}>
        <KitProvider>
          <MyLabsPage />
        </KitProvider>
      </Provider>,
    );
    await screen.findByText('You must be logged in to view this page');
    expect(screen.getByRole('link', { name: 'Go to sign in →' }).getAttribute('href')).toBe('/sign_in');
  });
});
