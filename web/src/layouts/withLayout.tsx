import type { NextPage } from 'next';
import type { ReactElement, ReactNode } from 'react';
import { routes, type LayoutName } from '@/lib/routing/routes';
import DefaultLayout from './DefaultLayout';
import BlankLayout from './BlankLayout';
import PlainLayout from './PlainLayout';
import StaffLayout from './StaffLayout';
import LearnerLayout from './LearnerLayout';
import LessonHeaderLayout from './LessonHeaderLayout';
import { PageHeadingScope } from '@/ui';
import RootWrapper from './RootWrapper';
import NeedsInternetNotice from './NeedsInternetNotice';
import PlacementAccessGate from './PlacementAccessGate';
import { StaffPageAccess } from '@/features/staff/StaffOnly';
import SkipLink, { mainId } from './SkipLink';

export type PageWithLayout<P = object> = NextPage<P> & { getLayout?: (page: ReactElement) => ReactNode };

const frames: Record<LayoutName, (page: ReactElement) => ReactNode> = {
  default: (page) => <DefaultLayout>{page}</DefaultLayout>,
  blank: (page) => <BlankLayout>{page}</BlankLayout>,
  plain: (page) => <PlainLayout>{page}</PlainLayout>,
  staff: (page) => <StaffLayout>{page}</StaffLayout>,
  learner: (page) => <LearnerLayout>{page}</LearnerLayout>,
  lesson: (page) => <LessonHeaderLayout>{page}</LessonHeaderLayout>,
  bare: (page) => (
    <RootWrapper>
      <SkipLink />
      <main id={mainId} tabIndex={-1}>
        <PageHeadingScope>{page}</PageHeadingScope>
      </main>
    </RootWrapper>
  ),
  none: (page) => (
    <>
      <SkipLink />
      <main id={mainId} tabIndex={-1}>
        <PageHeadingScope>{page}</PageHeadingScope>
      </main>
    </>
  ),
};

/** The layout of a route from the route table, with its notice or gate. */
export function layoutFor(route: string): (page: ReactElement) => ReactNode {
  const info = routes[route];
  if (!info) throw new Error(`route ${route} is not in the route table`);
  const frame = frames[info.layout];
  return (page) => {
    let inner: ReactElement = page;
    if (info.needsInternet) inner = (
        <NeedsInternetNotice title={info.needsInternet} keepOpen={info.keepOpen}>
          {inner}
        </NeedsInternetNotice>
      );
    if (info.placementGate) inner = <PlacementAccessGate>{inner}</PlacementAccessGate>;
    if (route.startsWith('/panel')) inner = <StaffPageAccess route={route}>{inner}</StaffPageAccess>;
    return frame(inner);
  };
}

export function withLayout<P extends object>(Page: NextPage<P>, route: string): PageWithLayout<P> {
  const wrapped = Page as PageWithLayout<P>;
  wrapped.getLayout = layoutFor(route);
  return wrapped;
}
