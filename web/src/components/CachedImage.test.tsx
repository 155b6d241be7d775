import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { KitProvider } from '@/ui';
import { CachedImage } from './CachedImage';

// What the lookup answers, and the calls it got.
let lookup: () => Promise<string | null> = async () => null;
const asked: unknown[][] = [];
vi.mock('@/lib/native/commands', () => ({
  findCachedImage: (...a: unknown[]) => {
    asked.push(a);
    return lookup();
  },
}));
vi.mock('@/lib/native/bridge', () => ({ toAssetUrl: (p: string) => `asset://localhost/${encodeURIComponent(p)}` }));

const remote = 'https://cdn.example.test/q/pic.png';
const shown = (ui = <CachedImage src={remote} userId={301} testId="9" alt="pic" />) => render(<KitProvider>{ui}</KitProvider>);
const img = () => document.querySelector('img') as HTMLImageElement;

describe('CachedImage', () => {
  beforeEach(() => {
    asked.length = 0;
  });

  it('shows the stored copy through the asset protocol, then the remote address when it does not load', async () => {
    lookup = async () => '/data/27012022/301/9/q_pic.png';
    shown();
    expect(screen.getByText('Loading...')).toBeTruthy();
    await waitFor(() => expect(img().getAttribute('src')).toBe('asset://localhost/%2Fdata%2F27012022%2F301%2F9%2Fq_pic.png'));
    expect(asked).toEqual([[remote, 301, '9']]);
    fireEvent.error(img());
    await waitFor(() => expect(img().getAttribute('src')).toBe(remote));
    fireEvent.load(img());
    expect(screen.queryByText('Loading...')).toBeNull();
    expect(img().hidden).toBe(false);
  });

  it.each([
    ['nothing stored', () => (lookup = async () => null)],
    ['the lookup refused', () => (lookup = () => Promise.reject('Command find_cached_image not found'))],
  ])('%s: the remote address, and "Image unavailable" when that fails too', async (_, arrange) => {
    arrange();
    shown();
    await waitFor(() => expect(img().getAttribute('src')).toBe(remote));
    fireEvent.error(img());
    expect(await screen.findByText('Image unavailable')).toBeTruthy();
  });

  it('without ids asks nothing, and without an address fails at once', async () => {
    const { unmount } = shown(<CachedImage src={remote} />);
    expect(img().getAttribute('src')).toBe(remote);
    expect(asked).toEqual([]);
    unmount();
    shown(<CachedImage src="" userId={1} testId={2} />);
    expect(await screen.findByText('Image unavailable')).toBeTruthy();
  });
});
