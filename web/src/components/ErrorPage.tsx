import { useEffect } from 'react';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { setPageTitle } from '@/store/themeConfigSlice';
import HomeLink from './HomeLink';
import { withLayout } from '@/layouts/withLayout';

const texts: Record<number, string> = {
  404: 'The page you requested was not found!',
  500: 'Internal server error!',
  503: 'Service Unavailable!',
};

export function errorPage(code: 404 | 500 | 503) {
  function ErrorCodePage() {
    const dispatch = useAppDispatch();
    const dark = useAppSelector((s) => s.themeConfig.isDarkMode);
    useEffect(() => {
      dispatch(setPageTitle(`Error ${code}`));
    }, [dispatch]);
    return (
      <main className="error-page">
        <img src={`/assets/images/error/${code}-${dark ? 'dark' : 'light'}.svg`} alt={`Error ${code}`} />
        <p>{texts[code]}</p>
        <HomeLink className="btn">Home</HomeLink>
      </main>
    );
  }
  return withLayout(ErrorCodePage, `/${code}`);
}
