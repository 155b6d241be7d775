// The custom input form: each parameter's kind, default, hints and check, and the expected value.
import { exampleOutput, examplesOf, type ProblemRecord } from './record';

export type ScalarKind = 'int' | 'long' | 'double' | 'boolean' | 'string';
export type FieldKind =
  | { kind: ScalarKind }
  | { kind: 'array'; element: ScalarKind | 'other' }
  | { kind: 'matrix' }
  | { kind: 'other'; text: string };

export interface InputField {
  name: string;
  /** The type as the problem writes it; empty when it was guessed. */
  typeText: string;
  type: FieldKind;
  defaultText: string;
  placeholder: string;
  hint: string;
}

const scalarNames: Record<string, ScalarKind> = {
  int: 'int', integer: 'int', int32: 'int', short: 'int',
  long: 'long', int64: 'long', bigint: 'long',
  double: 'double', float: 'double', number: 'double', real: 'double',
  bool: 'boolean', boolean: 'boolean',
  string: 'string', str: 'string', char: 'string', text: 'string',
};

/** Reads a parameter's type text. */
export function fieldKind(typeText: string): FieldKind {
  const t = typeText.trim().toLowerCase();
  if (t.endsWith('[][]') || t.includes('matrix') || t.includes('2d')) return { kind: 'matrix' };
  const generic = /^(?:list|vector|array)<(.*)>$/.exec(t);
  if (t.endsWith('[]') || generic || t.includes('list') || t.includes('array')) {
    const inner = (generic ? generic[1] : t.endsWith('[]') ? t.slice(0, -2) : '').trim();
    const element = inner ? scalarNames[inner] ?? 'other' : 'int';
    return { kind: 'array', element };
  }
  const scalar = scalarNames[t];
  return scalar ? { kind: scalar } : { kind: 'other', text: typeText.trim() };
}

/** The kind a value suggests, for parameters named without a type. */
function guessKind(v: unknown): FieldKind {
  if (Array.isArray(v)) return v.length && v.every(Array.isArray) ? { kind: 'matrix' } : { kind: 'array', element: elementGuess(v) };
  if (typeof v === 'number') return { kind: Number.isInteger(v) ? 'int' : 'double' };
  if (typeof v === 'boolean') return { kind: 'boolean' };
  return { kind: 'string' };
}

function elementGuess(list: unknown[]): ScalarKind | 'other' {
  const k = list.length ? guessKind(list[0]).kind : 'int';
  return k === 'int' || k === 'double' || k === 'boolean' || k === 'string' ? k : 'other';
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

/** name/type pairs from `spec`/`signature`, else `params`, as the problem gives them. */
function declaredParams(p: ProblemRecord): { name: string; type: string | null }[] | null {
  const sigParams = [p.spec, p.signature].map((s) => (isObject(s) && Array.isArray(s.params) ? (s.params as unknown[]) : null)).find(Boolean);
  const pairs = (list: unknown[]) =>
    list.filter(isObject).filter((x) => typeof x.name === 'string' && x.name).map((x) => ({ name: String(x.name), type: typeof x.type === 'string' ? x.type : null }));
  if (sigParams?.length) return pairs(sigParams);
  let params: unknown = p.params;
  if (typeof params === 'string') {
    const j = parseJson(params);
    if (j.ok && (Array.isArray(j.value) || isObject(j.value))) params = j.value;
  }
  if (Array.isArray(params)) return pairs(params);
  if (isObject(params)) return Object.entries(params).map(([name, type]) => ({ name, type: typeof type === 'string' ? type : null }));
  if (typeof params === 'string' && params.trim()) {
    const out: { name: string; type: string | null }[] = [];
    for (const piece of params.split(/[,;\n]/)) {
      const s = piece.trim();
      if (!s) continue;
      const colon = s.indexOf(':');
      if (colon > 0) out.push({ name: s.slice(0, colon).trim(), type: s.slice(colon + 1).trim() });
      else {
        const parts = s.split(/\s+/);
        if (parts.length === 1) out.push({ name: parts[0], type: null });
        else out.push({ name: parts[parts.length - 1], type: parts.slice(0, -1).join(' ') });
      }
    }
    return out.filter((x) => x.name).length ? out.filter((x) => x.name) : null;
  }
  return null;
}

const defaults: Record<string, string> = { array: '[]', matrix: '[[]]', int: '0', long: '0', double: '0.0', boolean: 'true' };

export function placeholderAndHint(t: FieldKind): { placeholder: string; hint: string } {
  switch (t.kind) {
    case 'array':
      return { placeholder: 'e.g. [2, 7, 11, 15]', hint: 'JSON array format e.g. [2, 7, 11, 15]' };
    case 'matrix':
      return { placeholder: 'e.g. [[1, 2], [3, 4]]', hint: '2D array format e.g. [[1, 2], [3, 4]]' };
    case 'int':
      return { placeholder: 'e.g. 5 or -2', hint: 'Integer number (e.g. 5, -2)' };
    case 'long':
      return { placeholder: 'e.g. 1000000000000000', hint: 'Integer up to 10^15' };
    case 'double':
      return { placeholder: 'e.g. 3.14', hint: 'Decimal number (e.g. 3.14)' };
    case 'boolean':
      return { placeholder: 'true or false', hint: 'true or false' };
    case 'string':
      return { placeholder: 'e.g. hello', hint: 'Type text directly. Quotes are optional.' };
    default:
      return { placeholder: 'Enter value', hint: 'Enter value' };
  }
}

function makeField(name: string, typeText: string | null, sample: unknown, hasSample: boolean): InputField {
  let type = typeText ? fieldKind(typeText) : hasSample ? guessKind(sample) : { kind: 'string' as const };
  const scalar = type.kind === 'int' || type.kind === 'long' || type.kind === 'double' || type.kind === 'boolean' || type.kind === 'string';
  if (hasSample && Array.isArray(sample) && scalar) type = { kind: 'array', element: type.kind as ScalarKind };
  const defaultText = hasSample ? (typeof sample === 'string' ? sample : JSON.stringify(sample) ?? '') : defaults[type.kind] ?? '';
  return { name, typeText: typeText ?? '', type, defaultText, ...placeholderAndHint(type) };
}

/** One field per parameter of the problem; one text field "input" when nothing names any. */
export function inputFields(p: ProblemRecord): InputField[] {
  const first = examplesOf(p)[0];
  const sampleInput = isObject(first?.input) ? first.input : null;
  const sampleOf = (name: string) => ({ has: sampleInput !== null && name in sampleInput, value: sampleInput?.[name] });
  const declared = declaredParams(p);
  if (declared?.length) {
    return declared.map(({ name, type }) => {
      const s = sampleOf(name);
      return makeField(name, type && type.trim() ? type : null, s.value, s.has);
    });
  }
  if (sampleInput && Object.keys(sampleInput).length) return Object.keys(sampleInput).map((k) => makeField(k, null, sampleInput[k], true));
  return [makeField('input', 'string', undefined, false)];
}

export type Checked = { ok: true; value: unknown } | { ok: false; error: string };

const elementNames: Record<string, string> = { int: 'an integer', long: 'an integer', double: 'a number', string: 'a string', boolean: 'a boolean' };
const elementOk: Record<string, (v: unknown) => boolean> = {
  int: (v) => typeof v === 'number' && Number.isInteger(v),
  long: (v) => typeof v === 'number' && Number.isInteger(v),
  double: (v) => typeof v === 'number' && Number.isFinite(v),
  string: (v) => typeof v === 'string',
  boolean: (v) => typeof v === 'boolean',
};

const wholeNumber = /^[+-]?\d+$/;
const decimalNumber = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/;

/** Removes one pair of surrounding double or single quotes. */
export function unquote(text: string): string {
  const q = text[0];
  return text.length >= 2 && (q === '"' || q === "'") && text[text.length - 1] === q ? text.slice(1, -1) : text;
}

/** Checks one field's text and reads its value; errors name the field. */
export function checkField(field: Pick<InputField, 'name' | 'type'>, raw: string): Checked {
  const { name, type } = field;
  const text = raw.trim();
  if (type.kind === 'string') return { ok: true, value: unquote(text) };
  if (!text) return { ok: false, error: `${name} is required` };
  switch (type.kind) {
    case 'int':
      if (!wholeNumber.test(text)) return { ok: false, error: `${name} must be a valid integer (e.g. 5, -2)` };
      if (!Number.isSafeInteger(Number(text))) return { ok: false, error: `${name} exceeds integer limits` };
      return { ok: true, value: Number(text) };
    case 'long':
      return wholeNumber.test(text) ? { ok: true, value: Number(text) } : { ok: false, error: `${name} must be a valid integer` };
    case 'double':
      return decimalNumber.test(text) ? { ok: true, value: Number(text) } : { ok: false, error: `${name} must be a valid decimal number` };
    case 'boolean':
      return /^(true|false)$/i.test(text) ? { ok: true, value: text.toLowerCase() === 'true' } : { ok: false, error: `${name} must be true or false` };
    case 'array': {
      const j = parseJson(text);
      if (!j.ok) return { ok: false, error: `${name} is not a valid JSON array (e.g. [2, 7, 11, 15])` };
      if (!Array.isArray(j.value)) return { ok: false, error: `${name} must be an array (e.g. [2, 7, 11, 15])` };
      const check = elementOk[type.element];
      if (check) {
        const bad = j.value.findIndex((v) => !check(v));
        if (bad >= 0) return { ok: false, error: `${name}[${bad}] must be ${elementNames[type.element]}` };
      }
      return { ok: true, value: j.value };
    }
    case 'matrix': {
      const j = parseJson(text);
      if (!j.ok) return { ok: false, error: `${name} is not a valid 2D JSON array` };
      if (!Array.isArray(j.value) || !j.value.every(Array.isArray)) return { ok: false, error: `${name} must be a 2D array (e.g. [[1,2],[3,4]])` };
      return { ok: true, value: j.value };
    }
    default: {
      const j = parseJson(text);
      if (j.ok) return { ok: true, value: j.value };
      return { ok: true, value: decimalNumber.test(text) ? Number(text) : text };
    }
  }
}

export type ExpectedKind = 'string' | 'integer' | 'boolean' | 'json';

/** The expected value's kind: from `returns` (or the signature's), else from the first example's output. */
export function expectedKind(p: ProblemRecord): ExpectedKind {
  const returns = [p.returns, isObject(p.spec) ? p.spec.returns : null, isObject(p.signature) ? p.signature.returns : null].find(
    (r): r is string => typeof r === 'string' && r.trim() !== '',
  );
  let k: FieldKind;
  if (returns) k = fieldKind(returns);
  else {
    const first = examplesOf(p)[0];
    const out = first ? exampleOutput(first) : undefined;
    if (out === undefined) return 'json';
    k = guessKind(out);
  }
  if (k.kind === 'string') return 'string';
  if (k.kind === 'int' || k.kind === 'long') return 'integer';
  if (k.kind === 'boolean') return 'boolean';
  return 'json';
}

/** The expected value from its text, or undefined when blank. */
export function readExpected(kind: ExpectedKind, raw: string): unknown {
  const text = raw.trim();
  if (!text) return undefined;
  if (kind === 'string') return unquote(text);
  if (kind === 'integer' && wholeNumber.test(text)) return Number(text);
  if (kind === 'boolean' && /^(true|false)$/i.test(text)) return text.toLowerCase() === 'true';
  const j = parseJson(text);
  return j.ok ? j.value : text;
}
