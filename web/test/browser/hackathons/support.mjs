// Contests for the hackathon pages' tests, placed around the page clock's "now".
export const now = Date.parse('2025-03-05T11:00:00Z');
const hours = (n) => new Date(now + n * 3600_000).toISOString();

/** Times of a contest in each state, and of one without times. */
export const times = {
  upcoming: { start_time: hours(24), end_time: hours(26) },
  ongoing: { start_time: hours(-1), end_time: hours(2) },
  ended: { start_time: hours(-30), end_time: hours(-28) },
  open: { start_time: '', end_time: '' },
};

/** A problem of the bank with a JavaScript starter. */
export const problem = (id, name, difficulty = 'MEDIUM', tags = []) => ({
  id,
  name,
  difficulty,
  description: `Statement of ${name}`,
  code_languages: [{ language: 'js', starter_code: `function p${id}(a) {\n  return a;\n}` }],
  code_tags: tags.map((tag) => ({ tag })),
  answer: 'SOLVED',
});

/** Opens a page with the page clock at `now`. */
export async function openAt(env, openPage, path, options = { role: 3 }) {
  const p = await openPage(env, options);
  await p.context.clock.install({ time: now });
  await p.page.goto(p.url(path));
  return p;
}
