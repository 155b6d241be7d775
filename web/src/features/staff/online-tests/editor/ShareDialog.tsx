// "Share Test Link": the link as text with "Copy", and as a QR code to download or copy.
import { useEffect, useRef, useState } from 'react';
import dynamic from 'next/dynamic';
import { Box, Button, Center, Group, Stack, Text } from '@mantine/core';
import { Dialog, LoadingState, TextField } from '@/ui';
import { IconCopy, IconDownload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { exportFile } from '@/lib/native/fileExport';
import { linkCopiedText, linkCopyFailedText, qrCopiedText, qrCopyFailedText, qrFileName, shareLink } from '@/features/staff/online-tests/editor/share';

// The QR code's library loads when the dialog opens; the picture's buttons wait for its canvas.
const QrCode = dynamic(() => import('./QrCode'), { ssr: false, loading: () => <LoadingState label="Loading QR code" /> });

const pngOf = (canvas: HTMLCanvasElement | null) =>
  new Promise<Blob>((resolve, reject) => {
    if (!canvas) return reject(new Error('no QR code'));
    canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('no QR code'))), 'image/png');
  });

export function ShareDialog({ opened, onClose, testId, title }: { opened: boolean; onClose: () => void; testId: string; title: string }) {
  const { showToast } = useToast();
  const link = shareLink(window.location.origin, testId);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [copied, setCopied] = useState(false);
  const [drawn, setDrawn] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const t = window.setTimeout(() => setCopied(false), 1000);
    return () => window.clearTimeout(t);
  }, [copied]);

  const copyLink = async () => {
    try {
      await navigator.clipboard.writeText(link);
      setCopied(true);
      showToast('success', linkCopiedText);
    } catch {
      showToast('error', linkCopyFailedText);
    }
  };
  const download = async () => {
    try {
      await exportFile(await pngOf(canvas.current), qrFileName(title), showToast);
    } catch {
      // exportFile has said why
    }
  };
  const copyImage = async () => {
    try {
      // the desktop web view may refuse pictures on the clipboard; never claim success then
      if (typeof ClipboardItem === 'undefined' || !navigator.clipboard?.write) throw new Error('no image clipboard');
      await navigator.clipboard.write([new ClipboardItem({ 'image/png': pngOf(canvas.current) })]);
      showToast('success', qrCopiedText);
    } catch {
      showToast('error', qrCopyFailedText);
    }
  };

  return (
    <Dialog opened={opened} onClose={onClose} title="Share Test Link">
      <Stack gap="md">
        <Group align="flex-end" wrap="nowrap">
          <TextField label="Sharing link" value={link} readOnly style={{ flex: 1 }} onFocus={(e) => e.currentTarget.select()} />
          <Button variant="light" leftSection={<IconCopy size={iconSize.inline} />} onClick={() => void copyLink()}>
            {copied ? 'Copied' : 'Copy'}
          </Button>
        </Group>
        <Text size="sm" fw={500}>
          QR Code
        </Text>
        <Center>
          <Box p="sm" bg="white" style={{ borderRadius: 'var(--mantine-radius-sm)' }}>
            <QrCode canvasRef={canvas} value={link} onDrawn={setDrawn} />
          </Box>
        </Center>
        <Group justify="center">
          <Button variant="default" leftSection={<IconDownload size={iconSize.inline} />} disabled={!drawn} onClick={() => void download()}>
            Download Image
          </Button>
          <Button variant="default" leftSection={<IconCopy size={iconSize.inline} />} disabled={!drawn} onClick={() => void copyImage()}>
            Copy Image
          </Button>
        </Group>
      </Stack>
    </Dialog>
  );
}
