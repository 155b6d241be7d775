import type { AppProps } from 'next/app';
import Head from 'next/head';
import { useEffect, useLayoutEffect, useState, type ReactElement, type ReactNode } from 'react';
import { Provider } from 'react-redux';
import { PersistGate } from 'redux-persist/integration/react';
import { QueryClientProvider } from '@tanstack/react-query';
import { I18nextProvider } from 'react-i18next';
import { makeStore } from '@/store';
import { documentTitle } from '@/store/themeConfigSlice';
import { makeQueryClient } from '@/lib/queryClient';
import { bindQueries } from '@/lib/cache/queryReads';
import { cacheManager } from '@/lib/cache/cacheManager';
import { initI18n } from '@/lib/i18n';
import ErrorBoundary from '@/components/ErrorBoundary';
import { ToastProvider, useToast } from '@/components/Toast';
import { installInterceptors } from '@/lib/api/install';
import { Startup } from '@/lib/startup/Startup';
import CacheUpdateNotice from '@/lib/cache/CacheUpdateNotice';
import UncertainWrites from '@/lib/cache/UncertainWrites';
import SignOutQuestion from '@/lib/auth/SignOutQuestion';
import { AnalyticsRouteTracker } from '@/lib/analytics/AnalyticsRouteTracker';
import UpdateChecker from '@/lib/native/UpdateChecker';
import ImageProcessingMonitor from '@/lib/native/ImageProcessingMonitor';
import { QueryStateAdapter } from '@/lib/routing/queryState';
import { usePageName } from '@/lib/routing/pageName';
import { useRouter } from 'next/router';
import dynamic from 'next/dynamic';
import { StoreKitProvider } from '@/ui';
import '@mantine/core/styles.css';
import '@mantine/dates/styles.css';
import '@/styles/globals.css';

// Loading order before the first render.
if (typeof Promise.withResolvers !== 'function') {
  (Promise as unknown as { withResolvers: () => unknown }).withResolvers = function withResolvers<T>() {
    let resolve!: (v: T) => void;
    let reject!: (e: unknown) => void;
    const promise = new Promise<T>((res, rej) => {
      resolve = res;
      reject = rej;
    });
    return { promise, resolve, reject };
  };
  console.log('[Polyfill] Added Promise.withResolvers');
}
const i18n = initI18n();
installInterceptors();

// Every page names its frame; only one that names none (the framework's error route) loads the
// default layout, rendered with it at export time.
const DefaultLayout = dynamic(() => import('@/layouts/DefaultLayout'));

type PageComponent = AppProps['Component'] & { getLayout?: (page: ReactElement) => ReactNode };

// The head is written again whenever the app renders, so its title is the page's own: a fixed one
// would undo the page's title after any navigation within the page.
const useBeforePaint = typeof window === 'undefined' ? useEffect : useLayoutEffect;

// Until the page names itself (often only once its data has come) the route table names it, so the
// first screen already carries the page's title.
function DocumentHead() {
  const { name, asIs } = usePageName();
  const title = documentTitle(name, asIs);
  // the head is written after the screen may have painted; the title is wanted on that screen
  useBeforePaint(() => {
    document.title = title;
  }, [title]);
  return (
    <Head>
      <meta name="viewport" content="width=device-width, initial-scale=1" />
      <title>{title}</title>
    </Head>
  );
}

/** The update offer, checked 5 s after start and every 30 minutes. */
function Updates() {
  const router = useRouter();
  const { showToast } = useToast();
  return <UpdateChecker checkOnMount checkInterval={1_800_000} pathname={router.pathname} query={router.query} notify={(type, message, options) => showToast(type, message, options)} />;
}

export default function App({ Component, pageProps }: AppProps) {
  const [{ store, persistor }] = useState(makeStore);
  const [queryClient] = useState(() => {
    const client = makeQueryClient();
    // before the first query: a write or a newer background answer reaches the queries showing it
    bindQueries(client, cacheManager);
    return client;
  });
  const Page = Component as PageComponent;
  const getLayout = Page.getLayout ?? ((page: ReactElement) => <DefaultLayout>{page}</DefaultLayout>);
  return (
    <I18nextProvider i18n={i18n}>
      <Provider store={store}>
        <PersistGate loading={null} persistor={persistor}>
          <QueryClientProvider client={queryClient}>
            <StoreKitProvider>
              <ErrorBoundary>
                <ToastProvider>
                  <DocumentHead />
                  <Startup>
                    <QueryStateAdapter>{getLayout(<Page {...pageProps} />)}</QueryStateAdapter>
                  </Startup>
                  <AnalyticsRouteTracker />
                  <CacheUpdateNotice />
                  <UncertainWrites />
                  <SignOutQuestion />
                  <ImageProcessingMonitor />
                  <Updates />
                </ToastProvider>
              </ErrorBoundary>
            </StoreKitProvider>
          </QueryClientProvider>
        </PersistGate>
      </Provider>
    </I18nextProvider>
  );
}
