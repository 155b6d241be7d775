// One question or option picture: picked, made ready (the counter held meanwhile), then handed to
// the card, which attaches it only when its question or option is still there.
import { useEffect, useMemo, useRef } from 'react';
import { ActionIcon, Button, Group, Image, Tooltip } from '@mantine/core';
import { IconPhoto, IconX, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { httpUrl } from '@/lib/httpUrl';
import { browserCanvas, pictureAccept, preparePicture, changedWhilePreparedText, type PictureCanvas } from '@/features/staff/online-tests/editor/picture';
import { unreadableImageText } from '@/features/staff/online-tests/images';
import { useCards } from './EditorProvider';

/** What a card shows: the attached file, else the first stored address. */
export function usePictureSource(file: File | null | undefined, blob: string[]): string | null {
  const objectUrl = useMemo(() => (file ? URL.createObjectURL(file) : null), [file]);
  useEffect(() => () => {
    if (objectUrl) URL.revokeObjectURL(objectUrl);
  }, [objectUrl]);
  return objectUrl ?? (blob[0] ? httpUrl(blob[0]) : null);
}

export function PictureField({ label, file, blob, disabled, attach, onRemove, canvas = browserCanvas }: {
  label: string;
  file: File | null | undefined;
  blob: string[];
  disabled?: boolean;
  /** Attaches the prepared file; false when its question or option went away meanwhile. */
  attach: (file: File) => boolean;
  onRemove: () => void;
  canvas?: PictureCanvas;
}) {
  const { showToast } = useToast();
  const { pictures } = useCards();
  const input = useRef<HTMLInputElement>(null);
  const src = usePictureSource(file, blob);

  const pick = async (picked: File | undefined) => {
    if (input.current) input.current.value = '';
    if (!picked) return;
    const release = pictures.acquire();
    try {
      const prepared = await preparePicture(picked, canvas);
      if (!prepared.ok) return showToast('error', prepared.message);
      if (!attach(prepared.file)) showToast('error', changedWhilePreparedText);
    } catch {
      showToast('error', unreadableImageText);
    } finally {
      release();
    }
  };

  return (
    <Group gap="xs" wrap="nowrap">
      <input ref={input} type="file" accept={pictureAccept} hidden aria-label={label} onChange={(e) => void pick(e.currentTarget.files?.[0])} />
      <Tooltip label={label}>
        <ActionIcon variant="default" aria-label={label} disabled={disabled} onClick={() => input.current?.click()}>
          <IconPhoto size={iconSize.inline} />
        </ActionIcon>
      </Tooltip>
      {src ? (
        <>
          <Image src={src} alt={label} h={48} w="auto" fit="contain" radius="sm" />
          <Button size="compact-xs" variant="subtle" color="red" disabled={disabled} leftSection={<IconX size={14} />} onClick={onRemove} aria-label={`Remove ${label.toLowerCase()}`}>
            Remove
          </Button>
        </>
      ) : null}
    </Group>
  );
}
