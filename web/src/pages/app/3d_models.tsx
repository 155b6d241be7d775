import { withLearnerLayout } from '@/layouts/frames/learner';
import { PageHeader, usePageTitle } from '@/ui';
import { ModelCatalogue } from '@/features/models/ModelCatalogue';
import { fetchLearnerCourses } from '@/features/models/catalogue';

function LearnerModelsPage() {
  usePageTitle('3D Models');
  return (
    <section className="models-page">
      <PageHeader title="3D Models" />
      <ModelCatalogue source="learner" courses={fetchLearnerCourses} />
    </section>
  );
}

export default withLearnerLayout(LearnerModelsPage, '/app/3d_models');
