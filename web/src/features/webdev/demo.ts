// The project shown first: a scrolling row of logos and a burst of confetti. Everything it loads
// ships with the interface, so it also works offline.
import { type ProjectFiles, projectFrom } from './files';
import content from './content.json';

const logos = content.pictures.filter((p) => p.includes('/logo-'));

const html = `<title>Welcome to the Web Lab</title>
<script src="/webdev/lib/confetti.browser.js"></script>
<header>
  <h1>Welcome to the Web Lab</h1>
  <p>Edit the HTML, CSS, SCSS and JavaScript on the left and watch this page change.</p>
  <button id="celebrate" type="button">Celebrate</button>
</header>
<div class="marquee" aria-label="Logos">
  <div class="track">
${[...logos, ...logos].map((src) => `    <img src="${src}" alt="" width="80" height="80">`).join('\n')}
  </div>
</div>
`;

const css = `body {
  margin: 0;
  font-family: system-ui, sans-serif;
  text-align: center;
  background: #f8f9fa;
  color: #212529;
}
header { padding: 2rem 1rem; }
button {
  font-size: 1rem;
  padding: .6rem 1.4rem;
  border: 0;
  border-radius: 999px;
  color: #fff;
  background: #7048e8;
  cursor: pointer;
}
`;

const scss = `$gap: 24px;
.marquee {
  overflow: hidden;
  padding: $gap 0;
  .track {
    display: flex;
    gap: $gap;
    width: max-content;
    animation: scroll 12s linear infinite;
  }
  img { border-radius: 12px; }
}
@keyframes scroll {
  from { transform: translateX(0); }
  to { transform: translateX(-50%); }
}
`;

const js = `function celebrate() {
  if (typeof confetti === 'function') confetti({ particleCount: 120, spread: 70, origin: { y: 0.6 } });
}
document.getElementById('celebrate').addEventListener('click', celebrate);
celebrate();
`;

export const demoProject = (): ProjectFiles => projectFrom({ 'index.html': html, 'style.css': css, 'style.scss': scss, 'script.js': js });
