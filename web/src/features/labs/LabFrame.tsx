// A lab in a frame: the device copy when there is one, else its online address; a placeholder
// saying why when it cannot be shown now. Used by the viewers, course pages and My Labs.
import { useEffect, useState, type CSSProperties } from 'react';
import { Box, Center, Loader } from '@mantine/core';
import { EmptyState, LoadingState } from '@/ui';
import { IconFlask, IconWifiOff, iconSize } from '@/ui/icons';
import { useOnline } from '@/lib/cache/useOnline';
import { embeddingOf, isSafeLabAddress, labAccessKey, onlineAddress, openFailed, useDuzivevLabs, type AddressOptions, type LabRecord } from '@/features/labs';

/** The frame itself, with a spinner until its page has loaded. */
export function LabIframe({ src, title, style }: { src: string; title: string; style?: CSSProperties }) {
  const [loaded, setLoaded] = useState(false);
  useEffect(() => setLoaded(false), [src]);
  return (
    <Box pos="relative" h="100%" w="100%" style={style}>
      {loaded ? null : (
        <Center pos="absolute" inset={0} role="status" aria-label="Loading lab">
          <Loader />
        </Center>
      )}
      <iframe
        className="lab-frame"
        src={src}
        title={title}
        allow="camera; microphone; fullscreen"
        allowFullScreen
        onLoad={() => setLoaded(true)}
        style={{ border: 0, width: '100%', height: '100%', display: 'block' }}
      />
    </Box>
  );
}

/** The online address with the access key when it leads to the IDE; null while it is worked out. */
export function useOnlineAddress(lab: Pick<LabRecord, 'url' | 'is_saved' | 'is_external'>, o: Omit<AddressOptions, 'accessKey'> = {}): string | null {
  const needsKey = /\/ide/i.test(String(lab.url ?? ''));
  const [key, setKey] = useState<string | null>(null);
  useEffect(() => {
    if (!needsKey) return;
    let live = true;
    void labAccessKey.get().then((k) => live && setKey(k));
    return () => {
      live = false;
    };
  }, [needsKey]);
  if (needsKey && key === null) return null;
  return onlineAddress(lab, { ...o, accessKey: key });
}

export interface LabFrameProps {
  lab: LabRecord;
  exampleId?: unknown;
  userId?: number | string | null;
  style?: CSSProperties;
}

export function LabFrame({ lab, exampleId, userId, style }: LabFrameProps) {
  const state = useDuzivevLabs();
  const online = useOnline();
  const address = useOnlineAddress(lab, { exampleId, userId });
  const shown = embeddingOf(lab, state, online, address, exampleId);
  if (shown.kind === 'frame') {
    if (!shown.duzivev && !isSafeLabAddress(shown.src)) return <EmptyState title={openFailed} icon={<IconFlask size={iconSize.state} stroke={1.5} />} />;
    return <LabIframe src={shown.src} title={lab.name} style={style} />;
  }
  if (shown.busy) return <LoadingState label={[shown.title, shown.message].filter(Boolean).join(' ')} />;
  return <EmptyState title={shown.title} message={shown.message} icon={online ? <IconFlask size={iconSize.state} stroke={1.5} /> : <IconWifiOff size={iconSize.state} stroke={1.5} />} />;
}
