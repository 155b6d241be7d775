import { useEffect } from 'react';
import { useAppDispatch } from '@/store/hooks';
import { setPageTitle } from '@/store/themeConfigSlice';
import { withDefaultLayout } from '@/layouts/frames/default';
import { SetupPage } from '@/lib/precache/SetupPage';

function Setup() {
  const dispatch = useAppDispatch();
  useEffect(() => {
    dispatch(setPageTitle('Setup'));
  }, [dispatch]);
  return <SetupPage />;
}

export default withDefaultLayout(Setup, '/setup');
