import type { NextPage } from 'next';
import type { ReactElement, ReactNode } from 'react';
import { routes, type LayoutName, type RouteInfo } from '@/lib/routing/routes';

export type PageWithLayout<P = object> = NextPage<P> & { getLayout?: (page: ReactElement) => ReactNode };

export type WrapperKind = 'needsInternet' | 'placementGate' | 'staffAccess';

/** Something a route puts between its frame and its page (a notice or a gate). */
export interface PageWrapper {
  kind: WrapperKind;
  wrap: (inner: ReactElement, route: string, info: RouteInfo) => ReactElement;
}

// innermost first
const wrapperOrder: readonly WrapperKind[] = ['needsInternet', 'placementGate', 'staffAccess'];

/** The wrappers the route table asks of a route, innermost first. */
export function wrappersOf(route: string, info: RouteInfo): WrapperKind[] {
  const wanted: Record<WrapperKind, boolean> = {
    needsInternet: Boolean(info.needsInternet),
    placementGate: Boolean(info.placementGate),
    staffAccess: route.startsWith('/panel'),
  };
  return wrapperOrder.filter((k) => wanted[k]);
}

export type Frame = (page: ReactElement) => ReactNode;

export type WithFrame = <P extends object>(Page: NextPage<P>, route: string, ...wrappers: PageWrapper[]) => PageWithLayout<P>;

/**
 * The `withXLayout` of one frame: a page names its frame and its route's wrappers, so it carries
 * only those. A page naming another frame or other wrappers than its route's fails the export.
 */
export function frameWith(layout: LayoutName, frame: Frame, own: readonly PageWrapper[] = []): WithFrame {
  return function withFrame<P extends object>(Page: NextPage<P>, route: string, ...named: PageWrapper[]): PageWithLayout<P> {
    const info = routes[route];
    if (!info) throw new Error(`route ${route} is not in the route table`);
    if (info.layout !== layout) throw new Error(`route ${route} has the ${info.layout} layout, not ${layout}`);
    const given = [...own, ...named];
    const wanted = wrappersOf(route, info);
    const kinds = wrapperOrder.filter((k) => given.some((w) => w.kind === k));
    if (given.length !== kinds.length || kinds.join() !== wanted.join()) {
      throw new Error(`route ${route} is wrapped in [${wanted.join(', ')}], not [${given.map((w) => w.kind).join(', ')}]`);
    }
    const wrappers = kinds.map((k) => given.find((w) => w.kind === k)!);
    const wrapped = Page as PageWithLayout<P>;
    wrapped.getLayout = (page) => frame(wrappers.reduce((inner, w) => w.wrap(inner, route, info), page));
    return wrapped;
  };
}
