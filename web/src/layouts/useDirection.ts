import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { useAppDispatch } from '@/store/hooks';
import { toggleRTL } from '@/store/themeConfigSlice';

/** Right-to-left for "ae", left-to-right for every other language; read when a header mounts. */
export function useDirectionFromLanguage() {
  const dispatch = useAppDispatch();
  const { i18n } = useTranslation();
  useEffect(() => {
    let lang: string | null = null;
    try {
      lang = localStorage.getItem('i18nextLng');
    } catch {
      // fall back to the current locale
    }
    lang ??= i18n?.language ?? 'en';
    dispatch(toggleRTL(lang === 'ae' ? 'rtl' : 'ltr'));
  }, [dispatch, i18n]);
}
