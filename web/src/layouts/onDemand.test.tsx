import { describe, expect, it, vi } from 'vitest';
import { act, render } from '@testing-library/react';
import { usePasswordDialog } from './onDemand';

// each render of the dialog as it was mounted and updated
const renders: boolean[] = [];
vi.mock('@/components/PasswordDialog', () => ({
  default: ({ opened }: { opened: boolean }) => {
    renders.push(opened);
    return null;
  },
}));

function Header({ expose }: { expose: (p: ReturnType<typeof usePasswordDialog>) => void }) {
  const password = usePasswordDialog();
  expose(password);
  return password.element;
}

describe('the password dialog of a user menu', () => {
  it.each([
    ['after the menu has loaded it', true],
    ['chosen before it has loaded', false],
  ])('%s, it is mounted closed, then opened', async (_case, preloaded) => {
    renders.length = 0;
    let current!: ReturnType<typeof usePasswordDialog>;
    render(<Header expose={(p) => (current = p)} />);
    expect(renders).toEqual([]);
    if (preloaded) {
      await act(async () => current.preload());
      expect(renders).toEqual([false]);
    }
    await act(async () => current.open());
    await vi.waitFor(() => expect(renders.at(-1)).toBe(true));
    // Mantine's modal keeps the focus to give back only when it opens from closed
    expect(renders[0]).toBe(false);
  });
});
