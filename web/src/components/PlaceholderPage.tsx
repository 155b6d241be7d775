import { useEffect } from 'react';
import { useAppDispatch } from '@/store/hooks';
import { setPageTitle } from '@/store/themeConfigSlice';
import { withLayout } from '@/layouts/withLayout';

/** The page of a route whose feature has not landed yet. */
export function placeholderPage(route: string, title: string) {
  function Placeholder() {
    const dispatch = useAppDispatch();
    useEffect(() => {
      dispatch(setPageTitle(title));
    }, [dispatch]);
    return (
      <section className="placeholder-page" data-route={route}>
        <h1>{title}</h1>
        <p>This section is not available yet.</p>
      </section>
    );
  }
  return withLayout(Placeholder, route);
}
