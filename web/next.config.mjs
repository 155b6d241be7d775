// Static export packed into the executable; every route becomes route/index.html.
// The IDE's TypeScript declarations (public/ts-lib) and the PDF worker (public/pdfjs) are laid
// out before each build.
import './scripts/ts-lib.mjs';
import './scripts/pdf-worker.mjs';
import './scripts/draco-decoder.mjs';
const missingBase =
  '❌ NEXT_PUBLIC_BASE_URL must be set in production! Check your .env.production file.';

if (!process.env.NEXT_PUBLIC_BASE_URL) {
  throw new Error(missingBase);
}

/** @type {import('next').NextConfig} */
const config = {
  output: 'export',
  trailingSlash: true,
  reactStrictMode: true,
  poweredByHeader: false,
  images: { unoptimized: true },
  // The test build writes its export beside the release one.
  ...(process.env.TAMSKET_EXPORT_DIR ? { distDir: process.env.TAMSKET_EXPORT_DIR } : {}),
  eslint: { ignoreDuringBuilds: true },
  experimental: { cpus: 2 },
};

export default config;
