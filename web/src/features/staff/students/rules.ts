// The rules of the student pages: course assignment pricing and expiry, the bulk upload's
// selection and result, and what a division transfer may do.

export const gstRate = 0.18;
export const minimumNet = 1000;
export const gstNote = 'Inc. 18% GST.';

export const paymentTexts = {
  price: 'Invalid Course Price',
  start: 'Invalid Batch Start Date',
  months: 'Invalid Number Of Months',
  discount: 'Invalid Discount',
  minimum: `Minimum price to pay is ${minimumNet}`,
} as const;

/** Net amount with tax, rounded: round((months × monthly price − discount) × 1.18). */
export const netAmount = (months: number, monthlyPrice: number, discount: number) => Math.round((months * monthlyPrice - discount) * (1 + gstRate));

/** "Price ({months × price}) - Credits - (0) - Discount - ({discount})" */
export const priceLine = (months: number, monthlyPrice: number, discount: number) => `Price (${months * monthlyPrice}) - Credits - (0) - Discount - (${discount})`;

export interface PaymentInput {
  monthlyPrice: number | null | undefined;
  startDate: string | null | undefined;
  months: number | null | undefined;
  discount: number | null | undefined;
}

/** The first failing check, in the order they are made; null when the assignment may be paid. */
export function paymentCheck({ monthlyPrice, startDate, months, discount }: PaymentInput): string | null {
  if (typeof monthlyPrice !== 'number' || !Number.isFinite(monthlyPrice) || monthlyPrice <= 0) return paymentTexts.price;
  if (!startDate || !isDay(startDate)) return paymentTexts.start;
  if (typeof months !== 'number' || !Number.isInteger(months) || months < 1) return paymentTexts.months;
  const d = discount ?? 0;
  if (!Number.isFinite(d) || d < 0 || d > months * monthlyPrice * (1 + gstRate)) return paymentTexts.discount;
  if (netAmount(months, monthlyPrice, d) < minimumNet) return paymentTexts.minimum;
  return null;
}

const dayPattern = /^(\d{4})-(\d{2})-(\d{2})$/;
const pad = (n: number) => String(n).padStart(2, '0');

function isDay(text: string): boolean {
  const m = dayPattern.exec(text);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  return mo >= 1 && mo <= 12 && d >= 1 && d <= new Date(Date.UTC(y, mo, 0)).getUTCDate();
}

/** Start day + months ("YYYY-MM-DD"); a day the target month lacks becomes that month's last day. */
export function expiryDate(start: string, months: number): string {
  const m = dayPattern.exec(start);
  if (!m || !isDay(start)) throw new RangeError(`Not a day: ${start}`);
  const index = Number(m[1]) * 12 + (Number(m[2]) - 1) + months;
  const year = Math.floor(index / 12);
  const month = (index % 12) + 1;
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return `${year}-${pad(month)}-${pad(Math.min(Number(m[3]), last))}`;
}

export const uploadTexts = {
  scope: 'Please select institute, course and semester',
  division: 'Please select exactly one division for each semester',
  batch: 'Please select exactly one batch for each division, or none at all',
  file: 'Please select a file to upload',
} as const;

export interface UploadSelection {
  school: string | null;
  course: string | null;
  semesters: string[];
  /** Ticked divisions per semester. */
  divisions: Record<string, string[]>;
  /** Ticked batches per division. */
  batches: Record<string, string[]>;
  file: File | Blob | null;
}

/** The first fault of an upload's selection, else null. */
export function uploadCheck(s: UploadSelection): string | null {
  if (!s.school || !s.course || s.semesters.length === 0) return uploadTexts.scope;
  if (s.semesters.some((sem) => (s.divisions[sem] ?? []).length !== 1)) return uploadTexts.division;
  if (s.semesters.some((sem) => (s.batches[s.divisions[sem][0]] ?? []).length > 1)) return uploadTexts.batch;
  if (!s.file) return uploadTexts.file;
  return null;
}

const idValue = (id: string) => (/^\d+$/.test(id) ? Number(id) : id);

/** The text fields of the upload form for a checked selection. */
export function uploadFields(s: UploadSelection): Record<'category_id' | 'division_id' | 'branch_id' | 'sub_category_id', string> {
  const divisions = s.semesters.map((sem) => s.divisions[sem][0]);
  return {
    category_id: JSON.stringify([idValue(s.course!)]),
    division_id: divisions.join(','),
    branch_id: divisions.flatMap((d) => s.batches[d] ?? []).join(','),
    sub_category_id: JSON.stringify(s.semesters.map(idValue)),
  };
}

/** The headline of an upload's reply. */
export function uploadResultText(success: number, failed: number): string {
  if (success > 0 && failed === 0) return 'All students uploaded successfully';
  if (success === 0) return 'Failed to upload students';
  return `${success} students uploaded, ${failed} failed`;
}

export const transferTexts = {
  same: 'Cannot transfer students to the same division and branch. Please select a different division or branch.',
  removeBatch: 'Cannot remove branch assignments from students. You can only assign branches to students without branches, or move students between branches.',
  division: 'Please select a valid division',
  students: 'Please select at least one student',
} as const;

/** The batch filter of the current students: every student, those without a batch, or one batch. */
export type BatchFilter = 'all' | 'none' | { batch: string };

export interface TransferInput {
  fromDivision: string | null;
  fromBatch: BatchFilter;
  toDivision: string | null;
  /** null: no batch. */
  toBatch: string | null;
  /** The batch of each ticked student (null: none). */
  students: (string | null)[];
}

/** The refusal of a transfer, else null; the two transfer refusals come before the other checks. */
export function transferCheck(t: TransferInput): string | null {
  const fromBatch = t.fromBatch === 'none' ? null : t.fromBatch === 'all' ? undefined : t.fromBatch.batch;
  if (t.toDivision && t.toDivision === t.fromDivision && fromBatch !== undefined && fromBatch === t.toBatch) return transferTexts.same;
  const haveBatch = fromBatch != null || t.students.some((b) => b != null);
  if (t.toDivision && t.toBatch == null && haveBatch) return transferTexts.removeBatch;
  if (!t.toDivision) return transferTexts.division;
  if (t.students.length === 0) return transferTexts.students;
  return null;
}
