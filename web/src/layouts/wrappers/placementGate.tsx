import type { PageWrapper } from '../pageLayout';
import PlacementAccessGate from '../PlacementAccessGate';

/** The enrolment gate of the preparation tests. */
export const placementGate: PageWrapper = {
  kind: 'placementGate',
  wrap: (inner) => <PlacementAccessGate>{inner}</PlacementAccessGate>,
};
