// Limits, names and fingerprints of IDE projects.
export const projectLimits = {
  nameCodePoints: 120,
  codeBytes: 1_048_576,
  stdinBytes: 65_535,
  accountProjects: 500,
} as const;

export class IdeUserError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'IdeUserError';
  }
}

export const codePointLength = (s: string): number => [...s].length;
export const utf8Length = (s: string): number => new TextEncoder().encode(s).length;

/** Whole MB from 1,048,576 bytes up, else whole KB, rounded. */
export function sizeText(bytes: number): string {
  if (bytes >= 1_048_576) return `${Math.round(bytes / 1_048_576)} MB`;
  return `${Math.round(bytes / 1024)} KB`;
}

/** The first problem of a project's name, code and input, or null. */
export function validateProject({ name, code, stdin }: { name: string; code: string; stdin: string }): string | null {
  const trimmed = (name ?? '').trim();
  if (!trimmed) return 'Enter a project name';
  if (codePointLength(trimmed) > projectLimits.nameCodePoints) return `Project name must be at most ${projectLimits.nameCodePoints} characters`;
  if (utf8Length(code ?? '') > projectLimits.codeBytes) return `Code must be at most ${sizeText(projectLimits.codeBytes)}`;
  if (utf8Length(stdin ?? '') > projectLimits.stdinBytes) return `Input must be at most ${sizeText(projectLimits.stdinBytes)}`;
  return null;
}

/** name + " copy", the name first cut to 115 code points (trailing spaces removed). */
export function copyName(name: string): string {
  const points = [...name];
  const base = points.length > 115 ? points.slice(0, 115).join('').replace(/ +$/, '') : name;
  return `${base} copy`;
}

export function base64Utf8(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin);
}

/** The text of a base64 value; a value that does not decode is used unchanged. */
export function decodeSourceValue(value: string): string {
  try {
    const bin = atob(value);
    const bytes = Uint8Array.from(bin, (c) => c.charCodeAt(0));
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return value;
  }
}

/** Lower-case hex SHA-256 of code, stdin, language id and name, NUL between. */
export async function uploadFingerprint(p: { code: string; stdin: string; language_id: number; project_name: string }): Promise<string> {
  const text = `${p.code}\u0000${p.stdin}\u0000${p.language_id}\u0000${p.project_name}`;
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

/** Length and djb2 hash of code + NUL + stdin, as "length:hex". */
export function contentFingerprint(code: string, stdin: string): string {
  const s = `${code}\u0000${stdin}`;
  let h = 5381;
  for (let i = 0; i < s.length; i++) h = (Math.imul(h, 33) + s.charCodeAt(i)) | 0;
  return `${s.length}:${(h >>> 0).toString(16)}`;
}

const namedEntities: Record<string, string> = {
  amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0', copy: '\u00a9', reg: '\u00ae', trade: '\u2122',
  hellip: '\u2026', mdash: '\u2014', ndash: '\u2013', laquo: '\u00ab', raquo: '\u00bb', euro: '\u20ac', pound: '\u00a3',
  yen: '\u00a5', cent: '\u00a2', sect: '\u00a7', deg: '\u00b0', plusmn: '\u00b1', times: '\u00d7', divide: '\u00f7',
  middot: '\u00b7', para: '\u00b6', lsquo: '\u2018', rsquo: '\u2019', ldquo: '\u201c', rdquo: '\u201d', bull: '\u2022',
};

function decodeReferences(text: string): string {
  if (typeof document !== 'undefined') {
    const t = document.createElement('textarea');
    t.innerHTML = text;
    return t.value;
  }
  return text.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);?/gi, (m, body: string) => {
    if (body[0] === '#') {
      const n = body[1] === 'x' || body[1] === 'X' ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
      return Number.isFinite(n) && n <= 0x10ffff ? String.fromCodePoint(n) : m;
    }
    return namedEntities[body] ?? m;
  });
}

/** Code that the website's editor would show differently because it reads character references. */
export function hasEntityLikeText(code: string): boolean {
  if (!code.includes('&')) return false;
  const lf = code.replace(/\r\n?/g, '\n');
  return decodeReferences(lf) !== lf;
}

export function entityWarning(name: string): string {
  return `"${name}" contains text such as &amp; or &copy that the website editor shows differently (for example as & or ©). Check it there before editing it on the website.`;
}
