// A PDF document in the page: paging, zoom, a whiteboard over it and window full screen (behind `PdfViewer`).
import { useCallback, useEffect, useRef, useState } from 'react';
import { ActionIcon, Badge, Button, Group, Text, Tooltip } from '@mantine/core';
import { LoadingState } from '@/ui';
import {
  IconChevronLeft, IconChevronRight, IconChevronsLeft, IconChevronsRight, IconDownload, IconEraser, IconMaximize,
  IconMinimize, IconPencil, IconX, IconZoomIn, IconZoomOut, IconZoomReset, iconSize,
} from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { useOnline } from '@/lib/cache/useOnline';
import { exportFile } from '@/lib/native/fileExport';
import { fetchPdfBytes, linuxRendering } from '@/lib/pdf/document';
import { loadPdfJs, type PDFDocumentProxy } from '@/lib/pdf/pdfjs';
import { clampZoom, pageWidth, pinchZoom, wheelZoom, zoomIn, zoomOut, zoomPercent } from '@/lib/pdf/zoom';
import { OfflineNotice } from './OfflineNotice';
import { usePlayerFullScreen } from './playerFullScreen';

export const renderFailedText = 'Failed to render PDF. The file may be corrupted.';
const tagMs = 1_000;
const observeAfterMs = 500;

type Load = { state: 'loading' } | { state: 'failed'; error: string } | { state: 'ready'; doc: PDFDocumentProxy; title: string; linux: boolean };

function isTyping(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el) return false;
  const tag = el.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || el.isContentEditable;
}

function Control({ label, onClick, disabled, children }: { label: string; onClick: () => void; disabled?: boolean; children: React.ReactNode }) {
  return (
    <Tooltip label={label}>
      <ActionIcon variant="subtle" aria-label={label} onClick={onClick} disabled={disabled}>
        {children}
      </ActionIcon>
    </Tooltip>
  );
}

/** Draws on a canvas with the pointer; the canvas follows the size of its parent. */
function useWhiteboard(open: boolean) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const c = canvas.current;
    if (!open || !c) return;
    const parent = c.parentElement!;
    c.width = parent.clientWidth;
    c.height = parent.clientHeight;
    const ctx = c.getContext('2d');
    if (!ctx) return;
    ctx.lineWidth = 3;
    ctx.lineCap = 'round';
    ctx.strokeStyle = '#e03131';
    let drawing = false;
    const at = (e: PointerEvent) => {
      const r = c.getBoundingClientRect();
      return [e.clientX - r.left, e.clientY - r.top] as const;
    };
    const down = (e: PointerEvent) => {
      drawing = true;
      c.setPointerCapture?.(e.pointerId);
      ctx.beginPath();
      ctx.moveTo(...at(e));
    };
    const move = (e: PointerEvent) => {
      if (!drawing) return;
      ctx.lineTo(...at(e));
      ctx.stroke();
    };
    const up = () => {
      drawing = false;
    };
    c.addEventListener('pointerdown', down);
    c.addEventListener('pointermove', move);
    c.addEventListener('pointerup', up);
    c.addEventListener('pointerleave', up);
    return () => {
      c.removeEventListener('pointerdown', down);
      c.removeEventListener('pointermove', move);
      c.removeEventListener('pointerup', up);
      c.removeEventListener('pointerleave', up);
    };
  }, [open]);
  return canvas;
}

export interface PdfViewerProps {
  /** Where the document is fetched from, unless its bytes are given. */
  url?: string;
  /** The document itself, for pages that fetched it themselves. */
  data?: Uint8Array;
  /** Shown until the document names itself. */
  title?: string;
}

export function PdfViewer({ url = '', data: given, title }: PdfViewerProps) {
  const online = useOnline();
  const { showToast } = useToast();
  const [attempt, setAttempt] = useState(0);
  const [load, setLoad] = useState<Load>({ state: 'loading' });
  const [zoom, setZoom] = useState(1);
  const [current, setCurrent] = useState(1);
  const [width, setWidth] = useState(0);
  const [renderFailed, setRenderFailed] = useState(false);
  const [board, setBoard] = useState(false);
  const [tag, setTag] = useState<string | null>(null);
  const box = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const pages = useRef<(HTMLCanvasElement | null)[]>([]);
  const zoomRef = useRef(zoom);
  zoomRef.current = zoom;
  const whiteboard = useWhiteboard(board);
  const { fullScreen, toggleFullScreen } = usePlayerFullScreen(box);

  // Load (and reload on Retry) the document.
  useEffect(() => {
    const ctrl = new AbortController();
    let doc: PDFDocumentProxy | null = null;
    let live = true;
    setLoad({ state: 'loading' });
    setRenderFailed(false);
    setCurrent(1);
    (async () => {
      try {
        const [lib, linux, data] = await Promise.all([loadPdfJs(), linuxRendering(), given ? given.slice() : fetchPdfBytes(url, ctrl.signal)]);
        const task = lib.getDocument({ data, isOffscreenCanvasSupported: !linux });
        doc = await task.promise;
        let named = '';
        try {
          const meta = await doc.getMetadata();
          named = String((meta?.info as { Title?: unknown } | undefined)?.Title ?? '').trim();
        } catch {
          // a document without metadata keeps the given title
        }
        if (!live) return;
        setLoad({ state: 'ready', doc, title: named || title || 'Document', linux });
      } catch (e) {
        if (!live || (e as Error)?.name === 'AbortError') return;
        const text = e instanceof Error && e.message ? e.message : 'Failed to load PDF';
        setLoad({ state: 'failed', error: text });
        if (navigator.onLine !== false) showToast('error', 'Failed to load PDF. Please try again.');
      }
    })();
    return () => {
      live = false;
      ctrl.abort();
      void doc?.destroy();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [url, given, attempt]);

  const doc = load.state === 'ready' ? load.doc : null;
  const count = doc?.numPages ?? 0;

  // The viewer's width decides the page width.
  useEffect(() => {
    const el = scroller.current;
    if (!el) return;
    const measure = () => setWidth(el.clientWidth);
    measure();
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, [load.state]);

  // Render every page at the laid-out width.
  useEffect(() => {
    if (load.state !== 'ready' || !width) return;
    const { doc: d, linux } = load;
    let live = true;
    const tasks: { cancel: () => void }[] = [];
    const ratio = linux ? 1 : window.devicePixelRatio || 1;
    (async () => {
      try {
        for (let i = 1; i <= d.numPages && live; i++) {
          const page = await d.getPage(i);
          const canvas = pages.current[i - 1];
          if (!canvas || !live) continue;
          const base = page.getViewport({ scale: 1 });
          const cssWidth = pageWidth(width, zoom);
          const viewport = page.getViewport({ scale: (cssWidth / base.width) * ratio });
          canvas.width = Math.floor(viewport.width);
          canvas.height = Math.floor(viewport.height);
          canvas.style.width = `${Math.floor(cssWidth)}px`;
          canvas.style.height = `${Math.floor(viewport.height / ratio)}px`;
          const ctx = canvas.getContext('2d');
          if (!ctx) throw new Error('no canvas');
          const task = page.render({ canvasContext: ctx, viewport });
          tasks.push(task);
          await task.promise;
        }
      } catch (e) {
        if (live && (e as Error)?.name !== 'RenderingCancelledException') setRenderFailed(true);
      }
    })();
    return () => {
      live = false;
      for (const t of tasks) t.cancel();
    };
  }, [load, width, zoom]);

  // The current page is the one at least half in view, watched from shortly after load.
  useEffect(() => {
    if (!count) return;
    let io: IntersectionObserver | null = null;
    const timer = setTimeout(() => {
      io = new IntersectionObserver(
        (entries) => {
          for (const e of entries) if (e.isIntersecting) setCurrent(Number((e.target as HTMLElement).dataset.page));
        },
        { root: scroller.current, threshold: 0.5 },
      );
      for (const c of pages.current.slice(0, count)) if (c) io.observe(c);
    }, observeAfterMs);
    return () => {
      clearTimeout(timer);
      io?.disconnect();
    };
  }, [count]);

  const goTo = useCallback(
    (n: number) => {
      if (!count) return;
      const target = Math.min(count, Math.max(1, n));
      setCurrent(target);
      pages.current[target - 1]?.scrollIntoView({ block: 'start' });
    },
    [count],
  );
  const currentRef = useRef(current);
  currentRef.current = current;

  // Keys page through the document, except while typing in a field.
  useEffect(() => {
    if (!count) return;
    const onKey = (e: KeyboardEvent) => {
      if (isTyping(e.target) || e.altKey || e.ctrlKey || e.metaKey) return;
      const c = currentRef.current;
      const moves: Record<string, number> = { ArrowLeft: c - 1, ArrowUp: c - 1, PageUp: c - 1, ArrowRight: c + 1, ArrowDown: c + 1, PageDown: c + 1, Home: 1, End: count };
      if (!(e.key in moves)) return;
      e.preventDefault();
      goTo(moves[e.key]);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [count, goTo]);

  // Ctrl + wheel and two-finger pinch zoom.
  useEffect(() => {
    const el = scroller.current;
    if (!el || !count) return;
    const onWheel = (e: WheelEvent) => {
      if (!e.ctrlKey) return;
      e.preventDefault();
      setZoom((z) => wheelZoom(z, e.deltaY));
    };
    let last: number | null = null;
    const distance = (t: TouchList) => Math.hypot(t[0].clientX - t[1].clientX, t[0].clientY - t[1].clientY);
    const onTouchMove = (e: TouchEvent) => {
      if (e.touches.length !== 2) return;
      e.preventDefault();
      const d = distance(e.touches);
      if (last !== null) {
        const change = d - last;
        setZoom((z) => pinchZoom(z, change));
      }
      last = d;
    };
    const onTouchEnd = () => {
      last = null;
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    el.addEventListener('touchmove', onTouchMove, { passive: false });
    el.addEventListener('touchend', onTouchEnd);
    return () => {
      el.removeEventListener('wheel', onWheel);
      el.removeEventListener('touchmove', onTouchMove);
      el.removeEventListener('touchend', onTouchEnd);
    };
  }, [count]);

  useEffect(() => {
    if (!tag) return;
    const t = setTimeout(() => setTag(null), tagMs);
    return () => clearTimeout(t);
  }, [tag]);

  const exportBoard = async () => {
    const c = whiteboard.current;
    if (!c) return;
    const blob = await new Promise<Blob | null>((resolve) => c.toBlob(resolve, 'image/png'));
    if (!blob) return;
    try {
      await exportFile(blob, 'whiteboard.png', (type, message, options) => showToast(type, message, options), 'Whiteboard exported successfully');
    } catch {
      return;
    }
    setTag('Saved');
  };
  const clearBoard = () => {
    const c = whiteboard.current;
    c?.getContext('2d')?.clearRect(0, 0, c.width, c.height);
    showToast('success', 'Whiteboard cleared successfully');
    setTag('Cleared');
  };

  if (load.state === 'failed') {
    return <OfflineNotice subject="PDF" online={online} error={load.error} onRetry={() => setAttempt((a) => a + 1)} />;
  }
  if (load.state === 'loading') return <LoadingState label="Loading PDF..." />;

  const fsLabel = fullScreen ? 'Exit Fullscreen' : 'Enter Fullscreen';
  return (
    <div ref={box} className="pdf-viewer">
      <Group justify="space-between" px="sm" py={6} gap="xs" wrap="wrap" className="pdf-toolbar">
        <Text fw={600} size="sm" truncate maw={280} className="pdf-title" title={load.title}>
          {load.title}
        </Text>
        <Group gap={4} wrap="nowrap">
          <Control label="First Page" onClick={() => goTo(1)} disabled={current <= 1}>
            <IconChevronsLeft size={iconSize.inline} />
          </Control>
          <Control label="Previous Page" onClick={() => goTo(current - 1)} disabled={current <= 1}>
            <IconChevronLeft size={iconSize.inline} />
          </Control>
          <Text size="sm" className="pdf-page-status" aria-live="polite">{`Page ${current} of ${count}`}</Text>
          <Control label="Next Page" onClick={() => goTo(current + 1)} disabled={current >= count}>
            <IconChevronRight size={iconSize.inline} />
          </Control>
          <Control label="Last Page" onClick={() => goTo(count)} disabled={current >= count}>
            <IconChevronsRight size={iconSize.inline} />
          </Control>
        </Group>
        <Group gap={4} wrap="nowrap">
          <Control label="Zoom Out" onClick={() => setZoom(zoomOut)} disabled={zoom <= clampZoom(0)}>
            <IconZoomOut size={iconSize.inline} />
          </Control>
          <Text size="sm" className="pdf-zoom" miw={44} ta="center">
            {zoomPercent(zoom)}
          </Text>
          <Control label="Zoom In" onClick={() => setZoom(zoomIn)} disabled={zoom >= clampZoom(Infinity)}>
            <IconZoomIn size={iconSize.inline} />
          </Control>
          <Control label="Reset Zoom" onClick={() => setZoom(1)}>
            <IconZoomReset size={iconSize.inline} />
          </Control>
          <Control label={board ? 'Close Whiteboard' : 'Open Whiteboard'} onClick={() => setBoard((b) => !b)}>
            {board ? <IconX size={iconSize.inline} /> : <IconPencil size={iconSize.inline} />}
          </Control>
          <Control label={fsLabel} onClick={() => void toggleFullScreen()}>
            {fullScreen ? <IconMinimize size={iconSize.inline} /> : <IconMaximize size={iconSize.inline} />}
          </Control>
        </Group>
      </Group>
      {board ? (
        <Group px="sm" pb={6} gap="xs" className="pdf-whiteboard-bar">
          <Button size="compact-sm" variant="light" leftSection={<IconDownload size={iconSize.inline} />} onClick={() => void exportBoard()}>
            Export Whiteboard
          </Button>
          <Button size="compact-sm" variant="subtle" color="red" leftSection={<IconEraser size={iconSize.inline} />} onClick={clearBoard}>
            Clear Whiteboard
          </Button>
          {tag ? (
            <Badge color={tag === 'Saved' ? 'green' : 'gray'} variant="light" className="pdf-whiteboard-tag">
              {tag}
            </Badge>
          ) : null}
        </Group>
      ) : null}
      <div ref={scroller} className="pdf-scroll">
        {renderFailed ? (
          <Text role="alert" c="red" ta="center" py="xl">
            {renderFailedText}
          </Text>
        ) : null}
        {Array.from({ length: count }, (_, i) => (
          <canvas
            key={i}
            ref={(el) => {
              pages.current[i] = el;
            }}
            className="pdf-page"
            data-page={i + 1}
            aria-label={`Page ${i + 1}`}
            role="img"
          />
        ))}
        {board ? <canvas ref={whiteboard} className="pdf-whiteboard" aria-label="Whiteboard" /> : null}
      </div>
    </div>
  );
}
