import { withLayout } from '@/layouts/withLayout';
import { EmptyState, PageHeader, SectionCard, usePageTitle } from '@/ui';
import { IconHourglass, iconSize } from '@/ui/icons';

/** The page of a route whose feature has not landed yet. */
export function placeholderPage(route: string, title: string) {
  function Placeholder() {
    usePageTitle(title);
    return (
      <section className="placeholder-page" data-route={route}>
        <PageHeader title={title} />
        <SectionCard>
          <EmptyState icon={<IconHourglass size={iconSize.state} stroke={1.5} />} title="This section is not available yet." />
        </SectionCard>
      </section>
    );
  }
  return withLayout(Placeholder, route);
}
