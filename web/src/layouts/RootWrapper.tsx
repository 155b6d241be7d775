import { useEffect, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import {
  toggleAnimation, toggleLayout, toggleLocale, toggleMenu, toggleNavbar, toggleRTL, toggleSemidark, toggleTheme,
} from '@/store/themeConfigSlice';

const stored = (key: string): string | undefined => {
  try {
    return localStorage.getItem(key) ?? undefined;
  } catch {
    return undefined;
  }
};

/** Applies the display settings at every start; the theme is always light. */
export default function RootWrapper({ children }: { children: ReactNode }) {
  const config = useAppSelector((s) => s.themeConfig);
  const dispatch = useAppDispatch();
  const { i18n } = useTranslation();

  useEffect(() => {
    dispatch(toggleTheme('light'));
    dispatch(toggleMenu(stored('menu') || config.menu));
    dispatch(toggleLayout(stored('layout') || config.layout));
    dispatch(toggleRTL(stored('rtlClass') || config.rtlClass));
    dispatch(toggleAnimation(stored('animation') || config.animation));
    dispatch(toggleNavbar(stored('navbar') || config.navbar));
    dispatch(toggleSemidark(stored('semidark') ?? config.semidark));
    const locale = stored('i18nextLng') || config.locale;
    dispatch(toggleLocale(locale));
    if (i18n?.changeLanguage && i18n.language !== locale) void i18n.changeLanguage(locale);
    // Re-applied whenever a setting in the store changes.
  }, [dispatch, i18n, config.theme, config.menu, config.layout, config.rtlClass, config.animation, config.navbar, config.semidark, config.locale]);

  return (
    <div
      className={`${config.sidebar ? '' : 'toggle-sidebar'} ${config.menu} ${config.layout} ${config.rtlClass} main-section antialiased relative text-sm font-normal`.trim()}
    >
      {children}
    </div>
  );
}
