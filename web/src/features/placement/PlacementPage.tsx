import type { ComponentType } from 'react';

/**
 * The learner frame leaves the placement pages without inner spacing, so a page that has no
 * edge-to-edge part gives itself the frame's usual spacing.
 */
export function spaced(Page: ComponentType): ComponentType {
  const Spaced = () => (
    <div className="placement-page">
      <Page />
    </div>
  );
  Spaced.displayName = `Spaced(${Page.displayName ?? Page.name ?? 'Page'})`;
  return Spaced;
}
