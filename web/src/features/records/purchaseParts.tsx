// Pieces of the purchase pages shared by the learner's own list and the staff views of a student.
import type { DataColumn } from '@/ui';
import type { Notify } from '@/lib/native/fileExport';
import { contactEmail, contactPhone } from '@/lib/config';
import { drawInvoice, invoiceDate, purchaseDuration, rupees, type Purchase } from '@/features/records/purchases';
import { savePdf } from '@/features/staff/kit/exports';

export const invoiceFileName = 'purchases_invoice.pdf';
export const invoiceSavedText = 'Purchases invoice downloaded successfully';

/** "Course" to "Expiry At", in the order both lists show them. */
export const purchaseColumns: DataColumn<Purchase>[] = [
  { key: 'classes_names', header: 'Course', render: (p) => p.classes_names || '-' },
  { key: 'original_price', header: 'Net Amount', render: (p) => rupees(p.original_price) },
  { key: 'duration', header: 'Duration', render: (p) => purchaseDuration(p.batch_start_date, p.expiry_date) },
  { key: 'price', header: 'Payable Amount', render: (p) => rupees(p.price) },
  { key: 'date', header: 'Date', render: (p) => invoiceDate(p.date) },
  { key: 'batch_start_date', header: 'Batch Started', render: (p) => invoiceDate(p.batch_start_date) },
  { key: 'expiry_date', header: 'Expiry At', render: (p) => invoiceDate(p.expiry_date) },
];

/** Saves the invoice of `purchases` for one student, saying "Purchases invoice downloaded successfully". */
export async function saveInvoice(purchases: Purchase[], student: { id: string; name: string }, notify: Notify): Promise<void> {
  await savePdf(
    invoiceFileName,
    (doc, table) => drawInvoice(doc, table, purchases, { studentId: student.id, studentName: student.name, contactEmail, contactPhone, today: new Date() }),
    notify,
    invoiceSavedText,
  );
}
