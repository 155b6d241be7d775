import type { ReactNode } from 'react';
import { useAppSelector } from '@/store/hooks';
import { KitProvider } from './KitProvider';

/** The kit's provider following the display settings in the store (dark mode, direction). */
export function StoreKitProvider({ children }: { children: ReactNode }) {
  const dark = useAppSelector((s) => s.themeConfig.isDarkMode);
  const rtl = useAppSelector((s) => s.themeConfig.rtlClass) === 'rtl';
  return (
    <KitProvider dark={dark} dir={rtl ? 'rtl' : 'ltr'}>
      {children}
    </KitProvider>
  );
}
