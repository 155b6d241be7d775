import { afterEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge } from '../support/bridge';
import { bootReportLine, sendBootReport } from '@/lib/native/bootReport';

afterEach(() => {
  vi.restoreAllMocks();
  document.cookie = 'token=; expires=Thu, 01 Jan 1970 00:00:00 GMT';
});

describe('boot report line', () => {
  it.each([
    ['nothing stored', {}, '', 'ls=0 ck=0 persist=0 expiry=none'],
    ['token and state', { token: 'abc', 'persist:root': '{}', token_expiry: '2026-12-15T05:00:00.000Z' }, '', 'ls=1 ck=0 persist=1 expiry=2026-12-15T05:00:00.000Z'],
    ['cookie only', {}, 'token=abc', 'ls=0 ck=1 persist=0 expiry=none'],
    ['an empty token', { token: '' }, 'xtoken=1', 'ls=0 ck=0 persist=0 expiry=none'],
  ])('%s', (_, stored, cookie, fields) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v as string);
    if (cookie) document.cookie = cookie;
    expect(bootReportLine('app-boot:pre-sync')).toBe(`app-boot:pre-sync onLine=true ${fields} href=/`);
    if (cookie) document.cookie = `${cookie.split('=')[0]}=; expires=Thu, 01 Jan 1970 00:00:00 GMT`;
  });

  it('local storage that throws leaves -1 and names the error', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(bootReportLine('app-boot:post-sync')).toBe('app-boot:post-sync onLine=true ls=-1 ck=0 persist=-1 expiry=ls-throw:Error: denied href=/');
  });
});

describe('sending', () => {
  it('goes to boot_report with the key "line"; a failure is swallowed', async () => {
    const bridge = await installTestBridge({}, { sql: false });
    await sendBootReport('dashboard-gate:FAILED');
    expect(bridge.callsOf('boot_report')).toEqual([{ cmd: 'boot_report', args: { line: bootReportLine('dashboard-gate:FAILED') } }]);
    bridge.commands.boot_report = () => {
      throw 'disk full';
    };
    await expect(sendBootReport('app-boot:post-sync')).resolves.toBeUndefined();
  });
});
