import { beforeEach, describe, expect, it } from 'vitest';
import { installTestBridge, type TestBridge } from '../support/bridge';
import { Channel, Resource, currentWindowLabel, invoke, listen, once, toAssetUrl } from '@/lib/native/bridge';
import { makeProbe } from '@/lib/native/probes';

let bridge: TestBridge;
beforeEach(async () => {
  bridge = await installTestBridge({ get_platform: () => 'linux' }, { sql: false });
});

const channelId = <T,>(c: Channel<T>) => Number(String(c.toJSON()).split(':')[1]);

describe('invoke', () => {
  it('resolves results and rejects with the plain error text', async () => {
    expect(await invoke('get_platform')).toBe('linux');
    await expect(invoke('ai_chat', { request: {} })).rejects.toBe('Command ai_chat not found');
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['get_platform', 'ai_chat']);
  });

  it('turns paths into asset addresses and knows its window', () => {
    expect(toAssetUrl('/home/u/.local/share/x/27012022/a b.png')).toBe('asset://localhost/%2Fhome%2Fu%2F.local%2Fshare%2Fx%2F27012022%2Fa%20b.png');
    expect(currentWindowLabel()).toBe('main');
  });
});

describe('Channel', () => {
  it.each([
    ['in order', [0, 1, 2]],
    ['index 1 before 0', [1, 0, 2]],
    ['reversed', [2, 1, 0]],
  ])('hands messages over in index order (%s)', (_, arrival) => {
    const got: string[] = [];
    const c = new Channel<string>((m) => got.push(m));
    const id = channelId(c);
    for (const i of arrival) bridge.callback(id, { index: i, message: `m${i}` });
    expect(got).toEqual(['m0', 'm1', 'm2']);
  });

  it('serialises as a channel reference', async () => {
    bridge.commands.take = (args) => args;
    const c = new Channel();
    expect(await invoke('take', { onEvent: c })).toEqual({ onEvent: `__CHANNEL__:${c.id}` });
  });

  it('releases its callback once the end index is reached, even when the end comes early', () => {
    const got: number[] = [];
    const c = new Channel<number>((m) => got.push(m));
    const id = channelId(c);
    bridge.callback(id, { index: 2, end: true });
    bridge.callback(id, { index: 1, message: 1 });
    expect(got).toEqual([]);
    expect(bridge.callback(id, { index: 0, message: 0 })).toBe(true);
    expect(got).toEqual([0, 1]);
    expect(bridge.callback(id, { index: 3, message: 3 })).toBe(false);
  });

  it('drops a repeated index', () => {
    const got: number[] = [];
    const c = new Channel<number>((m) => got.push(m));
    const id = channelId(c);
    bridge.callback(id, { index: 0, message: 0 });
    bridge.callback(id, { index: 0, message: 99 });
    bridge.callback(id, { index: 1, message: 1 });
    expect(got).toEqual([0, 1]);
  });
});

describe('Resource', () => {
  it('closes through the resources plug-in', async () => {
    bridge.commands['plugin:resources|close'] = () => null;
    await new Resource(7).close();
    expect(bridge.callsOf('plugin:resources|close')).toEqual([{ cmd: 'plugin:resources|close', args: { rid: 7 } }]);
  });
});

describe('listen and once', () => {
  it.each([
    [undefined, { kind: 'Any' }],
    ['main', { kind: 'AnyLabel', label: 'main' }],
  ])('registers with target %s', async (target, expected) => {
    const stop = await listen('x', () => {}, { target });
    expect(bridge.callsOf('plugin:event|listen')[0].args).toMatchObject({ event: 'x', target: expected });
    expect(typeof bridge.callsOf('plugin:event|listen')[0].args.handler).toBe('number');
    stop();
  });

  it('delivers payloads until unlistened, and unlistening tells the native side', async () => {
    const got: unknown[] = [];
    const stop = await listen<{ n: number }>('process-output', (e) => got.push(e.payload));
    expect(bridge.emit('process-output', { n: 1 })).toBe(1);
    expect(bridge.emit('other', { n: 9 })).toBe(0);
    stop();
    stop();
    expect(bridge.emit('process-output', { n: 2 })).toBe(0);
    expect(got).toEqual([{ n: 1 }]);
    await Promise.resolve();
    expect(bridge.callsOf('plugin:event|unlisten')).toHaveLength(1);
    expect(bridge.callsOf('plugin:event|unlisten')[0].args).toMatchObject({ event: 'process-output' });
  });

  it('once runs its handler for the first delivery only, already unlistened', async () => {
    const seen: number[] = [];
    await once<number>('tick', (e) => seen.push(bridge.emit('tick', -1) * 100 + e.payload));
    bridge.emit('tick', 1);
    bridge.emit('tick', 2);
    expect(seen).toEqual([1]);
  });

  it('a refused registration rejects', async () => {
    bridge.commands['plugin:event|listen'] = () => {
      throw 'Command plugin:event|listen not allowed by ACL';
    };
    await expect(listen('x', () => {})).rejects.toBe('Command plugin:event|listen not allowed by ACL');
  });
});

describe('probes', () => {
  it.each([
    ['Command ai_capability not found', 1],
    ['something NOT FOUND here', 1],
    ['Network is down', 3],
  ])('rejection %j: asked %i time(s) over three calls', async (text, asked) => {
    bridge.commands.ai_capability = () => {
      throw text;
    };
    const probe = makeProbe('ai_capability');
    for (let i = 0; i < 3; i++) expect(await probe()).toBe(false);
    expect(bridge.callsOf('ai_capability')).toHaveLength(asked);
  });

  it('callers in one turn share the first probe; success is kept', async () => {
    bridge.commands.duzivev_prep_supported = () => ({ supported: true });
    const probe = makeProbe('duzivev_prep_supported');
    expect(await Promise.all([probe(), probe(), probe()])).toEqual([true, true, true]);
    expect(await probe()).toBe(true);
    expect(bridge.callsOf('duzivev_prep_supported')).toHaveLength(1);
  });
});
