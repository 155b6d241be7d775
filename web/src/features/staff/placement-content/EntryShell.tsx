import type { ReactNode } from 'react';
import { useRouter } from 'next/router';
import { Button } from '@mantine/core';
import { EmptyState, PageHeader, usePageTitle } from '@/ui';
import { IconArrowLeft } from '@/ui/icons';
import { companyPaths } from './paths';
import { useEntryParam } from './useEntryParam';

/** A page about one entry opened without one: pick one first (a normal state, not an error). */
export function NoEntryChosen({ message }: { message: string }) {
  const router = useRouter();
  return (
    <EmptyState
      titleOrder={1}
      title="No entry chosen"
      message={message}
      action={
        <Button variant="light" onClick={() => void router.push(companyPaths.list)}>
          Go to modules
        </Button>
      }
    />
  );
}

/** The header of a page about one catalogue entry; the page gets the entry id. */
export function EntryShell({ title, description, actions, children }: { title: string; description?: string; actions?: (id: string) => ReactNode; children: (id: string, name: string) => ReactNode }) {
  const router = useRouter();
  const { ready, id, name } = useEntryParam();
  usePageTitle(name ? `${title} - ${name}` : title);
  if (ready && !id) return <NoEntryChosen message="Open this page from the list of modules." />;
  return (
    <>
      <PageHeader
        title={name ? `${title} - ${name}` : title}
        description={description}
        actions={
          <>
            <Button variant="default" leftSection={<IconArrowLeft size={16} />} onClick={() => void router.push(companyPaths.list)}>
              Go Back
            </Button>
            {ready && id && actions ? actions(id) : null}
          </>
        }
      />
      {ready && id ? children(id, name) : null}
    </>
  );
}
