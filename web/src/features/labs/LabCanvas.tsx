// The canvas of My Labs: the selected lab in a frame laid out 1,180 px wide and shrunk to the
// panel, with full screen (the window's own, inside the shell) and the full page.
import { useEffect, useRef, useState } from 'react';
import { useRouter } from 'next/router';
import { Box, Button, Group, Text } from '@mantine/core';
import { EmptyState } from '@/ui';
import { IconExternalLink, IconFlask, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { LabFrame, useOnlineAddress } from '@/features/labs/LabFrame';
import { useFullScreen } from '@/hooks/useFullScreen';
import { useOnline } from '@/lib/cache/useOnline';
import { duzivevViewerRoute, embeddingOf, isSafeLabAddress, openErrorText, openLabLink, useDuzivevLabs, type LabRecord } from '@/features/labs';
import { canvasScale, canvasWidth } from './myLabs';

export interface CanvasLab {
  lab: LabRecord;
  exampleId: string | null;
}

const canvasHeight = '72vh';

/** The panel's width, followed as it changes. */
function usePanelWidth() {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    setWidth(el.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const o = new ResizeObserver(() => setWidth(el.clientWidth));
    o.observe(el);
    return () => o.disconnect();
  }, []);
  return { ref, width };
}

function Canvas({ lab, exampleId, userId }: CanvasLab & { userId: number | string | null }) {
  const router = useRouter();
  const { showToast } = useToast();
  const state = useDuzivevLabs();
  const online = useOnline();
  const address = useOnlineAddress(lab, { exampleId, userId });
  const shown = embeddingOf(lab, state, online, address, exampleId);
  const [expanded, setExpanded] = useState(false);
  const { tryEnterFullScreen, exitFullScreen } = useFullScreen(() => setExpanded(false));
  const { ref, width } = usePanelWidth();
  const scale = expanded ? 1 : canvasScale(width);

  const leave = () => {
    setExpanded(false);
    void exitFullScreen().catch(() => undefined);
  };
  useEffect(() => {
    if (!expanded) return;
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && leave();
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [expanded]);

  // only an address the frame may show is opened on its own
  const fullPage = shown.kind === 'frame' && (shown.duzivev || isSafeLabAddress(shown.src)) ? shown : null;
  const openFullPage = () => {
    if (!fullPage) return;
    if (fullPage.duzivev) void router.push(duzivevViewerRoute(lab.id, exampleId));
    else openLabLink(fullPage.src, { navigate: (p) => router.push(p) }).catch((e) => showToast('error', openErrorText(e)));
  };

  const frameBox = scale < 1 ? { width: canvasWidth, height: `calc(${canvasHeight} / ${scale})`, transform: `scale(${scale})`, transformOrigin: '0 0' } : { width: '100%', height: '100%' };

  return (
    <Box
      className="lab-canvas"
      data-expanded={expanded ? 'true' : undefined}
      style={expanded ? { position: 'fixed', inset: 0, zIndex: 400, background: 'var(--mantine-color-body)', display: 'flex', flexDirection: 'column' } : undefined}
    >
      <Group justify="space-between" gap="xs" p="xs" wrap="nowrap">
        <Text fw={600} truncate className="lab-canvas-title">
          {lab.name}
        </Text>
        <Group gap="xs" wrap="nowrap">
          {expanded ? (
            <Button size="xs" variant="default" onClick={leave}>
              Exit fullscreen
            </Button>
          ) : (
            <Button
              size="xs"
              variant="default"
              onClick={() => {
                setExpanded(true);
                void tryEnterFullScreen();
              }}
            >
              Fullscreen
            </Button>
          )}
          <Button size="xs" variant="default" leftSection={<IconExternalLink size={iconSize.inline} />} onClick={openFullPage} disabled={!fullPage}>
            Full page
          </Button>
        </Group>
      </Group>
      <Box ref={ref} className="lab-canvas-panel" data-scale={scale} style={{ height: expanded ? undefined : canvasHeight, flex: expanded ? 1 : undefined, overflow: 'hidden', position: 'relative' }}>
        <Box style={frameBox}>
          <LabFrame key={`${lab.id}:${exampleId ?? ''}`} lab={lab} exampleId={exampleId ?? undefined} userId={userId} />
        </Box>
      </Box>
    </Box>
  );
}

export function LabCanvas({ selected, userId }: { selected: CanvasLab | null; userId: number | string | null }) {
  if (!selected) {
    return (
      <Box className="lab-canvas" style={{ minHeight: canvasHeight, display: 'flex', alignItems: 'center', justifyContent: 'center' }}>
        <EmptyState icon={<IconFlask size={iconSize.state} stroke={1.5} />} title="No lab open" message="Pick a lab from the list to run it here." />
      </Box>
    );
  }
  return <Canvas lab={selected.lab} exampleId={selected.exampleId} userId={userId} />;
}
