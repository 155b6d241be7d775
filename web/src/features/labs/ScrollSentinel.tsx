// The end of a paged list: asks for the next page whenever it scrolls into view.
import { useEffect, useRef } from 'react';

export function ScrollSentinel({ onVisible }: { onVisible: () => void }) {
  const ref = useRef<HTMLDivElement>(null);
  const latest = useRef(onVisible);
  latest.current = onVisible;
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof IntersectionObserver === 'undefined') return;
    const o = new IntersectionObserver((entries) => entries.some((e) => e.isIntersecting) && latest.current());
    o.observe(el);
    return () => o.disconnect();
  }, []);
  return <div ref={ref} className="labs-more" style={{ height: 1 }} />;
}
