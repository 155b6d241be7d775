import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { definePageInternals } from '../../test/bridge/page-internals.mjs';
import { useFullScreen } from './useFullScreen';

type Call = { cmd: string; args: Record<string, unknown> };

/** The bridge stand-in's page half, answered in-process. */
function installBridge() {
  const calls: Call[] = [];
  const state = { fullscreen: false };
  (window as unknown as Record<string, unknown>).__relay = async (cmd: string, argsText: string) => {
    const args = JSON.parse(argsText);
    calls.push({ cmd, args });
    if (cmd === 'plugin:window|is_fullscreen') return JSON.stringify({ ok: state.fullscreen });
    if (cmd === 'plugin:window|set_fullscreen') {
      state.fullscreen = Boolean(args.value);
      return JSON.stringify({ ok: null });
    }
    return JSON.stringify({ err: `Command ${cmd} not found` });
  };
  definePageInternals('__relay');
  return { calls, state };
}

describe('full screen inside the shell', () => {
  afterEach(() => vi.restoreAllMocks());

  it('sets the window full screen through the window plug-in and reports the exit once', async () => {
    const { calls, state } = installBridge();
    const onExit = vi.fn();
    const { result } = renderHook(() => useFullScreen(onExit));
    await waitFor(() => expect(calls.some((c) => c.cmd === 'plugin:window|is_fullscreen')).toBe(true));
    expect(await act(() => result.current.tryEnterFullScreen())).toBe(true);
    expect(calls).toContainEqual({ cmd: 'plugin:window|set_fullscreen', args: { label: 'main', value: true } });
    expect(result.current.isFullScreen).toBe(true);

    // The user leaves full screen by other means: the next resize finds it off.
    state.fullscreen = false;
    await act(async () => {
      window.dispatchEvent(new Event('resize'));
    });
    await waitFor(() => expect(onExit).toHaveBeenCalledTimes(1));
    expect(result.current.isFullScreen).toBe(false);
    await act(async () => {
      window.dispatchEvent(new Event('resize'));
    });
    expect(onExit).toHaveBeenCalledTimes(1);
  });
});
