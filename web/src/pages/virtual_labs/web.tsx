import dynamic from 'next/dynamic';
import { withLayout } from '@/layouts/withLayout';

// The editor and the preview exist only in the browser.
const WebDevPage = dynamic(() => import('@/features/webdev/WebDevPage'), { ssr: false });

export default withLayout(WebDevPage, '/virtual_labs/web');
