import type { KeyboardEvent, ReactNode } from 'react';
import { Tabs } from '@mantine/core';

/** Home and End open the first or last tab, as the arrow keys open their neighbours. */
function openEnd(event: KeyboardEvent<HTMLButtonElement>) {
  if (event.key !== 'Home' && event.key !== 'End') return;
  const list = event.currentTarget.closest('[role="tablist"]');
  const tabs = Array.from(list?.querySelectorAll<HTMLButtonElement>('[role="tab"]:not(:disabled)') ?? []);
  const target = event.key === 'Home' ? tabs[0] : tabs[tabs.length - 1];
  target?.click();
}

export interface TabItem {
  value: string;
  label: ReactNode;
  icon?: ReactNode;
  content: ReactNode;
  disabled?: boolean;
}

export interface TabSetProps {
  tabs: TabItem[];
  /** Controlled: the open tab and its change handler. */
  value?: string;
  onChange?: (value: string) => void;
  /** Uncontrolled: the tab open at first; defaults to the first tab. */
  defaultValue?: string;
  /** Keeps hidden tabs mounted (their state survives switching). */
  keepMounted?: boolean;
}

/**
 * Switches between views of one page. The tabs' own values name them inside (a value may hold any
 * text, while the ids that tie a tab to its view may not hold spaces): the tab's place in the list.
 */
export function TabSet({ tabs, value, onChange, defaultValue, keepMounted = false }: TabSetProps) {
  const key = (v: string | undefined) => {
    const i = v === undefined ? -1 : tabs.findIndex((t) => t.value === v);
    return i < 0 ? undefined : `tab-${i}`;
  };
  return (
    <Tabs
      value={value === undefined ? undefined : key(value) ?? null}
      onChange={(v) => {
        const picked = v === null ? undefined : tabs[Number(v.slice(4))];
        if (picked) onChange?.(picked.value);
      }}
      defaultValue={value === undefined ? key(defaultValue) ?? key(tabs[0]?.value) : undefined}
      keepMounted={keepMounted}
    >
      <Tabs.List mb="md">
        {tabs.map((t, i) => (
          <Tabs.Tab key={t.value} value={`tab-${i}`} leftSection={t.icon} disabled={t.disabled} onKeyDown={openEnd}>
            {t.label}
          </Tabs.Tab>
        ))}
      </Tabs.List>
      {tabs.map((t, i) => (
        <Tabs.Panel key={t.value} value={`tab-${i}`}>
          {t.content}
        </Tabs.Panel>
      ))}
    </Tabs>
  );
}
