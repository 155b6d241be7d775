// The app's links: a linked page's chunks load when the link is pointed at or followed, not as
// soon as it is on screen (a sidebar would otherwise fetch every page it lists on each load).
import Link from 'next/link';
import { forwardRef, type ComponentPropsWithoutRef } from 'react';

const AppLink = forwardRef<HTMLAnchorElement, ComponentPropsWithoutRef<typeof Link>>(function AppLink({ prefetch = false, ...props }, ref) {
  return <Link ref={ref} prefetch={prefetch} {...props} />;
});

export default AppLink;
