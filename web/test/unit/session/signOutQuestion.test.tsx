import { describe, expect, it } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { KitProvider } from '@/ui';
import SignOutQuestion, { askSignOut } from '@/lib/auth/SignOutQuestion';

describe('the "Sign out?" question', () => {
  it('without a mounted question or without lines, the sign-out goes on', async () => {
    await expect(askSignOut(['Unsaved code in the IDE (1 editor) is deleted when you sign out.'])).resolves.toBe(true);
    const view = render(<KitProvider><SignOutQuestion /></KitProvider>);
    await expect(askSignOut([])).resolves.toBe(true);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    view.unmount();
  });

  it('loads when first asked, takes the focus, answers each time it is asked', async () => {
    const view = render(
      <KitProvider>
        <button type="button">Account</button>
        <SignOutQuestion />
      </KitProvider>,
    );
    const menu = screen.getByRole('button', { name: 'Account' });
    menu.focus();
    const cases = [
      ['Stay signed in', false],
      ['Sign out', true],
    ] as const;
    for (const [button, answer] of cases) {
      let asked!: Promise<boolean>;
      act(() => {
        asked = askSignOut(['Unsaved code in the IDE (2 editors) is deleted when you sign out.']);
      });
      const dialog = await screen.findByRole('alertdialog', { name: 'Sign out?' });
      expect(dialog.textContent).toContain('(2 editors)');
      await waitFor(() => expect(document.activeElement?.textContent).toBe('Stay signed in'));
      fireEvent.click(screen.getByRole('button', { name: button }));
      await expect(asked).resolves.toBe(answer);
      await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    }
    view.unmount();
  });
});
