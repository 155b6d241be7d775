import { useAppSelector } from '@/store/hooks';
import { usePageTitle } from '@/ui';
import { withBlankLayout } from '@/layouts/frames/blank';
import ErrorScreen from './ErrorScreen';

const texts: Record<number, string> = {
  404: 'The page you requested was not found!',
  500: 'Internal server error!',
  503: 'Service Unavailable!',
};

export function errorPage(code: 404 | 500 | 503) {
  function ErrorCodePage() {
    const dark = useAppSelector((s) => s.themeConfig.isDarkMode);
    usePageTitle(`Error ${code}`);
    return <ErrorScreen image={`/assets/images/error/${code}-${dark ? 'dark' : 'light'}.svg`} text={texts[code]} homeLabel="Home" />;
  }
  // every error route has the blank frame
  return withBlankLayout(ErrorCodePage, `/${code}`);
}
