// Lays out public/webdev/lib before each build: the scripts the web lab's demo project loads,
// taken from their npm packages so the demo works offline.
import { copyIntoPublic } from './public-copy.mjs';

copyIntoPublic('canvas-confetti', 'dist/confetti.browser.js', 'webdev/lib/confetti.browser.js');
