// Where the toasts go: the top right of the page's area, or the spot nearest it that covers no
// control, so a toast never hides a button, link or field the learner may want to press.

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Placement {
  left: number;
  top: number;
}

const gap = 8;

const overlaps = (a: Box, b: Box) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

/**
 * The top left corner for a stack of `width` × `height` inside `area` that covers none of
 * `controls` (kept `gap` apart): the highest such spot at the right edge, else the highest
 * anywhere (the rightmost at that height); the top right corner of the area when there is none.
 */
export function placeToasts(area: Box, width: number, height: number, controls: readonly Box[]): Placement {
  const topRight = { left: Math.max(area.left, area.right - width), top: area.top };
  if (width > area.right - area.left || height > area.bottom - area.top) return topRight;
  const grown = controls
    .map((c) => ({ left: c.left - gap, top: c.top - gap, right: c.right + gap, bottom: c.bottom + gap }))
    .filter((c) => overlaps(c, area));
  const ys = [...new Set([area.top, ...grown.map((c) => c.bottom)])].filter((y) => y >= area.top && y + height <= area.bottom).sort((a, b) => a - b);
  const free = (spot: Box, band: Box[]) => !band.some((c) => overlaps(c, spot));
  const bandAt = (top: number) => grown.filter((c) => c.top < top + height && top < c.bottom);
  const right = area.right - width;
  for (const top of ys) {
    if (free({ left: right, top, right: area.right, bottom: top + height }, bandAt(top))) return { left: right, top };
  }
  for (const top of ys) {
    const band = bandAt(top);
    const xs = [right, ...band.flatMap((c) => [c.left - width, c.right])]
      .filter((x) => x >= area.left && x + width <= area.right)
      .sort((a, b) => b - a);
    for (const left of xs) {
      const spot = { left, top, right: left + width, bottom: top + height };
      if (free(spot, band)) return { left, top };
    }
  }
  return topRight;
}

// A label is pressed for its control: the choices of a segmented switch are labels over hidden radios.
const controlSelector = [
  '[data-toasts-avoid]', 'a[href]', 'button', 'label', 'input:not([type="hidden"])', 'select', 'textarea', 'summary', '[contenteditable="true"]', '[tabindex]:not([tabindex="-1"])',
  ...['button', 'link', 'tab', 'checkbox', 'radio', 'switch', 'combobox', 'menuitem', 'option', 'slider', 'textbox', 'spinbutton'].map((r) => `[role="${r}"]`),
].join(',');

const visibleBox = (e: Element): Box | null => {
  const r = e.getBoundingClientRect();
  if (r.width <= 1 || r.height <= 1) return null;
  if (r.bottom <= 0 || r.right <= 0 || r.top >= window.innerHeight || r.left >= window.innerWidth) return null;
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
};

/** The controls on screen outside `root`. */
export function controlsOnScreen(root: Element): Box[] {
  const out: Box[] = [];
  for (const e of document.querySelectorAll(controlSelector)) {
    if (root.contains(e)) continue;
    const box = visibleBox(e);
    if (box && getComputedStyle(e).visibility !== 'hidden') out.push(box);
  }
  return out;
}

/** The page's area for toasts: below the frame's header and beside its sidebar, when they are shown. */
export function toastArea(margin = 16): Box {
  const area = { left: margin, top: margin, right: window.innerWidth - margin, bottom: window.innerHeight - margin };
  const header = document.querySelector('.app-header');
  const headerBox = header ? visibleBox(header) : null;
  if (headerBox && headerBox.top <= 0) area.top = Math.max(area.top, headerBox.bottom + gap);
  const sidebar = document.querySelector('.sidebar');
  const sideBox = sidebar ? visibleBox(sidebar) : null;
  // a sidebar laid over the page (narrow windows) is left to the scan of its links
  if (sideBox && sideBox.left <= 0 && sideBox.bottom - sideBox.top >= window.innerHeight / 2 && sideBox.right < window.innerWidth / 2) {
    area.left = Math.max(area.left, sideBox.right + margin);
  }
  return area;
}
