// The lab library's stand-ins: the native lab store in the bridge stand-in, with downloads the
// test finishes itself.
import { visit } from '../harness.mjs';

export const copyOf = (lab, extra = {}) => ({
  lab_id: lab.id ?? lab.lab_id,
  name: lab.name,
  entry: 'index.html',
  updated_at: '2024-06-01T00:00:00.000Z',
  downloaded_at: '2024-06-01T00:00:00.000Z',
  total_size: 2_500_000,
  file_count: 1,
  ...extra,
});

/** A page whose bridge holds `installed` labs; `finish(info)` ends the oldest running download. */
export async function openWithLabStore(env, path, { installed = [], role = 3 } = {}) {
  const labs = new Map(installed.map((i) => [i.lab_id, i]));
  const running = [];
  const commands = {
    duzivev_lab_list: () => [...labs.values()],
    duzivev_lab_download: ({ package: pkg }) =>
      new Promise((resolve) => running.push((info) => {
        labs.set(info.lab_id, info);
        resolve(info);
      })),
    duzivev_lab_remove: ({ labId }) => {
      if (typeof labId !== 'number') throw `invalid args \`labId\` for command \`duzivev_lab_remove\`: invalid type: string, expected i64`;
      labs.delete(labId);
      return null;
    },
  };
  const p = await visit(env, { role, bridge: { commands } }, path);
  return { ...p, labs, finish: (info) => running.shift()(info), running: () => running.length };
}

/** Waits until `fn()` is true (node side), polling. */
export async function until(fn, what, timeout = 20_000) {
  const end = Date.now() + timeout;
  while (!(await fn())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}
