// Static export packed into the executable; every route becomes route/index.html.
// Laid out before each build: the IDE's TypeScript declarations (public/ts-lib), the PDF worker
// (public/pdfjs), the PDFs' fonts (public/fonts/pdf), the web lab demo's scripts (public/webdev/lib), the SQL lab's engine
// (public/sql-wasm.wasm), the sample sheets of the student and test question uploads
// (public/bulk_students.xlsx, public/bulk_questions.xlsx) and the 3D viewer's decoder (public/draco).
import './scripts/ts-lib.mjs';
import './scripts/pdf-worker.mjs';
import './scripts/pdf-fonts.mjs';
import './scripts/webdev-lib.mjs';
import './scripts/sql-wasm.mjs';
import './scripts/bulk-students.mjs';
import './scripts/bulk-questions.mjs';
import './scripts/draco-decoder.mjs';
import { settingNames, settingsText } from './scripts/export-settings.mjs';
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
  // scripts/web-export runs the type check beside the build instead of before it
  typescript: { ignoreBuildErrors: Boolean(process.env.TAMSKET_TYPES_CHECKED_APART) },
  // The traced server files serve only a server deployment; tracing them kept the build's main
  // process busy for minutes while the page workers waited on it.
  outputFileTracing: false,
  experimental: { cpus: 2 },
  webpack(cfg, { webpack, isServer, nextRuntime }) {
    // The settings the test export changes are read from one JSON text rather than inlined one by
    // one: a literal the minifier folds into a condition could not be swapped afterwards.
    const define = cfg.plugins.find((p) => p instanceof webpack.DefinePlugin && 'process.env.NEXT_PUBLIC_BASE_URL' in p.definitions);
    if (!define) throw new Error('next.config.mjs: the build defines no NEXT_PUBLIC_BASE_URL');
    const text = JSON.stringify(settingsText(process.env));
    for (const name of settingNames) define.definitions[`process.env.${name}`] = `JSON.parse(${text})[${JSON.stringify(name)}]`;
    // scripts/web-export shows how far each bundle has come while a long compile runs.
    if (process.env.TAMSKET_BUILD_PROGRESS) {
      const name = nextRuntime === 'edge' ? 'edge' : isServer ? 'server' : 'client';
      let shown = -1;
      cfg.plugins.push(
        new webpack.ProgressPlugin((fraction, message) => {
          const pct = Math.floor(fraction * 100);
          if (pct === shown) return;
          shown = pct;
          process.stdout.write(`build-progress ${name} ${pct}%${message ? ` ${message}` : ''}\n`);
        }),
      );
    }
    // The design kit's modules only define things, so a page (and the app component) takes
    // from its barrel just the pieces it uses.
    cfg.module.rules.push({ test: /[\\/]src[\\/]ui[\\/].+\.tsx?$/, sideEffects: false });
    return cfg;
  },
};

export default config;
