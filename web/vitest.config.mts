import { defineConfig } from 'vitest/config';
import path from 'node:path';

export default defineConfig({
  resolve: { alias: { '@': path.resolve(__dirname, 'src') } },
  esbuild: { jsx: 'automatic' },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}', 'test/unit/**/*.test.{ts,tsx,mjs}'],
    setupFiles: ['test/unit/setup.ts'],
    env: { NEXT_PUBLIC_BASE_URL: 'https://api.example.test/api/v1' },
    pool: 'forks',
    poolOptions: { forks: { maxForks: 2 } },
  },
});
