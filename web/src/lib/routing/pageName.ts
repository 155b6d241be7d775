// The shown page's name: its own once it has named itself, the route table's until then.
import { useRouter } from 'next/router';
import { useAppSelector } from '@/store/hooks';
import { routePath, routes } from './routes';

/** The name and whether it is the whole document title (not "{name} | Tamsket"). */
export function usePageName(): { name: string; asIs: boolean } {
  const router = useRouter();
  const pageTitle = useAppSelector((s) => s.themeConfig.pageTitle);
  const exact = useAppSelector((s) => s.themeConfig.pageTitleExact);
  const pageTitlePath = useAppSelector((s) => s.themeConfig.pageTitlePath);
  const own = pageTitle && pageTitlePath === routePath(router.asPath.split(/[?#]/)[0]) ? pageTitle : '';
  const route = routes[routePath(router.pathname)];
  return { name: own || route?.title || '', asIs: own ? exact || Boolean(route?.titleAsIs) : Boolean(route?.titleAsIs) };
}
