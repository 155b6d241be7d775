import { useEffect, useState, type ComponentType } from 'react';
import dynamic from 'next/dynamic';
import type { Area, CropperProps } from 'react-easy-crop';
import { Box, Button, Slider, Text } from '@mantine/core';
import { Dialog } from './Dialog';
import { LoadingState } from './states';

// The cropping frame's library loads when a picture is chosen, not with the page.
type FrameProps = Pick<CropperProps, 'image' | 'crop' | 'zoom' | 'aspect' | 'onCropChange' | 'onZoomChange' | 'onCropComplete'>;
const Cropper = dynamic(() => import('react-easy-crop').then((m) => m.default as unknown as ComponentType<FrameProps>), {
  ssr: false,
  loading: () => <LoadingState label="Loading picture" />,
});

export interface CropDialogProps {
  /** The picture to crop; the dialog is open while one is given. */
  file: File | Blob | null;
  /** Width over height of the crop frame (1 for square). */
  aspect: number;
  /** Size of the picture handed back, in pixels; the crop's own size when absent. */
  output?: { width: number; height: number };
  /** JPEG unless told otherwise. */
  type?: 'image/jpeg' | 'image/png' | 'image/webp';
  title?: string;
  confirmLabel?: string;
  onCancel: () => void;
  onCropped: (picture: Blob) => void;
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('The picture could not be read.'));
    img.src = src;
  });
}

/** Draws the chosen area of the picture at the output size. */
export async function cropPicture(src: string, area: Area, output: { width: number; height: number } | undefined, type: string): Promise<Blob> {
  const img = await loadImage(src);
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(output?.width ?? area.width));
  canvas.height = Math.max(1, Math.round(output?.height ?? area.height));
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('The picture could not be cropped.');
  ctx.drawImage(img, area.x, area.y, area.width, area.height, 0, 0, canvas.width, canvas.height);
  return new Promise((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('The picture could not be cropped.'))), type, 0.92));
}

/**
 * "Crop the image": a fixed-shape frame over the picture, moved by dragging and sized with the
 * zoom slider (or the mouse wheel); hands back the cropped picture as a Blob.
 */
export function CropDialog({ file, aspect, output, type = 'image/jpeg', title = 'Crop the image', confirmLabel = 'Crop', onCancel, onCropped }: CropDialogProps) {
  const [src, setSrc] = useState<string | null>(null);
  const [crop, setCrop] = useState({ x: 0, y: 0 });
  const [zoom, setZoom] = useState(1);
  const [area, setArea] = useState<Area | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!file) return setSrc(null);
    const url = URL.createObjectURL(file);
    setSrc(url);
    setCrop({ x: 0, y: 0 });
    setZoom(1);
    setArea(null);
    setError(null);
    return () => URL.revokeObjectURL(url);
  }, [file]);
  const confirm = async () => {
    if (!src || !area) return;
    setBusy(true);
    try {
      onCropped(await cropPicture(src, area, output, type));
    } catch (e) {
      setError(e instanceof Error ? e.message : 'The picture could not be cropped.');
    } finally {
      setBusy(false);
    }
  };
  return (
    <Dialog
      opened={Boolean(file)}
      onClose={() => !busy && onCancel()}
      title={title}
      size="lg"
      actions={
        <>
          <Button variant="default" onClick={onCancel} disabled={busy}>
            Cancel
          </Button>
          <Button onClick={() => void confirm()} loading={busy} disabled={!area}>
            {confirmLabel}
          </Button>
        </>
      }
    >
      <Box pos="relative" h={340} bg="dark.7" style={{ borderRadius: 'var(--mantine-radius-sm)', overflow: 'hidden' }}>
        {src ? <Cropper image={src} crop={crop} zoom={zoom} aspect={aspect} onCropChange={setCrop} onZoomChange={setZoom} onCropComplete={(_a, pixels) => setArea(pixels)} /> : null}
      </Box>
      <Slider aria-label="Zoom" label={null} min={1} max={3} step={0.05} value={zoom} onChange={setZoom} />
      {error ? (
        <Text c="red" size="sm" role="alert">
          {error}
        </Text>
      ) : null}
    </Dialog>
  );
}
