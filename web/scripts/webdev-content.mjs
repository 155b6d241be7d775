// Writes the web lab's shipped content into public/webdev/assets: the asset pictures (small
// drawn SVGs) and the 16 example packages, two per class from 12 down to 5, and their listing
// in src/features/webdev/content.json. Run it after
// changing an example: `node scripts/webdev-content.mjs`. The outputs are committed.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import JSZip from 'jszip';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const assets = path.join(web, 'public', 'webdev', 'assets');

const svg = (body, bg) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="250" height="250" viewBox="0 0 100 100"><rect width="100" height="100" rx="12" fill="${bg}"/>${body}</svg>\n`;
export const pictures = {
  'sun.svg': svg('<circle cx="50" cy="50" r="22" fill="#ffd43b"/><g stroke="#fab005" stroke-width="5">' +
    [0, 45, 90, 135].map((a) => `<line x1="50" y1="8" x2="50" y2="20" transform="rotate(${a} 50 50)"/><line x1="50" y1="80" x2="50" y2="92" transform="rotate(${a} 50 50)"/>`).join('') + '</g>', '#e7f5ff'),
  'tree.svg': svg('<rect x="45" y="60" width="10" height="28" fill="#8d5524"/><polygon points="50,10 80,62 20,62" fill="#2f9e44"/>', '#ebfbee'),
  'house.svg': svg('<polygon points="50,15 85,45 15,45" fill="#e03131"/><rect x="24" y="45" width="52" height="40" fill="#fff4e6"/><rect x="44" y="60" width="12" height="25" fill="#845ef7"/>', '#f8f9fa'),
  'star.svg': svg('<polygon points="50,12 61,38 89,40 67,58 74,86 50,71 26,86 33,58 11,40 39,38" fill="#fcc419"/>', '#212529'),
  'heart.svg': svg('<path d="M50 84 L18 52 A17 17 0 0 1 50 28 A17 17 0 0 1 82 52 Z" fill="#f03e3e"/>', '#fff0f6'),
  'planet.svg': svg('<circle cx="50" cy="50" r="24" fill="#4dabf7"/><ellipse cx="50" cy="50" rx="42" ry="10" fill="none" stroke="#ffa94d" stroke-width="5"/>', '#1c1c3c'),
  'logo-html.svg': svg('<text x="50" y="62" font-family="sans-serif" font-size="30" font-weight="bold" text-anchor="middle" fill="#fff">HTML</text>', '#e8590c'),
  'logo-css.svg': svg('<text x="50" y="62" font-family="sans-serif" font-size="34" font-weight="bold" text-anchor="middle" fill="#fff">CSS</text>', '#1971c2'),
  'logo-js.svg': svg('<text x="50" y="66" font-family="sans-serif" font-size="40" font-weight="bold" text-anchor="middle" fill="#212529">JS</text>', '#fcc419'),
  'logo-scss.svg': svg('<text x="50" y="62" font-family="sans-serif" font-size="30" font-weight="bold" text-anchor="middle" fill="#fff">SCSS</text>', '#c2255c'),
};

const img = (name, alt) => `<img src="/webdev/assets/images/${name}" alt="${alt}" width="120" height="120">`;
const page = (title, body) => `<title>${title}</title>\n<main>\n  <h1>${title}</h1>\n${body}\n</main>\n`;

// class -> [file name, title, {html, css, scss, js}]
export const examples = {
  12: [
    ['portfolio-page', 'Portfolio Page', {
      html: page('Portfolio Page', '  <p class="intro">Hi, I build small web pages.</p>\n  <section class="cards">\n    <article>Project one</article>\n    <article>Project two</article>\n  </section>'),
      scss: '$accent: #1971c2;\n.cards { display: flex; gap: 1rem; article { padding: 1rem; border: 2px solid $accent; border-radius: 8px; } }\n',
      css: 'body { font-family: sans-serif; margin: 2rem; }\n',
      js: "document.querySelectorAll('article').forEach((a, i) => a.addEventListener('click', () => { a.textContent = `Opened project ${i + 1}`; }));\n",
    }],
    ['quiz-app', 'Quiz App', {
      html: page('Quiz App', '  <p id="question">What is 6 x 7?</p>\n  <input id="answer" aria-label="Answer">\n  <button id="check">Check</button>\n  <p id="result"></p>'),
      css: 'body { font-family: sans-serif; margin: 2rem; }\n#result { font-weight: bold; }\n',
      scss: '',
      js: "document.getElementById('check').addEventListener('click', () => {\n  const ok = document.getElementById('answer').value.trim() === '42';\n  document.getElementById('result').textContent = ok ? 'Correct!' : 'Try again';\n});\n",
    }],
  ],
  11: [
    ['calculator', 'Calculator', {
      html: page('Calculator', '  <input id="a" type="number" value="2" aria-label="First number"> +\n  <input id="b" type="number" value="3" aria-label="Second number">\n  <button id="add">=</button> <output id="sum"></output>'),
      css: 'body { font-family: sans-serif; margin: 2rem; }\ninput { width: 5rem; }\n',
      scss: '',
      js: "document.getElementById('add').onclick = () => {\n  document.getElementById('sum').textContent = Number(a.value) + Number(b.value);\n};\n",
    }],
    ['to-do-list', 'To-Do List', {
      html: page('To-Do List', '  <input id="task" placeholder="New task" aria-label="New task"> <button id="addTask">Add</button>\n  <ul id="list"></ul>'),
      css: 'body { font-family: sans-serif; margin: 2rem; }\nli { margin: .25rem 0; }\n',
      scss: '',
      js: "document.getElementById('addTask').onclick = () => {\n  const li = document.createElement('li');\n  li.textContent = task.value || 'Something to do';\n  list.appendChild(li);\n  task.value = '';\n};\n",
    }],
  ],
  10: [
    ['digital-clock', 'Digital Clock', {
      html: page('Digital Clock', '  <p id="clock" class="clock"></p>'),
      css: 'body { font-family: monospace; text-align: center; background: #212529; color: #69db7c; }\n.clock { font-size: 3rem; }\n',
      scss: '',
      js: "const tick = () => { clock.textContent = new Date().toLocaleTimeString(); };\ntick();\nsetInterval(tick, 1000);\n",
    }],
    ['image-gallery', 'Image Gallery', {
      html: page('Image Gallery', `  <div class="gallery">\n    ${img('sun.svg', 'Sun')}\n    ${img('tree.svg', 'Tree')}\n    ${img('house.svg', 'House')}\n  </div>`),
      css: 'body { font-family: sans-serif; margin: 2rem; }\n',
      scss: '.gallery { display: flex; gap: 12px; img { border-radius: 12px; transition: transform .2s; &:hover { transform: scale(1.1); } } }\n',
      js: '',
    }],
  ],
  9: [
    ['color-picker', 'Color Picker', {
      html: page('Color Picker', '  <input id="pick" type="color" value="#4dabf7" aria-label="Colour">\n  <div id="box" class="box"></div>'),
      css: 'body { font-family: sans-serif; margin: 2rem; }\n.box { width: 150px; height: 150px; margin-top: 1rem; background: #4dabf7; }\n',
      scss: '',
      js: "pick.addEventListener('input', () => { box.style.background = pick.value; });\n",
    }],
    ['counter', 'Counter', {
      html: page('Counter', '  <button id="minus">-</button> <span id="count">0</span> <button id="plus">+</button>'),
      css: 'body { font-family: sans-serif; margin: 2rem; font-size: 1.5rem; }\n',
      scss: '',
      js: "let n = 0;\nconst show = () => { count.textContent = n; };\nplus.onclick = () => { n++; show(); };\nminus.onclick = () => { n--; show(); };\n",
    }],
  ],
  8: [
    ['greeting-card', 'Greeting Card', {
      html: page('Greeting Card', `  <div class="card">\n    ${img('heart.svg', 'Heart')}\n    <p>Happy birthday!</p>\n  </div>`),
      css: 'body { font-family: cursive; display: grid; place-items: center; }\n',
      scss: '$pink: #f783ac;\n.card { padding: 2rem; border: 4px dashed $pink; text-align: center; p { color: darken($pink, 20%); font-size: 2rem; } }\n',
      js: '',
    }],
    ['traffic-light', 'Traffic Light', {
      html: page('Traffic Light', '  <div class="light"><span id="red"></span><span id="yellow"></span><span id="green"></span></div>'),
      css: '.light { display: inline-flex; flex-direction: column; gap: 8px; padding: 12px; background: #343a40; border-radius: 12px; }\n.light span { width: 50px; height: 50px; border-radius: 50%; background: #555; }\n.light .on#red { background: #fa5252; } .light .on#yellow { background: #fcc419; } .light .on#green { background: #51cf66; }\n',
      scss: '',
      js: "const order = ['red', 'yellow', 'green'];\nlet i = 0;\nconst step = () => { order.forEach((c) => document.getElementById(c).classList.remove('on')); document.getElementById(order[i]).classList.add('on'); i = (i + 1) % 3; };\nstep();\nsetInterval(step, 1000);\n",
    }],
  ],
  7: [
    ['animal-cards', 'Animal Cards', {
      html: page('Animal Cards', '  <ul class="animals"><li>Cat</li><li>Dog</li><li>Parrot</li></ul>'),
      css: 'body { font-family: sans-serif; margin: 2rem; }\n',
      scss: '.animals { list-style: none; display: flex; gap: 1rem; li { padding: 1rem 2rem; background: #fff3bf; border-radius: 8px; } }\n',
      js: '',
    }],
    ['solar-system', 'Solar System', {
      html: page('Solar System', `  <div class="space">${img('sun.svg', 'Sun')} ${img('planet.svg', 'Planet')}</div>`),
      css: 'body { background: #0b0b23; color: #fff; font-family: sans-serif; }\n.space img { margin: 1rem; }\n',
      scss: '',
      js: '',
    }],
  ],
  6: [
    ['my-timetable', 'My Timetable', {
      html: page('My Timetable', '  <table>\n    <tr><th>Day</th><th>First</th><th>Second</th></tr>\n    <tr><td>Monday</td><td>Maths</td><td>Science</td></tr>\n    <tr><td>Tuesday</td><td>English</td><td>Art</td></tr>\n  </table>'),
      css: 'table { border-collapse: collapse; } th, td { border: 1px solid #868e96; padding: .5rem 1rem; }\nth { background: #e7f5ff; }\n',
      scss: '',
      js: '',
    }],
    ['shapes', 'Shapes', {
      html: page('Shapes', '  <div class="square"></div>\n  <div class="circle"></div>'),
      css: 'div { width: 100px; height: 100px; margin: 1rem; display: inline-block; }\n.square { background: #ff922b; }\n.circle { background: #20c997; border-radius: 50%; }\n',
      scss: '',
      js: '',
    }],
  ],
  5: [
    ['hello-world', 'Hello World', {
      html: page('Hello World', '  <p>This is my first web page.</p>'),
      css: 'h1 { color: #7048e8; }\n',
      scss: '',
      js: '',
    }],
    ['smiley-face', 'Smiley Face', {
      html: page('Smiley Face', `  ${img('star.svg', 'Star')}\n  <p id="face">:-)</p>`),
      css: '#face { font-size: 4rem; }\n',
      scss: '',
      js: "face.onclick = () => { face.textContent = face.textContent === ':-)' ? ':-D' : ':-)'; };\n",
    }],
  ],
};

const date = new Date('2026-01-01T00:00:00Z');
const writeIfChanged = (target, data) => {
  if (fs.existsSync(target) && Buffer.compare(fs.readFileSync(target), data) === 0) return;
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, data);
  console.log(`wrote ${path.relative(web, target)}`);
};

if (import.meta.url === `file://${process.argv[1]}`) {
  for (const [name, text] of Object.entries(pictures)) writeIfChanged(path.join(assets, 'images', name), Buffer.from(text));
  for (const [grade, list] of Object.entries(examples)) {
    for (const [file, , t] of list) {
      const zip = new JSZip();
      const texts = { 'index.html': t.html, 'style.css': t.css, 'style.scss': t.scss, 'script.js': t.js };
      for (const [entry, value] of Object.entries(texts)) zip.file(entry, value, { date });
      const bytes = await zip.generateAsync({ type: 'nodebuffer', compression: 'DEFLATE', compressionOptions: { level: 9 } });
      writeIfChanged(path.join(assets, 'examples', `class${grade}`, `${file}.ovx`), bytes);
    }
  }
  // What the page lists: the examples by class, 12 first, and the pictures.
  const listing = {
    examples: Object.entries(examples)
      .sort(([a], [b]) => Number(b) - Number(a))
      .flatMap(([grade, list]) => list.map(([file, title]) => ({ grade: Number(grade), title, path: `/webdev/assets/examples/class${grade}/${file}.ovx` }))),
    pictures: Object.keys(pictures).map((name) => `/webdev/assets/images/${name}`),
  };
  writeIfChanged(path.join(web, 'src', 'features', 'webdev', 'content.json'), Buffer.from(`${JSON.stringify(listing, null, 2)}\n`));
}
