// Sharing a published test: its link on this interface and the QR picture's file name.

/** The instruction page of the test on the interface's own origin. */
export const shareLink = (origin: string, testId: string) => `${origin}/test/instruction?id=${encodeURIComponent(testId)}`;

/** "{title with blanks as _}-qr.png", or "test-qr.png" without a title. */
export function qrFileName(title: string): string {
  const t = title.trim();
  return t ? `${t.replace(/\s+/g, '_')}-qr.png` : 'test-qr.png';
}

export const linkCopiedText = 'Link copied to clipboard!';
export const qrCopiedText = 'QR Code copied to clipboard!';
export const linkCopyFailedText = 'Could not copy the link. Select it and copy it by hand.';
export const qrCopyFailedText = 'Could not copy the QR code here. Use "Download Image" instead.';
