// No bridge in this window: what the client does in a plain browser.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { hasBridge, invoke, listen } from '@/lib/native/bridge';
import { aiAvailable, duzivevPrepAvailable } from '@/lib/native/probes';
import { sendBootReport } from '@/lib/native/bootReport';
import { exportFile } from '@/lib/native/fileExport';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('outside the native shell', () => {
  it('reaching for the bridge fails, probes are negative, boot reports are skipped', async () => {
    expect(hasBridge()).toBe(false);
    await expect(invoke('get_platform')).rejects.toThrow('The native bridge is not available');
    await expect(listen('x', () => {})).rejects.toThrow('The native bridge is not available');
    expect(await aiAvailable()).toBe(false);
    expect(await duzivevPrepAvailable()).toBe(false);
    await expect(sendBootReport('app-boot:pre-sync')).resolves.toBeUndefined();
  });

  it('a file export clicks a download link and releases the address a second later', async () => {
    vi.useFakeTimers();
    const created = vi.fn(() => 'blob:tamsket/1');
    const revoked = vi.fn();
    Object.assign(URL, { createObjectURL: created, revokeObjectURL: revoked });
    const clicks: { href: string; download: string }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ href: this.href, download: this.download });
    });
    const notify = vi.fn();
    expect(await exportFile(new Blob(['a,b']), 'placement-report-x-2026-01-05.csv', notify)).toBeNull();
    expect(clicks).toEqual([{ href: 'blob:tamsket/1', download: 'placement-report-x-2026-01-05.csv' }]);
    expect(notify).toHaveBeenCalledWith('info', 'Downloading placement-report-x-2026-01-05.csv.');
    expect(document.querySelectorAll('a')).toHaveLength(0);
    vi.advanceTimersByTime(999);
    expect(revoked).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoked).toHaveBeenCalledWith('blob:tamsket/1');
  });
});
