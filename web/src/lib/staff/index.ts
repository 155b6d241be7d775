// The generic half of the staff kit (see src/features/staff/README.md).
export * from './permissions';
export * from './serverList';
export * from './writes';
export * from './operations';
export * from './exports';
export * from './scopes';
export { httpUrl } from '@/lib/httpUrl';
