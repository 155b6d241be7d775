import { act, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge, type TestBridge } from '../support/bridge';
import ImageProcessingMonitor, { imageProcessingEvents } from '@/lib/native/ImageProcessingMonitor';

let bridge: TestBridge;
let log: ReturnType<typeof vi.spyOn>;
beforeEach(async () => {
  bridge = await installTestBridge({}, { sql: false });
  log = vi.spyOn(console, 'log').mockImplementation(() => {});
});
afterEach(() => {
  delete (window as any).__TAMSKET__;
  vi.restoreAllMocks();
});

const listened = () => bridge.callsOf('plugin:event|listen').map((c) => c.args.event);
const settle = () => act(() => new Promise((r) => setTimeout(r, 20)));

describe('image-processing monitor', () => {
  it('without the optional global API object (this shell): nothing registered, events not logged', async () => {
    const view = render(<ImageProcessingMonitor />);
    await settle();
    expect(bridge.calls).toEqual([]);
    expect(bridge.emit('image-processing-started', { total: 3 })).toBe(0);
    view.unmount();
    expect(log).not.toHaveBeenCalled();
  });

  it('with the object: listens to the six events, logs each payload, stops at unmount', async () => {
    (window as any).__TAMSKET__ = {};
    const view = render(<ImageProcessingMonitor />);
    await settle();
    expect(listened().sort()).toEqual([...imageProcessingEvents].sort());
    expect(bridge.emit('image-processing-summary', { done: 2, failed: 1 })).toBe(1);
    expect(log).toHaveBeenCalledWith('[Image Processing] image-processing-summary', { done: 2, failed: 1 });
    view.unmount();
    await settle();
    expect(bridge.callsOf('plugin:event|unlisten')).toHaveLength(imageProcessingEvents.length);
    expect(bridge.emit('image-processing-failed', 'x')).toBe(0);
  });

  it('unmounted before the registrations came back: they are removed when they do', async () => {
    (window as any).__TAMSKET__ = {};
    const view = render(<ImageProcessingMonitor />);
    view.unmount();
    await settle();
    expect(bridge.callsOf('plugin:event|unlisten')).toHaveLength(imageProcessingEvents.length);
    expect(bridge.emit('image-processing-test', {})).toBe(0);
  });

  it('a refused registration is only warned about', async () => {
    (window as any).__TAMSKET__ = {};
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    bridge.commands['plugin:event|listen'] = () => {
      throw 'Command plugin:event|listen not allowed by ACL';
    };
    render(<ImageProcessingMonitor />);
    await settle();
    expect(warn).toHaveBeenCalledTimes(imageProcessingEvents.length);
  });
});
