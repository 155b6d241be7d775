// Purchase records (GET /admin/purchase) and the invoice drawn from them. The invoice's grand
// total is the sum of the final prices, so it agrees with its own table when credits were used.
import type { jsPDF } from 'jspdf';
import type { UserOptions } from 'jspdf-autotable';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { listPage, type ListPage } from '@/features/staff/kit/serverList';

export interface Purchase {
  id: string;
  student_id: string;
  student_name: string;
  /** Course ids, from the JSON text of `classes`. */
  classes: string[];
  classes_names: string;
  subject_names: string;
  paid: boolean;
  cancelled: boolean;
  original_price: number;
  discount: number;
  credits_used: number;
  price: number;
  date: string | null;
  batch_start_date: string | null;
  expiry_date: string | null;
  payment_id: string;
}

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** A plain value, or the value inside the server's nullable wrappers ({Bool}, {Int64}, {Time}, {String}). */
function plain(v: unknown): unknown {
  if (!isObject(v)) return v;
  if (v.Valid === false) return null;
  for (const k of ['Bool', 'Int64', 'Float64', 'Time', 'String']) if (k in v) return v[k];
  return null;
}
const num = (v: unknown) => {
  const n = Number(plain(v));
  return Number.isFinite(n) ? n : 0;
};
const str = (v: unknown) => {
  const p = plain(v);
  return p === null || p === undefined ? '' : String(p);
};
const date = (v: unknown) => str(v) || null;

function ids(v: unknown): string[] {
  let list: unknown = plain(v);
  if (typeof list === 'string') {
    try {
      list = JSON.parse(list);
    } catch {
      return list ? [list as string] : [];
    }
  }
  if (typeof list === 'number') return [String(list)];
  return Array.isArray(list) ? list.filter((x) => x !== null && x !== undefined && x !== '').map(String) : [];
}

export function normalisePurchase(raw: unknown): Purchase | null {
  if (!isObject(raw)) return null;
  const paid = plain(raw.paid);
  return {
    id: str(raw.id),
    student_id: str(raw.student_id),
    student_name: str(raw.student_name),
    classes: ids(raw.classes),
    classes_names: str(raw.classes_names),
    subject_names: str(raw.subject_names),
    paid: paid === true || paid === 1 || paid === 'true',
    cancelled: num(raw.status) === 1,
    original_price: num(raw.original_price),
    discount: num(raw.discount),
    credits_used: num(raw.credits_used),
    price: num(raw.price),
    date: date(raw.date),
    batch_start_date: date(raw.batch_start_date),
    expiry_date: date(raw.expiry_date),
    payment_id: str(raw.payment_id),
  };
}

export const purchaseRows = (page: ListPage<unknown>): Purchase[] => page.rows.map(normalisePurchase).filter((p): p is Purchase => p !== null);

/** Narrows the list: staff ask for one student, an institute or a student name; learners get their own. */
export interface PurchaseFilter {
  student_id?: string;
  school_id?: string;
  student_name?: string;
}

export async function fetchPurchasePage(page: number, limit: number, filter: PurchaseFilter = {}): Promise<ListPage<Purchase>> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /admin/purchase'), { params: { page, limit, ...filter } });
  const list = listPage<unknown>(data, ['total_purchases']);
  return { rows: purchaseRows(list), total: list.total };
}

export async function fetchAllPurchases(filter: PurchaseFilter = {}): Promise<Purchase[]> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /admin/purchase'), Object.keys(filter).length ? { params: filter } : undefined);
  return purchaseRows(listPage<unknown>(data, ['total_purchases']));
}

/** Original price less discount and credits used. */
export const finalPrice = (p: Purchase) => p.original_price - p.discount - p.credits_used;

export interface InvoiceTotals {
  subtotal: number;
  discount: number;
  credits: number;
  grandTotal: number;
}

export function invoiceTotals(purchases: Purchase[]): InvoiceTotals {
  const sum = (f: (p: Purchase) => number) => purchases.reduce((t, p) => t + f(p), 0);
  return { subtotal: sum((p) => p.original_price), discount: sum((p) => p.discount), credits: sum((p) => p.credits_used), grandTotal: sum(finalPrice) };
}

/** "Jan 5, 2026"; "-" when there is no readable date. */
export function invoiceDate(v: string | Date | null): string {
  if (v === null || v === '') return '-';
  const d = v instanceof Date ? v : new Date(v);
  return Number.isNaN(d.getTime()) ? '-' : d.toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
}

/** An amount on screen and in the invoice PDF, with the same sign as every other amount the pages show. */
export const rupees = (n: number) => `₹${n}`;

/** The months from the batch start to the expiry, as "{n} month(s)"; "-" without both dates. */
export function purchaseDuration(from: string | null, to: string | null): string {
  const a = from ? new Date(from) : null;
  const b = to ? new Date(to) : null;
  if (!a || !b || Number.isNaN(a.getTime()) || Number.isNaN(b.getTime())) return '-';
  const n = Math.max(0, Math.round((b.getTime() - a.getTime()) / (30.44 * 86_400_000)));
  return `${n} ${n === 1 ? 'month' : 'months'}`;
}

export const invoiceColumns = ['Order ID', 'Course(s)', 'Semester(s)', 'Original Price', 'Discount', 'Final Price', 'Purchase Date', 'Expiry Date', 'Payment Status', 'Payment ID'];

/** The invoice columns never broken inside: the order id, prices, dates and payment status. */
export const figureColumns = [0, 3, 4, 5, 6, 7, 8];

export function invoiceRow(p: Purchase): string[] {
  return [p.id, p.classes_names || '-', p.subject_names || '-', rupees(p.original_price), rupees(p.discount), rupees(finalPrice(p)), invoiceDate(p.date), invoiceDate(p.expiry_date), p.paid ? 'Paid' : 'Pending', p.payment_id || '-'];
}

export interface InvoiceParty {
  studentId: string;
  studentName: string;
  contactEmail: string;
  contactPhone: string;
  today: Date;
}

/** Draws the invoice on a fresh document; `table` adds the order grid. */
export function drawInvoice(doc: jsPDF, table: (o: UserOptions) => void, purchases: Purchase[], who: InvoiceParty): void {
  const width = doc.internal.pageSize.getWidth();
  const t = invoiceTotals(purchases);
  doc.setFontSize(24);
  doc.text('INVOICE', 40, 60);
  doc.setFontSize(10);
  doc.text([who.contactEmail, who.contactPhone].filter(Boolean), width - 40, 50, { align: 'right' });
  doc.setFontSize(11);
  doc.text([`Invoice: #${who.studentId}`, `Issue For: ${who.studentName}`, `Issue Date: ${invoiceDate(who.today)}`], 40, 100);
  doc.text(
    [`Subtotal: ${rupees(t.subtotal)}`, `Total Discount: ${rupees(t.discount)}`, `Credits Used: ${rupees(t.credits)}`, `Grand Total: ${rupees(t.grandTotal)}`],
    width - 40,
    100,
    { align: 'right' },
  );
  doc.setFontSize(13);
  doc.text('Order(s) Summary', 40, 180);
  table({
    startY: 192,
    head: [invoiceColumns],
    body: purchases.map(invoiceRow),
    theme: 'grid',
    styles: { fontSize: 7 },
    headStyles: { fillColor: [40, 157, 233] },
    // figures, dates and the status keep their width; long names wrap in the columns left
    columnStyles: Object.fromEntries(figureColumns.map((i) => [i, { cellWidth: 'wrap' as const }])),
    margin: { left: 24, right: 24 },
  });
}
