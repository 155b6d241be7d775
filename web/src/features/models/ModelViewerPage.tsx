import { useEffect, useRef, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery } from '@tanstack/react-query';
import { ActionIcon, Button, Center, Group, Select, Stack } from '@mantine/core';
import { EmptyState, ErrorState, LoadingState, usePageTitle } from '@/ui';
import { IconArrowLeft, IconCube3dSphere, IconMaximize, IconMinimize, iconSize } from '@/ui/icons';
import { usePlayerFullScreen } from '@/features/courses/lesson/playerFullScreen';
import { httpUrl } from '@/lib/httpUrl';
import { fetchModel, ModelNotFound, type ModelRecord } from '@/features/models/catalogue';
import { playbackSpeeds } from '@/features/models/viewerMath';
import { ThreeModelViewer } from './ThreeModelViewer';

export const cannotOpenText = 'Cannot open model. Please try again later.';

/** The server's `message` when it is plain text (not markup), else the fixed text. */
export function modelErrorText(e: unknown): string {
  const data = (e as { response?: { data?: unknown } } | null)?.response?.data as { message?: unknown } | string | undefined;
  const message = typeof data === 'object' && data ? data.message : undefined;
  if (typeof message === 'string' && message.trim() !== '' && !message.trimStart().startsWith('<')) return message;
  return cannotOpenText;
}

const colour = (v: string | null) => (v && /^#?[0-9a-f]{3,8}$/i.test(v) ? (v.startsWith('#') ? v : `#${v}`) : undefined);

function VideoModel({ url }: { url: string }) {
  const video = useRef<HTMLVideoElement>(null);
  const [speed, setSpeed] = useState('1');
  useEffect(() => {
    if (video.current) video.current.playbackRate = Number(speed);
  }, [speed]);
  return (
    <Stack h="100%" gap="xs" p="sm">
      <video ref={video} src={url} controls autoPlay muted loop playsInline style={{ flex: 1, width: '100%', minHeight: 0, border: 0, background: '#000' }} />
      <Group justify="flex-end">
        <Select
          aria-label="Playback speed"
          data={playbackSpeeds.map((s) => ({ value: String(s), label: `${s}×` }))}
          value={speed}
          onChange={(v) => v && setSpeed(v)}
          allowDeselect={false}
          w={100}
        />
      </Group>
    </Stack>
  );
}

function ModelBody({ model, onFailed }: { model: ModelRecord; onFailed: () => void }) {
  const url = httpUrl(model.attachment_url);
  if (!url) return <ErrorState title={cannotOpenText} />;
  if (model.model_type === 'INTERNAL') return <ThreeModelViewer model={model} url={url} onFailed={onFailed} />;
  if (model.model_type === 'VIDEO') return <VideoModel url={url} />;
  return (
    <div style={{ width: '100%', height: '100%', background: colour(model.hexcode) }}>
      <iframe
        title={model.name || '3D model'}
        src={url}
        sandbox="allow-scripts allow-same-origin allow-forms allow-pointer-lock"
        allow="fullscreen; xr-spatial-tracking"
        style={{ width: '100%', height: '100%', border: 0 }}
      />
    </div>
  );
}

export default function ModelViewerPage() {
  const router = useRouter();
  const id = router.isReady && typeof router.query.id === 'string' ? router.query.id : null;
  const model = useQuery({ queryKey: ['models', 'one', id], queryFn: () => fetchModel(id as string), enabled: id !== null, retry: false });
  const [broken, setBroken] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const { fullScreen, toggleFullScreen } = usePlayerFullScreen(box);
  const [canGoBack, setCanGoBack] = useState(false);
  useEffect(() => setCanGoBack(window.history.length > 1), []);
  usePageTitle(model.data?.name || '3D Model');

  let body;
  if (!router.isReady || (id !== null && model.isLoading)) body = <LoadingState />;
  else if (id === null || (model.isError && model.error instanceof ModelNotFound))
    body = <EmptyState icon={<IconCube3dSphere size={iconSize.state} stroke={1.5} />} title="Model not found" />;
  else if (model.isError) body = <ErrorState title={modelErrorText(model.error)} onRetry={() => model.refetch()} />;
  else if (broken || !model.data) body = <ErrorState title={cannotOpenText} />;
  else body = <ModelBody model={model.data} onFailed={() => setBroken(true)} />;

  return (
    <Stack h="100vh" gap={0} className="model-view-page">
      <Group justify="space-between" p="xs">
        {canGoBack ? (
          <Button variant="subtle" leftSection={<IconArrowLeft size={iconSize.inline} />} onClick={() => router.back()}>
            Back to Models
          </Button>
        ) : null}
      </Group>
      <div ref={box} style={{ flex: 1, minHeight: 0, position: 'relative' }}>
        {body}
        <ActionIcon
          variant="default"
          aria-label={fullScreen ? 'Exit full screen' : 'Full screen'}
          onClick={() => void toggleFullScreen()}
          style={{ position: 'absolute', top: 8, insetInlineEnd: 8, zIndex: 1 }}
        >
          {fullScreen ? <IconMinimize size={iconSize.inline} /> : <IconMaximize size={iconSize.inline} />}
        </ActionIcon>
      </div>
    </Stack>
  );
}
