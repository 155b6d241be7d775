// Steps 2 and 3: what to expect, the camera check, and the photo that opens the interview.
import { useCallback, useEffect, useRef, useState } from 'react';
import { Alert, Box, Button, Group, List, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { Dialog, SectionCard, StatusBadge } from '@/ui';
import { IconCamera, IconCheck } from '@/ui/icons';
import { reviewPhoto } from '@/features/interview/ai';
import { cameraHints, captureJpeg, currentSystem, openCamera, stopStream, streamLive } from './media';

const checklist = ['Camera and mic on', 'Dress the part', 'Stable internet', 'Quiet room', 'Look at the camera', "Don't refresh or close"];
const steps = [
  ['Listen', 'Velda reads the question out loud.'],
  ['Prepare', 'Up to 2 minutes to think. Start whenever you are ready.'],
  ['Answer', '1 minute on the record. Submit early once you are done.'],
] as const;

type Camera = { state: 'starting' } | { state: 'on' } | { state: 'blocked'; retried: boolean; denied: boolean };

export interface Photo {
  dataUrl: string;
  review: string[] | null;
}

interface Props {
  count: number;
  /** The live stream, kept by the interview for the questions that follow. */
  streamRef: React.MutableRefObject<MediaStream | null>;
  onReady: (photo: Photo) => void;
}

export function DeviceCheck({ count, streamRef, onReady }: Props) {
  const videoRef = useRef<HTMLVideoElement>(null);
  const [camera, setCamera] = useState<Camera>({ state: 'starting' });
  const [retrying, setRetrying] = useState(false);
  const [countdown, setCountdown] = useState<number | null>(null);
  const [checking, setChecking] = useState(false);
  const [refused, setRefused] = useState(false);

  // left for the step before while the camera was still starting: that camera goes off again
  const gone = useRef(false);
  useEffect(() => {
    gone.current = false;
    return () => {
      gone.current = true;
    };
  }, []);

  const start = useCallback(async (retried: boolean) => {
    try {
      if (!streamLive(streamRef.current)) {
        stopStream(streamRef.current);
        const opened = await openCamera();
        if (gone.current) {
          stopStream(opened);
          return false;
        }
        streamRef.current = opened;
      }
      setCamera({ state: 'on' });
      return true;
    } catch (e) {
      const denied = (e as DOMException)?.name === 'NotAllowedError' || (e as DOMException)?.name === 'SecurityError';
      setCamera({ state: 'blocked', retried, denied });
      return false;
    }
  }, [streamRef]);

  useEffect(() => {
    void start(false);
  }, [start]);

  // the preview is rendered anew after the blocked view
  useEffect(() => {
    if (camera.state === 'on' && videoRef.current && videoRef.current.srcObject !== streamRef.current) videoRef.current.srcObject = streamRef.current;
  }, [camera.state, streamRef]);

  const capture = async () => {
    if (!streamLive(streamRef.current) && !(await start(camera.state === 'blocked'))) return;
    for (let n = 3; n > 0; n--) {
      setCountdown(n);
      await new Promise((r) => setTimeout(r, 1000));
    }
    setCountdown(null);
    const video = videoRef.current;
    if (!video) return;
    const dataUrl = captureJpeg(video);
    localStorage.setItem('profile_image', dataUrl);
    setChecking(true);
    const verdict = await reviewPhoto(dataUrl.slice(dataUrl.indexOf(',') + 1));
    setChecking(false);
    if (!verdict.accepted) {
      setRefused(true);
      return;
    }
    if (verdict.review) localStorage.setItem('profile_review', JSON.stringify(verdict.review));
    else localStorage.removeItem('profile_review');
    onReady({ dataUrl, review: verdict.review });
  };

  const retry = async () => {
    setRetrying(true);
    await start(true);
    setRetrying(false);
  };

  const busy = countdown !== null || checking;
  return (
    <Stack gap="md">
      <Group justify="space-between">
        <Title order={1} fz="h2">Before you start</Title>
        <Group gap="xs">
          <StatusBadge tone="info">{`${count} questions`}</StatusBadge>
          <StatusBadge tone="neutral">{`up to ${3 * count} min`}</StatusBadge>
        </Group>
      </Group>
      <SimpleGrid cols={{ base: 1, sm: 3 }}>
        {steps.map(([title, note]) => (
          <SectionCard key={title} title={title}>
            <Text size="sm">{note}</Text>
          </SectionCard>
        ))}
      </SimpleGrid>
      <SimpleGrid cols={{ base: 1, md: 2 }} spacing="lg">
        <Stack gap="xs">
          {camera.state === 'blocked' ? (
            <BlockedCamera camera={camera} retrying={retrying} onRetry={() => void retry()} />
          ) : (
            <Box pos="relative" className="camera-preview">
              <video ref={videoRef} autoPlay muted playsInline style={{ width: '100%', borderRadius: 8, background: '#000', transform: 'scaleX(-1)' }} aria-label="Your camera" />
              <Box pos="absolute" style={{ inset: '12% 30%', border: '3px dashed rgba(255,255,255,0.8)', borderRadius: '50%' }} aria-hidden />
              {countdown !== null ? (
                <Text pos="absolute" top="45%" w="100%" ta="center" fz={28} fw={700} c="white" role="status">{`Hold still… ${countdown}`}</Text>
              ) : null}
            </Box>
          )}
          <Text size="sm" c="dimmed">Keep your face inside the outline. Velda takes a photo after 3 seconds to review your presentation.</Text>
          <Group gap="xs">
            <IconCamera size={16} aria-hidden />
            <Text size="sm" role="status">{camera.state === 'starting' ? 'Starting your camera…' : camera.state === 'on' ? 'Camera on' : 'Camera off'}</Text>
          </Group>
        </Stack>
        <Stack gap="sm">
          <SectionCard title="Checklist">
            <List spacing={4} icon={<IconCheck size={14} aria-hidden />}>
              {checklist.map((c) => <List.Item key={c}>{c}</List.Item>)}
            </List>
          </SectionCard>
          {checking ? <Alert color="blue">Checking your framing…</Alert> : null}
          <Button size="md" onClick={() => void capture()} disabled={busy || camera.state === 'starting'} loading={checking}>
            Capture photo and start interview
          </Button>
        </Stack>
      </SimpleGrid>
      <Dialog
        opened={refused}
        onClose={() => setRefused(false)}
        title="We couldn't see your face clearly"
        actions={<Button onClick={() => setRefused(false)}>Try again</Button>}
      >
        <Text>Move your face in front of the camera and try again.</Text>
        <Stack gap={2}>
          <Text size="sm">• Sit facing the camera, inside the outline</Text>
          <Text size="sm">• Turn on a light in front of you, not behind</Text>
          <Text size="sm">• Make sure nothing is covering the lens</Text>
        </Stack>
      </Dialog>
    </Stack>
  );
}

function BlockedCamera({ camera, retrying, onRetry }: { camera: Extract<Camera, { state: 'blocked' }>; retrying: boolean; onRetry: () => void }) {
  const system = currentSystem();
  return (
    <Alert color="red" title="Camera access is blocked" className="camera-blocked">
      <Stack gap="xs">
        <Text size="sm">Allow camera and microphone access for this app in your device settings, then try again.</Text>
        {camera.retried ? (
          <Text size="sm" fw={600}>
            {camera.denied ? "Still blocked. Your device won't ask again, so turn on access in the settings below." : "Couldn't start the camera. Close other apps using it, then try again."}
          </Text>
        ) : null}
        <Text size="sm">{cameraHints[system]}</Text>
        <Group>
          <Button size="xs" onClick={onRetry} loading={retrying}>
            {retrying ? 'Checking…' : 'Try again'}
          </Button>
        </Group>
      </Stack>
    </Alert>
  );
}
