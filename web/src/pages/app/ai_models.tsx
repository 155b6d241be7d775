import { useEffect } from 'react';
import { withLearnerLayout } from '@/layouts/frames/learner';
import { EmptyState, SectionCard, usePageTitle } from '@/ui';
import { IconCpu, iconSize } from '@/ui/icons';
import { aiAvailable } from '@/lib/native/probes';

// This shell has no local AI commands, so the page only states that; the probe still runs once so
// the answer is remembered for the rest of the session.
function AiModelsPage() {
  usePageTitle('AI Models');
  useEffect(() => {
    void aiAvailable();
  }, []);
  return (
    <section className="ai-models-page">
      <SectionCard>
        <EmptyState
          icon={<IconCpu size={iconSize.state} stroke={1.5} />}
          title="AI on this computer isn't available here. Improve with AI and interviews use online AI instead."
        />
      </SectionCard>
    </section>
  );
}

export default withLearnerLayout(AiModelsPage, '/app/ai_models');
