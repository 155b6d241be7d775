import { PageHeadingScope } from '@/ui';
import { frameWith, type Frame } from '../pageLayout';
import RootWrapper from '../RootWrapper';
import SkipLink, { mainId } from '../SkipLink';

export const bareFrame: Frame = (page) => (
  <RootWrapper>
    <SkipLink />
    <main id={mainId} tabIndex={-1}>
      <PageHeadingScope>{page}</PageHeadingScope>
    </main>
  </RootWrapper>
);

export const withBareLayout = frameWith('bare', bareFrame);
