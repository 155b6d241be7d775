import { createSlice, type PayloadAction } from '@reduxjs/toolkit';
import { routePath } from '@/lib/routing/routes';

export const languageList = [
  { code: 'zh', name: 'Chinese' },
  { code: 'da', name: 'Danish' },
  { code: 'en', name: 'English' },
  { code: 'fr', name: 'French' },
  { code: 'de', name: 'German' },
  { code: 'el', name: 'Greek' },
  { code: 'hu', name: 'Hungarian' },
  { code: 'it', name: 'Italian' },
  { code: 'ja', name: 'Japanese' },
  { code: 'pl', name: 'Polish' },
  { code: 'pt', name: 'Portuguese' },
  { code: 'ru', name: 'Russian' },
  { code: 'es', name: 'Spanish' },
  { code: 'sv', name: 'Swedish' },
  { code: 'tr', name: 'Turkish' },
  { code: 'ae', name: 'Arabic' },
] as const;

export interface ThemeConfig {
  theme: string;
  isDarkMode: boolean;
  menu: string;
  layout: string;
  rtlClass: string;
  animation: string;
  navbar: string;
  semidark: boolean;
  locale: string;
  sidebar: boolean;
  languageList: typeof languageList;
  /** The shown page's own name; the document title is "{pageTitle} | Tamsket". */
  pageTitle: string;
  /** The page gave its whole document title itself (a title its own description quotes). */
  pageTitleExact: boolean;
  /** The path pageTitle was set on: another route's title is not this one's. */
  pageTitlePath: string;
}

export const defaultThemeConfig: ThemeConfig = {
  theme: 'light',
  isDarkMode: false,
  menu: 'collapsible-vertical',
  layout: 'full',
  rtlClass: 'ltr',
  animation: '',
  navbar: 'navbar-sticky',
  semidark: false,
  locale: 'en',
  sidebar: false,
  languageList,
  pageTitle: '',
  pageTitleExact: false,
  pageTitlePath: '',
};

const store = (key: string, value: string) => {
  try {
    localStorage.setItem(key, value);
  } catch {
    // A failed write keeps the value for this page only.
  }
};

const inBrowser = () => typeof document !== 'undefined';

export const documentTitle = (pageTitle: string, exact = false) => (exact && pageTitle ? pageTitle : pageTitle ? `${pageTitle} | Tamsket` : 'Tamsket');

const themeConfigSlice = createSlice({
  name: 'auth',
  initialState: defaultThemeConfig,
  reducers: {
    toggleTheme(state, { payload }: PayloadAction<string | undefined>) {
      const theme = payload || state.theme;
      store('theme', theme);
      state.theme = theme;
      if (theme === 'system') {
        state.isDarkMode = inBrowser() && window.matchMedia?.('(prefers-color-scheme: dark)').matches === true;
      } else {
        state.isDarkMode = theme === 'dark';
      }
      if (inBrowser()) document.body.classList.toggle('dark', state.isDarkMode);
    },
    toggleMenu(state, { payload }: PayloadAction<string | undefined>) {
      const menu = payload || state.menu;
      state.sidebar = false;
      store('menu', menu);
      state.menu = menu;
    },
    toggleLayout(state, { payload }: PayloadAction<string | undefined>) {
      const layout = payload || state.layout;
      store('layout', layout);
      state.layout = layout;
    },
    toggleRTL(state, { payload }: PayloadAction<string | undefined>) {
      const rtl = payload || state.rtlClass;
      store('rtlClass', rtl);
      state.rtlClass = rtl;
      if (inBrowser()) document.querySelector('html')?.setAttribute('dir', rtl || 'ltr');
    },
    toggleAnimation(state, { payload }: PayloadAction<string | undefined>) {
      const animation = (payload || state.animation)?.trim() ?? '';
      store('animation', animation);
      state.animation = animation;
    },
    toggleNavbar(state, { payload }: PayloadAction<string | undefined>) {
      const navbar = payload || state.navbar;
      store('navbar', navbar);
      state.navbar = navbar;
    },
    toggleSemidark(state, { payload }: PayloadAction<boolean | string | undefined>) {
      const semidark = payload === true || payload === 'true' || (payload === undefined && state.semidark);
      store('semidark', String(semidark));
      state.semidark = semidark;
    },
    toggleLocale(state, { payload }: PayloadAction<string | undefined>) {
      const locale = payload || state.locale;
      store('i18nextLng', locale);
      state.locale = locale;
    },
    toggleSidebar(state) {
      state.sidebar = !state.sidebar;
    },
    setPageTitle(state, { payload }: PayloadAction<string>) {
      state.pageTitle = payload;
      state.pageTitleExact = false;
      state.pageTitlePath = inBrowser() ? routePath(window.location.pathname) : '';
      if (inBrowser()) document.title = documentTitle(payload);
    },
    /** The whole document title, for pages whose title is not the frame's "{title} | Tamsket". */
    setExactPageTitle(state, { payload }: PayloadAction<string>) {
      state.pageTitle = payload;
      state.pageTitleExact = true;
      state.pageTitlePath = inBrowser() ? routePath(window.location.pathname) : '';
      if (inBrowser()) document.title = documentTitle(payload, true);
    },
  },
});

export const {
  toggleTheme,
  toggleMenu,
  toggleLayout,
  toggleRTL,
  toggleAnimation,
  toggleNavbar,
  toggleSemidark,
  toggleLocale,
  toggleSidebar,
  setPageTitle,
  setExactPageTitle,
} = themeConfigSlice.actions;
export default themeConfigSlice.reducer;
