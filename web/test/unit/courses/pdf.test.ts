import { describe, expect, it } from 'vitest';
import { pageWidth, pinchZoom, wheelZoom, zoomIn, zoomOut, zoomPercent } from '@/lib/pdf/zoom';
import { pdfRequestHeaders } from '@/lib/pdf/document';

describe('zoom', () => {
  it.each([
    ['zoom in from 100 %', zoomIn(1), 1.25],
    ['zoom in at the top', zoomIn(3), 3],
    ['zoom out at the bottom', zoomOut(0.5), 0.5],
    ['wheel up', wheelZoom(1, -10), 1.1],
    ['wheel down', wheelZoom(1, 20), 0.8],
    ['a long wheel up stops at 300 %', wheelZoom(2.9, -500), 3],
    ['a long wheel down stops at 50 %', wheelZoom(0.6, 500), 0.5],
    ['pinch apart', pinchZoom(1, 40), 1.2],
    ['pinch together', pinchZoom(1, -40), 0.8],
    ['a wide pinch stops at 300 %', pinchZoom(2, 10_000), 3],
    ['a tight pinch stops at 50 %', pinchZoom(1, -10_000), 0.5],
  ])('%s', (_, got, expected) => {
    expect(got).toBeCloseTo(expected, 5);
  });

  it('lays pages out at 95 % of the viewer less its padding', () => {
    expect(pageWidth(1032, 1)).toBe(950);
    expect(pageWidth(1032, 2)).toBe(1900);
    expect(zoomPercent(1.25)).toBe('125%');
  });
});

describe('document requests', () => {
  it.each([
    ['the API origin', 'https://api.example.test/api/v1/files/a.pdf', true],
    ['the site origin', 'https://api.example.test/docs/a.pdf', true],
    ['object storage', 'https://bucket.s3.amazonaws.com/a.pdf', false],
    ['a look-alike host', 'https://api.example.test.evil.test/a.pdf', false],
    ['a user-info trick', 'https://api.example.test@evil.test/a.pdf', false],
  ])('%s gets the token: %s', (_, url, withToken) => {
    const h = pdfRequestHeaders(url, 'tkn');
    expect(h.Accept).toBe('application/pdf');
    expect(h.Authorization).toBe(withToken ? 'Bearer tkn' : undefined);
  });
});
