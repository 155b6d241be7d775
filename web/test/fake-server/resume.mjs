// The résumé endpoints of the fake server, backed by a list the test installs.
const json = (status, body) => ({ status, body });

/** A stored résumé in the current shape: just a profile, plus `extra` record fields. */
export function resumeRecord(id, fileName, profile = {}, extra = {}) {
  const section = JSON.stringify([{ id: `profile-${id}`, name: 'profile', values: profile }]);
  return { id, file_name: fileName, section, theme_color: '#289DE9', font_size: 11, score: 0, updated_at: new Date(Date.UTC(2025, 0, id)).toISOString(), ...extra };
}

/** `count` résumés without content, each with a saved score. */
export const plainResumes = (count) =>
  Array.from({ length: count }, (_, i) => ({ id: 100 + i, file_name: `Resume ${i + 1}`, section: null, score: 50, updated_at: new Date(Date.UTC(2025, 1, i + 1)).toISOString() }));

/** The value of one field of a multipart body. */
export function formField(raw, name) {
  const hit = new RegExp(`name="${name}"\\r?\\n\\r?\\n([^\\r\\n]*)`).exec(String(raw ?? ''));
  return hit ? hit[1] : null;
}

/**
 * Answers the list, rename and delete from `records` (changed in place); returns the list.
 * `holdCreate` slows a create for the test: `beforeMaking` (a promise) holds it before the record
 * is made, `beforeAnswer` after it is made and before the answer leaves.
 */
export function installResumes(fake, records, { templates = [], holdCreate = {} } = {}) {
  const list = [...records];
  // every write moves the record's update time, later than any it had, however close the writes
  let last = 0;
  const now = () => {
    last = Math.max(Date.now(), last + 1, ...list.map((r) => Date.parse(r.updated_at ?? '') + 1 || 0));
    return new Date(last).toISOString();
  };
  fake.route('GET /sapi/v1/admin/resume', () => json(200, { data: list }));
  fake.route('GET /sapi/v1/admin/resume/:id', (req, body, params) => {
    const row = list.find((r) => String(r.id) === params.id);
    return row ? json(200, { data: row }) : json(404, { message: 'Resume not found' });
  });
  fake.route('POST /sapi/v1/admin/resume', async (req, body) => {
    await holdCreate.beforeMaking;
    const id = Math.max(500, ...list.map((r) => Number(r.id) || 0)) + 1;
    const row = { id, file_name: formField(body, 'file_name'), updated_at: now() };
    for (const k of ['section', 'theme_color', 'font_size', 'score']) row[k] = formField(body, k);
    list.push(row);
    await holdCreate.beforeAnswer;
    return json(200, { message: 'Resume created', data: row });
  });
  fake.route('PUT /sapi/v1/admin/resume/:id', (req, body, params) => {
    const row = list.find((r) => String(r.id) === params.id);
    if (!row) return json(404, { message: 'Resume not found' });
    for (const k of ['file_name', 'section', 'theme_color', 'font_size', 'score']) {
      const v = formField(body, k);
      if (v !== null) row[k] = v;
    }
    row.updated_at = now();
    return json(200, { message: 'Resume updated', data: row });
  });
  fake.route('DELETE /sapi/v1/admin/resume/:id', (req, body, params) => {
    const at = list.findIndex((r) => String(r.id) === params.id);
    if (at < 0) return json(404, { message: 'Resume not found' });
    list.splice(at, 1);
    return json(200, { message: 'Resume deleted' });
  });
  fake.route('GET /sapi/v1/resume_templates', () => json(200, { data: templates }));
  return list;
}
