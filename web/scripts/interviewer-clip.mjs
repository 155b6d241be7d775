// Writes public/media/interviewer.webm, the interviewer's looping clip: a drawn figure that nods
// and talks for three seconds, recorded from a canvas in Debian's chromium. Run by hand when the
// drawing changes; the file is kept in the repository.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const target = path.join(web, 'public', 'media', 'interviewer.webm');

const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium', args: ['--headless', '--no-sandbox', '--disable-gpu'] });
try {
  const page = await browser.newPage();
  const base64 = await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 160;
    canvas.height = 120;
    document.body.appendChild(canvas);
    const ctx = canvas.getContext('2d');
    const draw = (t) => {
      const nod = Math.sin(t * 2 * Math.PI) * 2;
      const mouth = 2 + Math.abs(Math.sin(t * 9)) * 5;
      ctx.fillStyle = '#e7eefc';
      ctx.fillRect(0, 0, 160, 120);
      ctx.fillStyle = '#3b5bdb';
      ctx.beginPath();
      ctx.ellipse(80, 118, 44, 30, 0, Math.PI, 0);
      ctx.fill();
      ctx.fillStyle = '#f1c9a5';
      ctx.beginPath();
      ctx.arc(80, 52 + nod, 26, 0, 2 * Math.PI);
      ctx.fill();
      ctx.fillStyle = '#2b2b2b';
      const blink = t % 1.5 > 1.4 ? 1 : 3;
      ctx.fillRect(70, 46 + nod, 4, blink);
      ctx.fillRect(86, 46 + nod, 4, blink);
      ctx.fillStyle = '#a33';
      ctx.beginPath();
      ctx.ellipse(80, 64 + nod, 7, mouth / 2, 0, 0, 2 * Math.PI);
      ctx.fill();
    };
    const stream = canvas.captureStream(12);
    const recorder = new MediaRecorder(stream, { mimeType: 'video/webm;codecs=vp8', videoBitsPerSecond: 40_000 });
    const chunks = [];
    recorder.ondataavailable = (e) => chunks.push(e.data);
    const start = performance.now();
    let frame = 0;
    const tick = () => {
      const t = (performance.now() - start) / 1000;
      draw(t);
      if (t < 3) frame = requestAnimationFrame(tick);
      else recorder.stop();
    };
    const done = new Promise((resolve) => (recorder.onstop = resolve));
    recorder.start();
    tick();
    await done;
    cancelAnimationFrame(frame);
    const bytes = new Uint8Array(await new Blob(chunks, { type: 'video/webm' }).arrayBuffer());
    let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s);
  });
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, Buffer.from(base64, 'base64'));
  console.log(`${target}: ${fs.statSync(target).size} bytes`);
} finally {
  await browser.close();
}
