import { useEffect, type ReactNode } from 'react';
import { DirectionProvider, MantineProvider, useDirection } from '@mantine/core';
import { cssVariablesResolver, theme } from './theme';

export interface KitProviderProps {
  children: ReactNode;
  /** Dark colour scheme (the display settings' isDarkMode). */
  dark?: boolean;
  /** Text direction (the display settings' rtlClass). */
  dir?: 'ltr' | 'rtl';
}

function FollowDirection({ dir }: { dir: 'ltr' | 'rtl' }) {
  const { setDirection } = useDirection();
  // Also writes the html element's dir, which the kit's styles read.
  useEffect(() => setDirection(dir), [dir, setDirection]);
  return null;
}

/** Theme, colour scheme and direction for the kit's pieces. */
export function KitProvider({ children, dark = false, dir = 'ltr' }: KitProviderProps) {
  return (
    <DirectionProvider initialDirection={dir} detectDirection={false}>
      <FollowDirection dir={dir} />
      <MantineProvider theme={theme} cssVariablesResolver={cssVariablesResolver} forceColorScheme={dark ? 'dark' : 'light'}>
        {children}
      </MantineProvider>
    </DirectionProvider>
  );
}
