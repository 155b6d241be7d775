// The generic half of the staff kit (see src/features/staff/README.md).
export * from './permissions';
export * from './serverList';
export * from './writes';
export * from './operations';
export * from './exports';
export * from './scopes';
export { httpUrl } from '@/lib/httpUrl';
export { openCheckout, type CheckoutOutcome, type CheckoutRequest } from '@/lib/payments/checkout';

/** Shown when a checkout was closed or its script could not be loaded. */
export const paymentFailedText = 'Payment Failed';
export * from './sheetImport';
export * from './access';
