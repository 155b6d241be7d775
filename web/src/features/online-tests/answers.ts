// Answers of questions: the option id of a single choice, a JSON array text of option ids for a
// multiple choice (older answers are comma-separated), the typed text of a blank.

/** Drops invisible characters, turns fixed-width and non-breaking spaces into spaces, trims. */
export function cleanAnswerText(value: string): string {
  return value
    .replace(/[\u200B\u2060\uFEFF\u00AD]/g, '')
    .replace(/[\u00A0\u2007\u202F]/g, ' ')
    .trim();
}

/** The option ids of a choice answer: a JSON array text, or an older "a,b" text. */
export function answerIds(answer: string): unknown[] {
  const t = answer.trim();
  if (t.startsWith('[')) {
    try {
      const v: unknown = JSON.parse(t);
      return Array.isArray(v) ? v : [];
    } catch {
      return [];
    }
  }
  return t === '' ? [] : t.split(',');
}

const emptyPart = (v: unknown) => v === null || v === undefined || cleanAnswerText(String(v)) === '';

/** True when the answer counts as not given. */
export function isAnswerEmpty(answer: unknown, questionType?: string): boolean {
  if (answer === null || answer === undefined) return true;
  if (Array.isArray(answer)) return answer.every(emptyPart);
  const text = String(answer);
  if (questionType === 'BLANK') return cleanAnswerText(text) === '';
  const t = text.trim();
  if (t.startsWith('[')) {
    try {
      const v: unknown = JSON.parse(t);
      if (Array.isArray(v)) return v.every(emptyPart);
    } catch {
      // not an array: judged as text
    }
  }
  return cleanAnswerText(text) === '';
}
