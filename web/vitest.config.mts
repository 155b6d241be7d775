import { defineConfig } from 'vitest/config';
import path from 'node:path';

export default defineConfig({
  resolve: { alias: { '@': path.resolve(__dirname, 'src') } },
  esbuild: { jsx: 'automatic' },
  test: {
    // Each file pays for building jsdom; a file whose code never asks for the DOM or a browser
    // global says `// @vitest-environment node` on its first line and skips it.
    environment: 'jsdom',
    // The interface's code resolves packages as the browser does in every file, DOM or not;
    // the .mjs files test the build's own Node scripts.
    testTransformMode: { web: ['**/*.{ts,tsx}'] },
    include: ['src/**/*.test.{ts,tsx}', 'test/unit/**/*.test.{ts,tsx,mjs}'],
    setupFiles: ['test/unit/setup.ts'],
    env: { NEXT_PUBLIC_BASE_URL: 'https://api.example.test/api/v1' },
    pool: 'forks',
    poolOptions: { forks: { maxForks: 2 } },
  },
});
