import dynamic from 'next/dynamic';
import { withBareLayout } from '@/layouts/frames/bare';

// The editor and its worker exist only in the browser.
const IdePage = dynamic(() => import('@/features/ide/IdePage'), { ssr: false });

export default withBareLayout(IdePage, '/virtual_labs/ide');
