import dynamic from 'next/dynamic';
import { withLayout } from '@/layouts/withLayout';

// The editor and its worker exist only in the browser.
const IdePage = dynamic(() => import('@/features/ide/IdePage'), { ssr: false });

export default withLayout(IdePage, '/virtual_labs/ide');
