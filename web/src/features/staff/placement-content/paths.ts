// Addresses of the staff placement-content pages.
const withQuery = (path: string, q: Record<string, string>) => `${path}?${new URLSearchParams(q).toString()}`;

export const prepPaths = {
  list: '/panel/placement_preparation/',
  questions: (id: string) => withQuery('/panel/placement_preparation/add_ques/', { id }),
  results: (id: string) => withQuery('/panel/placement_preparation/results/', { placementId: id }),
};

export const interviewPaths = {
  list: '/panel/ai_interview/',
  view: (id?: string) => (id ? withQuery('/panel/ai_interview/view/', { id }) : '/panel/ai_interview/view/'),
};

export const companyPaths = {
  list: '/panel/company/',
  page: (page: 'details' | 'syllabus' | 'interview_experience' | 'resume_templates', id: string) => withQuery(`/panel/company/${page}/`, { id }),
};
