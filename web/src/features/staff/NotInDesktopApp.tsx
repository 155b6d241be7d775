// Staff menu entries with no screen in this app: a short screen says so, rather than the address
// falling through to the dashboard without a word.
import { EmptyState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconDeviceLaptop, iconSize } from '@/ui/icons';

export const notInDesktopAppText = 'Not in the desktop app';

export function notInDesktopAppPage(label: string) {
  function NotInDesktopAppPage() {
    usePageTitle(label);
    return (
      <>
        <PageHeader title={label} />
        <SectionCard>
          <EmptyState icon={<IconDeviceLaptop size={iconSize.state} stroke={1.5} />} title={notInDesktopAppText} message={`${label} is not available in the desktop app.`} />
        </SectionCard>
      </>
    );
  }
  return NotInDesktopAppPage;
}
