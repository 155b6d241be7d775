import type { PageWrapper } from '../pageLayout';
import NeedsInternetNotice from '../NeedsInternetNotice';

/** The notice that replaces a page needing the server while offline. */
export const needsInternet: PageWrapper = {
  kind: 'needsInternet',
  wrap: (inner, _route, info) => (
    <NeedsInternetNotice title={info.needsInternet ?? ''} keepOpen={info.keepOpen}>
      {inner}
    </NeedsInternetNotice>
  ),
};
