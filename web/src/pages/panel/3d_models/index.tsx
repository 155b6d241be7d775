import { withStaffLayout } from '@/layouts/frames/staff';
import { PageHeader, usePageTitle } from '@/ui';
import { ModelCatalogue } from '@/features/models/ModelCatalogue';
import { fetchCourses } from '@/features/staff/kit/scopes';

function StaffModelsPage() {
  usePageTitle('3D Models');
  return (
    <section className="models-page">
      <PageHeader title="3D Models" description="Browse and curate 3D learning content for your institute." />
      <ModelCatalogue source="staff" courses={fetchCourses} />
    </section>
  );
}

export default withStaffLayout(StaffModelsPage, '/panel/3d_models');
