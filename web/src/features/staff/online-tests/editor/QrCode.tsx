// The share link's QR code, drawn on a canvas that the dialog reads to download or copy it.
import { useEffect, type RefObject } from 'react';
import { QRCodeCanvas } from 'qrcode.react';

export default function QrCode({ value, canvasRef, onDrawn }: { value: string; canvasRef: RefObject<HTMLCanvasElement>; onDrawn: (drawn: boolean) => void }) {
  useEffect(() => {
    onDrawn(true);
    return () => onDrawn(false);
  }, [onDrawn]);
  return <QRCodeCanvas ref={canvasRef} value={value} size={200} level="H" fgColor="#17181B" bgColor="#FFFFFF" marginSize={2} role="img" aria-label="QR Code" />;
}
