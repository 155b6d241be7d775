// What the interview's browser files share.

export const until = async (ok, ms = 20_000) => {
  for (const end = Date.now() + ms; !(await ok()); ) {
    if (Date.now() > end) throw new Error('timed out');
    await new Promise((r) => setTimeout(r, 50));
  }
};
export const sapi = (p) => `/sapi/v1${p}`;
export const json = (status, body) => ({ status, body });
