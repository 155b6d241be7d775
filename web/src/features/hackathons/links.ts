// Addresses of the learner's contest pages.
const q = (id: number | string) => `hackathonId=${encodeURIComponent(String(id))}`;

export const contestPageHref = (id: number | string) => `/app/hackathon/open_hackathon?${q(id)}`;
export const contestResultHref = (id: number | string) => `/app/hackathon/viewResult?${q(id)}`;

/** The contest layout of an attempt: the learner's route for role 3, the staff route for everyone else. */
export const contestLayoutHref = (role: number, attachmentId: string, id: number | string) =>
  `${role === 3 ? '/app' : '/panel'}/code_editor/problem?attachmentId=${encodeURIComponent(attachmentId)}&${q(id)}`;

/** The query value as one text ("" when absent). */
export const queryText = (v: unknown): string => (Array.isArray(v) ? String(v[0] ?? '') : typeof v === 'string' ? v : '');
