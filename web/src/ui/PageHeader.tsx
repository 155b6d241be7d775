import { useEffect, type ReactNode } from 'react';
import { Group, Stack, Text, Title, VisuallyHidden } from '@mantine/core';
import { useAppDispatch } from '@/store/hooks';
import { usePageName } from '@/lib/routing/pageName';
import { setExactPageTitle, setPageTitle } from '@/store/themeConfigSlice';

export interface PageHeaderProps {
  title: ReactNode;
  /** One line under the title. */
  description?: ReactNode;
  /** Buttons or menus at the end of the header row. */
  actions?: ReactNode;
  /** Shown before the title, e.g. a back link or an icon. */
  leading?: ReactNode;
}

/** The top of a page: its title (the page's one level-1 heading), a short description and the page's main actions. */
export function PageHeader({ title, description, actions, leading }: PageHeaderProps) {
  return (
    <Group component="header" justify="space-between" align="flex-start" wrap="wrap" gap="md" mb="lg" className="kit-page-header">
      <Group gap="sm" align="flex-start" wrap="nowrap" style={{ minWidth: 0 }}>
        {leading}
        <Stack gap={4} style={{ minWidth: 0 }}>
          <Title order={1} fz="h3">
            {title}
          </Title>
          {description ? (
            <Text size="sm" c="dimmed">
              {description}
            </Text>
          ) : null}
        </Stack>
      </Group>
      {actions ? (
        <Group gap="xs" wrap="wrap">
          {actions}
        </Group>
      ) : null}
    </Group>
  );
}

/**
 * Sets the document title ("{title} | Tamsket") while the page is shown; with `exact` the title is
 * the whole document title, for pages that name theirs in full.
 */
export function usePageTitle(title: string, { exact = false }: { exact?: boolean } = {}) {
  const dispatch = useAppDispatch();
  useEffect(() => {
    dispatch(exact ? setExactPageTitle(title) : setPageTitle(title));
  }, [dispatch, title, exact]);
}

/**
 * Holds a page and gives it its level-1 heading, the page's title, for screen readers when the
 * page shows none of its own (a whole-page state, a tool that fills the window, an error page).
 * The style sheet drops it the moment the page has its own, so the two are never read together.
 */
export function PageHeadingScope({ children }: { children: ReactNode }) {
  const title = usePageName().name;
  return (
    <div className="kit-page-scope">
      {title ? (
        <VisuallyHidden component="h1" data-page-heading="">
          {title}
        </VisuallyHidden>
      ) : null}
      {children}
    </div>
  );
}
