// The live preview: a frame with an opaque origin (sandboxed, never "allow-same-origin") that
// loads the shipped preview page and is handed the document text by message, and the compiled
// SCSS later when the document was first shown without it.
import { useEffect, useRef } from 'react';
import { previewMessages, previewPage } from '@/features/webdev/preview';

export const previewSandbox = 'allow-scripts allow-forms allow-modals allow-popups';

export function PreviewFrame({ text, scss, onTitle, inert }: { text: string; scss?: string; onTitle(title: string): void; inert?: boolean }) {
  const frame = useRef<HTMLIFrameElement>(null);
  const titled = useRef(onTitle);
  titled.current = onTitle;
  const rendered = useRef(false);
  const scssRef = useRef(scss);
  scssRef.current = scss;
  const sendScss = () => {
    const target = frame.current?.contentWindow;
    if (target && rendered.current && scssRef.current !== undefined) target.postMessage({ type: previewMessages.scss, css: scssRef.current }, '*');
  };

  useEffect(() => {
    sendScss();
  }, [scss]);

  useEffect(() => {
    let sent = false;
    const onMessage = (e: MessageEvent) => {
      const target = frame.current?.contentWindow;
      if (!target || e.source !== target) return;
      const data = e.data as { type?: unknown; title?: unknown } | null;
      if (data?.type === previewMessages.ready && !sent) {
        sent = true;
        // An opaque origin cannot be named as the target; the frame is ours and new for this text.
        target.postMessage({ type: previewMessages.render, text }, '*');
        rendered.current = true;
        sendScss();
      } else if (data?.type === previewMessages.title && typeof data.title === 'string') {
        titled.current(data.title.slice(0, 200));
      }
    };
    window.addEventListener('message', onMessage);
    return () => window.removeEventListener('message', onMessage);
  }, [text]);

  return (
    <iframe
      ref={frame}
      title="editor-preview"
      sandbox={previewSandbox}
      src={previewPage}
      style={{ border: 0, width: '100%', height: '100%', background: '#fff', pointerEvents: inert ? 'none' : undefined }}
    />
  );
}
