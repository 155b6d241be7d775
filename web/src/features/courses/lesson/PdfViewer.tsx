// The PDF viewer (paging, zoom, whiteboard) loads when a page shows a document.
import dynamic from 'next/dynamic';
import { LoadingState } from '@/ui';

export type { PdfViewerProps } from './PdfViewerView';

// the same words as the viewer's own wait for the document, so the two read as one
export const PdfViewer = dynamic(() => import('./PdfViewerView').then((m) => m.PdfViewer), { ssr: false, loading: () => <LoadingState label="Loading PDF..." /> });
