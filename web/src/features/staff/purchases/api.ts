// Staff purchase calls: every student's purchases, cancelling one, the institute's dues and the
// course certificate of a purchase.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { readOrder, type Order } from '@/lib/payments/order';
import { fetchAllPurchases, fetchPurchasePage, type Purchase } from '@/features/records/purchases';
import type { ListPage, ListQuery } from '@/features/staff/kit/serverList';

export const orderNotFoundText = 'Order not found';

/** The list with the institute filter and the student search. */
export const fetchStaffPurchases = (q: ListQuery): Promise<ListPage<Purchase>> =>
  fetchPurchasePage(q.page, q.limit, { ...(q.school ? { school_id: q.school } : {}), ...(q.search ? { student_name: q.search } : {}) });

export const fetchStudentPurchases = (student: string, q: ListQuery): Promise<ListPage<Purchase>> => fetchPurchasePage(q.page, q.limit, { student_id: student });

/** A purchase is never removed, only marked cancelled. */
export const cancelPurchase = (id: string) => authorisedHttpClient.put(apiUrl('PUT /admin/purchase/{}', id), { status: 1 });

const isObject = (v: unknown): v is Record<string, unknown> => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

/** The institute's pending amount; 0 when nothing is owed. */
export async function fetchDue(): Promise<number> {
  const { data } = await authorisedHttpClient.get(apiUrl('GET /payments/due'));
  const d = isObject(data) ? data.data : undefined;
  const raw = isObject(d) ? (d.amount ?? d.due_amount ?? d.pending_amount ?? d.due) : d;
  const n = Number(raw);
  return raw !== null && raw !== undefined && raw !== '' && Number.isFinite(n) && n > 0 ? n : 0;
}

export const createDueOrder = async (): Promise<Order> => readOrder((await authorisedHttpClient.post(apiUrl('POST /payments/order/due'))).data);

/** The form the certificate service reads for one purchase. */
export function certificateForm(p: Purchase): FormData {
  const form = new FormData();
  form.append('user_id', p.student_id);
  form.append('user_name', p.student_name);
  form.append('class_name_certificate_id', p.classes[0] ?? '');
  form.append('class_name_certificate', p.classes_names);
  form.append('subject_name_certificate', p.subject_names);
  form.append('purchase_id', p.id);
  return form;
}

/** Issues the certificate of a purchase read afresh; a row that is gone is refused with "Order not found". */
export async function issueCertificate(student: string, purchaseId: string): Promise<void> {
  const current = (await fetchAllPurchases({ student_id: student })).find((p) => p.id === purchaseId);
  if (!current) throw new Error(orderNotFoundText);
  await authorisedHttpClient.post(apiUrl('POST /certificate/create'), certificateForm(current));
}
