import type { NextPage } from 'next';
import { routes, type LayoutName } from '@/lib/routing/routes';
import { frameWith, wrappersOf, type Frame, type PageWithLayout, type PageWrapper, type WrapperKind } from './pageLayout';
import { blankFrame } from './frames/blank';
import { plainFrame } from './frames/plain';
import { defaultFrame } from './frames/default';
import { staffFrame } from './frames/staff';
import { learnerFrame } from './frames/learner';
import { lessonFrame } from './frames/lesson';
import { bareFrame } from './frames/bare';
import { noFrame } from './frames/none';
import { needsInternet } from './wrappers/needsInternet';
import { placementGate } from './wrappers/placementGate';
import { staffAccess } from './wrappers/staffAccess';

export type { PageWithLayout } from './pageLayout';

const frames: Record<LayoutName, Frame> = {
  default: defaultFrame, blank: blankFrame, plain: plainFrame, staff: staffFrame,
  learner: learnerFrame, lesson: lessonFrame, bare: bareFrame, none: noFrame,
};
const wrappers: Record<WrapperKind, PageWrapper> = { needsInternet, placementGate, staffAccess };

/**
 * The route's layout looked up in the route table. It carries every frame and wrapper: a page
 * names its own frame instead (`@/layouts/frames/*`), so that it carries only that one.
 */
export function withLayout<P extends object>(Page: NextPage<P>, route: string): PageWithLayout<P> {
  const info = routes[route];
  if (!info) throw new Error(`route ${route} is not in the route table`);
  return frameWith(info.layout, frames[info.layout])(Page, route, ...wrappersOf(route, info).map((k) => wrappers[k]));
}
