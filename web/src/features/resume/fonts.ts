// The résumé fonts, bundled with the interface so nothing is fetched from a font service.
import { pageFontsReady } from '@/lib/pdf/fonts';
import '@fontsource/roboto/latin-400.css';
import '@fontsource/roboto/latin-700.css';
import '@fontsource/lato/latin-400.css';
import '@fontsource/lato/latin-700.css';
import '@fontsource/montserrat/latin-400.css';
import '@fontsource/montserrat/latin-700.css';
import '@fontsource/open-sans/latin-400.css';
import '@fontsource/open-sans/latin-700.css';
import '@fontsource/raleway/latin-400.css';
import '@fontsource/raleway/latin-700.css';
import '@fontsource/caladea/latin-400.css';
import '@fontsource/caladea/latin-700.css';
import '@fontsource/lora/latin-400.css';
import '@fontsource/lora/latin-700.css';
import '@fontsource/roboto-slab/latin-400.css';
import '@fontsource/roboto-slab/latin-700.css';
import '@fontsource/playfair-display/latin-400.css';
import '@fontsource/playfair-display/latin-700.css';
import '@fontsource/merriweather/latin-400.css';
import '@fontsource/merriweather/latin-700.css';

/** Waits until both weights of each family, and the carried fallback fonts, are loaded, so a capture draws them. */
export async function fontsReady(families: string[]): Promise<void> {
  if (typeof document === 'undefined' || !document.fonts) return;
  await pageFontsReady();
  await Promise.all(
    [...new Set(families)].flatMap((f) => ['400', '700'].map((w) => document.fonts.load(`${w} 12px "${f}"`).catch(() => []))),
  );
  await document.fonts.ready;
}
