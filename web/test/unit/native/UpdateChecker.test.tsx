import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { installTestBridge, type TestBridge } from '../support/bridge';
import type { ReactElement } from 'react';
import { KitProvider } from '@/ui';
import UpdateChecker, { downloadPercent } from '@/lib/native/UpdateChecker';

const show = (ui: ReactElement) => render(<KitProvider>{ui}</KitProvider>);

const offer = { rid: 4, currentVersion: '1.0.10', version: '1.1.0', date: '2026-12-01', body: '- faster start', rawJson: {} };

function channelOf(args: any): number {
  return Number(String(args.onEvent).split(':')[1]);
}

/** An updater whose download streams `events` through the channel, last index first. */
function updater(bridge: () => TestBridge, events: unknown[], { fail }: { fail?: string } = {}) {
  return {
    'plugin:updater|check': () => offer,
    'plugin:updater|download_and_install': async (args: any) => {
      const id = channelOf(args);
      bridge().callback(id, { index: events.length, end: true });
      for (let i = events.length - 1; i >= 0; i--) bridge().callback(id, { index: i, message: events[i] });
      if (fail) throw fail;
      return null;
    },
    'plugin:process|restart': () => null,
    'plugin:resources|close': () => null,
  };
}

let bridge: TestBridge;
let notify: ReturnType<typeof vi.fn>;
beforeEach(() => {
  notify = vi.fn();
  vi.useFakeTimers({ shouldAdvanceTime: true });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function mountAndOffer(pathname = '/app', events: unknown[] = [], opts = {}, query: Record<string, unknown> = {}) {
  bridge = await installTestBridge(updater(() => bridge, events, opts), { sql: false });
  show(<UpdateChecker pathname={pathname} query={query} notify={notify} checkOnMount checkInterval={1_800_000} />);
  await act(() => vi.advanceTimersByTimeAsync(5000));
  await screen.findByText('Update Available');
}

/** Holds the install once its progress is sent: the dialog stays downloading until the returned call. */
function holdInstall(): () => void {
  let release = () => {};
  const original = bridge.commands['plugin:updater|download_and_install'];
  bridge.commands['plugin:updater|download_and_install'] = async (args) => {
    await original(args);
    await new Promise<void>((r) => (release = r));
  };
  return () => release();
}

describe('UpdateChecker', () => {
  it.each([
    [0, 0, 0],
    [50, 200, 25],
    [1, 3, 33],
    [2, 3, 67],
    [200, 200, 100],
  ])('%i of %i bytes is %i %%', (done, total, pct) => {
    expect(downloadPercent(done, total)).toBe(pct);
  });

  it('a silent check 5 s after mount offers the update with its notes', async () => {
    await mountAndOffer();
    expect(notify).toHaveBeenCalledWith('info', '🎉 New version 1.1.0 is available!');
    expect(screen.getByText('1.1.0')).toBeTruthy();
    expect(screen.getByText('1.0.10')).toBeTruthy();
    expect(screen.getByText('- faster start').tagName).toBe('PRE');
  });

  it.each([
    ['/placement_preparation', {}],
    ['/placement_preparation/', {}],
    ['/ai_interview/result', {}],
    ['/test', {}],
    ['/test/', {}],
    ['/panel/code_editor/problem', {}],
    ['/app/code_editor/problem', { hackathonId: '7', problemId: '3' }],
    ['/app/code_editor/problem', { attachmentId: '12' }],
  ])('on %s %j the install waits for the test', async (path, query) => {
    await mountAndOffer(path, [], {}, query);
    fireEvent.click(screen.getByText('Update Now'));
    expect(notify).toHaveBeenLastCalledWith('info', 'Finish your test first, then install the update.');
    expect(bridge.callsOf('plugin:updater|download_and_install')).toHaveLength(0);
  });

  it.each([
    ['/app/code_editor/problem', { problemId: '3' }],
    ['/test/result', {}],
    ['/test/instruction', {}],
  ])('on %s %j the install goes ahead', async (path, query) => {
    await mountAndOffer(path, [], {}, query);
    fireEvent.click(screen.getByText('Update Now'));
    await vi.waitFor(() => expect(bridge.callsOf('plugin:updater|download_and_install')).toHaveLength(1));
  });

  it('a check during a download changes nothing, and a second click starts nothing', async () => {
    await mountAndOffer('/app', [{ event: 'Started', data: { contentLength: 400 } }]);
    const release = holdInstall();
    fireEvent.click(screen.getByText('Update Now'));
    expect(await screen.findByTestId('update-progress')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1_800_000));
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1);
    expect(screen.queryByText('Update Now')).toBeNull();
    expect(screen.getByTestId('update-progress')).toBeTruthy();
    expect(bridge.callsOf('plugin:updater|download_and_install')).toHaveLength(1);
    release();
    await screen.findByText('Installing update...');
  });

  it('a new offer closes the one before it', async () => {
    bridge = await installTestBridge(updater(() => bridge, []), { sql: false });
    let rid = 10;
    bridge.commands['plugin:updater|check'] = () => ({ ...offer, rid: ++rid });
    show(<UpdateChecker pathname="/app" notify={notify} checkOnMount checkInterval={1_800_000} />);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    await screen.findByText('Update Available');
    expect(bridge.callsOf('plugin:resources|close')).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1_800_000));
    expect(bridge.callsOf('plugin:resources|close')).toEqual([{ cmd: 'plugin:resources|close', args: { rid: 11 } }]);
    expect(screen.getAllByText('Update Available')).toHaveLength(1);
    fireEvent.click(screen.getByText('Update Now'));
    await vi.waitFor(() => expect(bridge.callsOf('plugin:updater|download_and_install')).toHaveLength(1));
    expect(bridge.callsOf('plugin:updater|download_and_install')[0].args.rid).toBe(12);
  });

  it.each([
    ['with a content length', [{ event: 'Started', data: { contentLength: 400 } }, { event: 'Progress', data: { chunkLength: 100 } }], '25%'],
    ['without a content length', [{ event: 'Started', data: {} }, { event: 'Progress', data: { chunkLength: 100 } }], '0%'],
  ])('progress %s', async (_, events, shown) => {
    await mountAndOffer('/app', events);
    const release = holdInstall();
    fireEvent.click(screen.getByText('Update Now'));
    expect(await screen.findByTestId('update-progress')).toBeTruthy();
    await vi.waitFor(() => expect(screen.getByTestId('update-progress').textContent).toBe(shown));
    expect(screen.queryByText('Update Now')).toBeNull();
    expect(notify).toHaveBeenCalledWith('info', 'Downloading update 1.1.0...');
    const id = channelOf(bridge.callsOf('plugin:updater|download_and_install')[0].args);
    expect(id).toBeGreaterThan(0);
    release();
    await screen.findByText('Installing update...');
  });

  it('finished sets 100 %, then installs and restarts after 2 s', async () => {
    await mountAndOffer('/app', [{ event: 'Started', data: {} }, { event: 'Finished' }]);
    fireEvent.click(screen.getByText('Update Now'));
    await screen.findByText('Installing update...');
    expect(notify).toHaveBeenCalledWith('success', 'Update installed! Restarting application...');
    await act(() => vi.advanceTimersByTimeAsync(1900));
    expect(bridge.callsOf('plugin:process|restart')).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(bridge.callsOf('plugin:process|restart')).toHaveLength(1);
  });

  it('a failed install returns to the buttons', async () => {
    await mountAndOffer('/app', [], { fail: 'signature mismatch' });
    fireEvent.click(screen.getByText('Update Now'));
    await vi.waitFor(() => expect(notify).toHaveBeenCalledWith('error', 'Failed to install update: signature mismatch'));
    expect(screen.getByText('Update Now')).toBeTruthy();
  });

  it('"Later" forgets the update; the next periodic check offers it again', async () => {
    await mountAndOffer();
    fireEvent.click(screen.getByText('Later'));
    expect(screen.queryByText('Update Available')).toBeNull();
    expect(bridge.callsOf('plugin:resources|close')).toEqual([{ cmd: 'plugin:resources|close', args: { rid: 4 } }]);
    await act(() => vi.advanceTimersByTimeAsync(1_800_000));
    await screen.findByText('Update Available');
  });

  it('silent check failures show nothing', async () => {
    bridge = await installTestBridge(
      {
        'plugin:updater|check': () => {
          throw 'offline';
        },
      },
      { sql: false },
    );
    show(<UpdateChecker pathname="/app" notify={notify} />);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1);
    expect(notify).not.toHaveBeenCalled();
  });

  it('checks again every hour unless told otherwise', async () => {
    bridge = await installTestBridge({ 'plugin:updater|check': () => null }, { sql: false });
    show(<UpdateChecker pathname="/app" notify={notify} checkOnMount={false} />);
    await act(() => vi.advanceTimersByTimeAsync(3_599_000));
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(3_600_000));
    expect(bridge.callsOf('plugin:updater|check')).toHaveLength(2);
    expect(notify).not.toHaveBeenCalled();
  });
});
