import { describe, expect, it } from 'vitest';
import { installTestBridge } from '../support/bridge';
import { duzivevLabRemove, fetchTestV2, findCachedImage } from '@/lib/native/commands';

// The native side refuses an argument of another JSON type before the command runs, so the
// wrappers must send exactly these types whatever the caller holds.
describe('argument types of the native commands', () => {
  it.each([
    ['fetch_test_v2', () => fetchTestV2({ token: 't', userId: 42, serverUrl: 'https://s' }),
      { token: 't', userId: '42', serverUrl: 'https://s', domainFlag: 'default' }],
    ['fetch_test_v2', () => fetchTestV2({ token: 't', userId: 'u-7', serverUrl: 'https://s' }),
      { token: 't', userId: 'u-7', serverUrl: 'https://s', domainFlag: 'default' }],
    ['find_cached_image', () => findCachedImage('https://h/a b.png', 42, 9),
      { s3Url: 'https://h/a b.png', userId: '42', testId: '9' }],
    ['find_cached_image', () => findCachedImage('https://h/a.png', 'u', 't9'),
      { s3Url: 'https://h/a.png', userId: 'u', testId: 't9' }],
    ['duzivev_lab_remove', () => duzivevLabRemove(21), { labId: 21 }],
  ] as const)('%s', async (cmd, call, sent) => {
    const bridge = await installTestBridge({ [cmd]: () => null }, { sql: false });
    await call();
    const calls = bridge.callsOf(cmd);
    expect(calls).toHaveLength(1);
    expect(calls[0].args).toStrictEqual(sent);
    for (const [key, value] of Object.entries(sent)) expect(typeof calls[0].args[key]).toBe(typeof value);
  });
});
