import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';
import type { ReactElement } from 'react';
import { routes, type LayoutName } from '@/lib/routing/routes';
import { StaffPageAccess } from '@/features/staff/StaffOnly';
import { wrappersOf, type PageWithLayout } from './pageLayout';
import { withLayout } from './withLayout';
import { withBlankLayout } from './frames/blank';
import { withLearnerLayout } from './frames/learner';
import { withStaffLayout } from './frames/staff';
import { needsInternet } from './wrappers/needsInternet';
import { placementGate } from './wrappers/placementGate';
import { staffAccess } from './wrappers/staffAccess';
import BlankLayout from './BlankLayout';
import LearnerLayout from './LearnerLayout';
import StaffLayout from './StaffLayout';
import NeedsInternetNotice from './NeedsInternetNotice';
import PlacementAccessGate from './PlacementAccessGate';

const src = path.resolve(__dirname, '..');
const pagesDir = path.join(src, 'pages');
const frameFunction: Record<LayoutName, string> = {
  default: 'withDefaultLayout', blank: 'withBlankLayout', plain: 'withPlainLayout', staff: 'withStaffLayout',
  learner: 'withLearnerLayout', lesson: 'withLessonLayout', bare: 'withBareLayout', none: 'withNoLayout',
};

function files(dir: string): string[] {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const full = path.join(dir, e.name);
    return e.isDirectory() ? files(full) : /\.tsx?$/.test(e.name) ? [full] : [];
  });
}

/** The modules a file imports statically (what its first screen carries); `import()` is left out. */
function staticImports(file: string): string[] {
  const text = fs.readFileSync(file, 'utf8');
  const specs = [...text.matchAll(/^(?:import|export)\s(?!type\s)[^;]*?from\s+'([^']+)'|^import\s+'([^']+)'/gm)].map((m) => m[1] ?? m[2]);
  return specs.flatMap((spec) => {
    const base = spec.startsWith('@/') ? path.join(src, spec.slice(2)) : spec.startsWith('.') ? path.resolve(path.dirname(file), spec) : null;
    if (!base) return [];
    const found = ['', '.ts', '.tsx', '/index.ts', '/index.tsx'].map((x) => base + x).find((f) => fs.existsSync(f) && fs.statSync(f).isFile());
    return found ? [found] : [];
  });
}

function closure(entry: string): Set<string> {
  const seen = new Set<string>();
  const queue = [entry];
  while (queue.length) {
    const file = queue.pop()!;
    if (seen.has(file)) continue;
    seen.add(file);
    queue.push(...staticImports(file));
  }
  return new Set([...seen].map((f) => path.relative(src, f)));
}

const pageFiles = files(pagesDir).filter((f) => !/[\\/]_(app|document|error)\.tsx$/.test(f));
const routeOf = (file: string) => {
  const rel = path.relative(pagesDir, file).replace(/\.tsx?$/, '').replace(/(^|\/)index$/, '');
  return `/${rel}`;
};

describe("each page's frame is the route table's layout", () => {
  const named = pageFiles.map((file) => {
    const text = fs.readFileSync(file, 'utf8');
    const call = /export default (with\w+)\((.*), '([^']+)'((?:, \w+)*)\);/.exec(text);
    const from = [...text.matchAll(/^import \{ (\w+) \} from '@\/layouts\/(frames|wrappers)\/(\w+)';$/gm)];
    return { file: path.relative(pagesDir, file), route: routeOf(file), call, from };
  });

  it('every route of the table has a page, and the pages that name no frame are the error pages', () => {
    expect(named.map((p) => p.route).sort()).toEqual(Object.keys(routes).sort());
    expect(named.filter((p) => !p.call).map((p) => p.route).sort()).toEqual(['/404', '/500', '/503']);
  });

  it.each(named.filter((p) => p.call).map((p) => [p.route, p] as const))('%s', (route, page) => {
    const [, fn, , pageRoute, args] = page.call!;
    const info = routes[route];
    expect(pageRoute).toBe(route);
    expect(fn).toBe(frameFunction[info.layout]);
    const wrappers = args.split(', ').filter(Boolean);
    expect(wrappers).toEqual(wrappersOf(route, info).filter((k) => !(info.layout === 'staff' && k === 'staffAccess')));
    // one frame and the wrappers, each from its own module
    expect(page.from.map((m) => `${m[2]}/${m[3]}`).sort()).toEqual([`frames/${info.layout}`, ...wrappers.map((w) => `wrappers/${w}`)].sort());
  });
});

describe('a frame carries only itself', () => {
  // the modules of each frame that no other frame needs
  const own: Record<string, string[]> = {
    staff: ['StaffLayout', 'StaffSidebar', 'StaffHeader', 'staffMenu'],
    learner: ['LearnerLayout', 'LearnerSidebar', 'LearnerHeader', 'learnerMenu'],
    lesson: ['LessonHeaderLayout'],
    blank: ['BlankLayout'],
    plain: ['PlainLayout'],
    default: ['DefaultLayout'],
  };
  const wrapperModules = ['layouts/NeedsInternetNotice.tsx', 'layouts/PlacementAccessGate.tsx', 'features/staff/StaffOnly.tsx'];
  const ownFiles = (name: string) => (own[name] ?? []).map((m) => files(path.join(src, 'layouts')).find((f) => path.basename(f).replace(/\.tsx?$/, '') === m)!).map((f) => path.relative(src, f));

  it.each(Object.keys(frameFunction))('%s', (name) => {
    const reached = closure(path.join(src, 'layouts/frames', `${name}.tsx`));
    for (const other of Object.keys(own).filter((o) => o !== name)) {
      for (const f of ownFiles(other)) expect(reached.has(f), `${name} reaches ${f}`).toBe(false);
    }
    const wrappers = wrapperModules.filter((f) => reached.has(f));
    expect(wrappers).toEqual(name === 'staff' ? ['features/staff/StaffOnly.tsx'] : []);
  });

  it.each(Object.keys(frameFunction))('%s loads what its menus open on demand', (name) => {
    const reached = closure(path.join(src, 'layouts/frames', `${name}.tsx`));
    const sidebar = ['layouts/nav.tsx', 'layouts/navIcons.tsx'];
    const opened = ['lib/auth/signOut.ts', 'components/PasswordDialog.tsx', 'components/CertificatesDialog.tsx'];
    const expected = name === 'staff' || name === 'learner' ? sidebar : [];
    expect([...sidebar, ...opened].filter((f) => reached.has(f))).toEqual(expected);
  });

  it('sign-in reaches neither the staff nor the learner frame, their menus or the wrappers', () => {
    const reached = closure(path.join(pagesDir, 'sign_in.tsx'));
    const foreign = [...ownFiles('staff'), ...ownFiles('learner'), ...ownFiles('lesson'), ...wrapperModules, 'layouts/withLayout.tsx'];
    expect(foreign.filter((f) => reached.has(f))).toEqual([]);
  });
});

describe('frame and wrappers of a page', () => {
  const Page = () => null;
  const tree = (p: PageWithLayout) => {
    const out: Array<[unknown, Record<string, unknown>]> = [];
    let el = p.getLayout!(<Page />) as ReactElement<{ children?: ReactElement }> | undefined;
    while (el) {
      const { children, ...props } = el.props;
      out.push([el.type, props]);
      el = children;
    }
    return out;
  };

  it.each([
    ['/panel/dsa', () => withStaffLayout(Page, '/panel/dsa', needsInternet), [
      [StaffLayout, {}], [StaffPageAccess, { route: '/panel/dsa' }], [NeedsInternetNotice, { title: 'DSA Practice', keepOpen: undefined }], [Page, {}],
    ]],
    ['/dsa/card', () => withLearnerLayout(Page, '/dsa/card', needsInternet), [
      [LearnerLayout, {}], [NeedsInternetNotice, { title: 'DSA Practice', keepOpen: true }], [Page, {}],
    ]],
    ['/app/placement_preparation/topics', () => withLearnerLayout(Page, '/app/placement_preparation/topics', placementGate), [
      [LearnerLayout, {}], [PlacementAccessGate, {}], [Page, {}],
    ]],
    ['/panel/code_editor/problem', () => withBlankLayout(Page, '/panel/code_editor/problem', staffAccess), [
      [BlankLayout, {}], [StaffPageAccess, { route: '/panel/code_editor/problem' }], [Page, {}],
    ]],
    ['/sign_in', () => withBlankLayout(Page, '/sign_in'), [[BlankLayout, {}], [Page, {}]]],
  ] as const)('%s', (route, make, expected) => {
    expect(tree(make())).toEqual(expected);
    // the route table's lookup gives the same layout
    expect(tree(withLayout(Page, route))).toEqual(expected);
  });

  it.each([
    ['another frame', () => withBlankLayout(Page, '/app'), 'has the learner layout, not blank'],
    ['a missing wrapper', () => withStaffLayout(Page, '/panel/dsa'), 'is wrapped in [needsInternet, staffAccess], not [staffAccess]'],
    ['a wrapper its route has not', () => withLearnerLayout(Page, '/app', needsInternet), 'is wrapped in [], not [needsInternet]'],
    ['a wrapper twice', () => withStaffLayout(Page, '/panel', staffAccess), 'is wrapped in [staffAccess], not [staffAccess, staffAccess]'],
    ['a route not in the table', () => withBlankLayout(Page, '/nowhere'), 'route /nowhere is not in the route table'],
  ])('naming %s fails', (_case, make, message) => {
    expect(make).toThrow(message);
  });
});
