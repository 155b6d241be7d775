import { errorPage } from '@/components/ErrorPage';

export default errorPage(500);
