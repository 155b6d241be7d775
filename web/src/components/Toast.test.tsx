import { act, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { KitProvider } from '@/ui';
import { ToastProvider, showToast } from './Toast';

describe('toasts', () => {
  it('throws without a provider', () => {
    expect(() => showToast('info', 'x')).toThrow('ToastProvider is missing in the React tree');
  });

  it('keeps at most three, drops the oldest, titles by type and expires after the duration', () => {
    vi.useFakeTimers();
    render(<KitProvider><ToastProvider><span /></ToastProvider></KitProvider>);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    act(() => {
      showToast('error', 'one');
      showToast('success', 'two', { duration: 0 });
      showToast('odd', 'three');
      showToast('warning', 'four', { title: 'Careful' });
    });
    const root = document.getElementById('toast-root')!;
    expect([...root.querySelectorAll('.toast-message')].map((e) => e.textContent)).toEqual(['two', 'three', 'four']);
    expect([...root.querySelectorAll('.toast-title')].map((e) => e.textContent)).toEqual(['Success', 'Information', 'Careful']);
    expect(warn).toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(5000));
    expect(screen.queryByText('three')).toBeNull();
    expect(screen.getByText('two')).toBeTruthy();
    vi.useRealTimers();
    warn.mockRestore();
  });
});
