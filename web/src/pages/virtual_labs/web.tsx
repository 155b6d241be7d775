import dynamic from 'next/dynamic';
import { withBlankLayout } from '@/layouts/frames/blank';

// The editor and the preview exist only in the browser.
const WebDevPage = dynamic(() => import('@/features/webdev/WebDevPage'), { ssr: false });

export default withBlankLayout(WebDevPage, '/virtual_labs/web');
