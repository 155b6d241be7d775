import { PageHeadingScope } from '@/ui';
import { frameWith, type Frame } from '../pageLayout';
import SkipLink, { mainId } from '../SkipLink';

export const noFrame: Frame = (page) => (
  <>
    <SkipLink />
    <main id={mainId} tabIndex={-1}>
      <PageHeadingScope>{page}</PageHeadingScope>
    </main>
  </>
);

export const withNoLayout = frameWith('none', noFrame);
