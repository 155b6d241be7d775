// My Labs fixtures on the fake server: two subjects of one category, one whose course tree
// attaches labs in two units, one whose course attaches none; the lists of a category's labs.

const lesson = (id, title, position, labs = []) => ({
  id, kind: 'CONTENT', title, position, children: [],
  content: { id: id * 10, title, duration_seconds: 60, video_url: '', file_key: '', questions: [] },
  attachments: labs.map(([labId, example], i) => ({ id: id * 100 + i, resource_key: '', zede_model_id: null, lab_id: labId, lab_example_id: example ?? null })),
});

/** "Basics" (position 1) holds an unknown lab 999 and lab 102 with example 4; "Resistors" (position 2) labs 101 and the built-in IOT. */
export function labTree() {
  return {
    revision: '1',
    title: 'Circuits I',
    thumbnail: '',
    tree: [
      { id: 2, kind: 'SECTION', title: 'Resistors', position: 2, attachments: [], children: [lesson(21, 'Ohm', 1, [[101]]), lesson(22, 'Breadboard', 2, [[33]])] },
      { id: 1, kind: 'SECTION', title: 'Basics', position: 1, attachments: [], children: [lesson(11, 'Meters', 1, [[999], [102, 4]])] },
    ],
  };
}

export const categoryLab = { id: 150, name: 'Lens Lab', url: 'https://labs.example.test/150/', thumbnail: '', is_external: 0, is_logged: 0, is_saved: 0, is_downloadable: 1 };

const tile = (id, name) => ({ sub_category_id: id, category_id: 5, name, thumbnail: '', leaf_count: 4, completed_leaf_count: 0, purchased: true });

export function installMyLabs(fake) {
  const course = (id, title) => ({ course_id: id, title, revision: '1', tree_url: `${fake.origin}/trees/${id}.json`, thumbnail: '' });
  fake.route('GET /api/v1/student/coursesv2/subjects', () => ({
    status: 200,
    body: { data: [{ category_id: 5, category_name: 'Physics', sub_categories: [tile(71, 'Electronics'), tile(72, 'Optics')] }] },
  }));
  fake.route('GET /api/v1/student/coursesv2/subject/courses', (req, body, params, url) => {
    const s = url.searchParams.get('sub_category_id');
    return { status: 200, body: { data: s === '71' ? [course(801, 'Circuits I')] : s === '72' ? [course(802, 'Optics I')] : [] } };
  });
  fake.route('GET /trees/801.json', () => ({ status: 200, body: labTree() }));
  fake.route('GET /trees/802.json', () => ({ status: 200, body: { revision: '1', title: 'Optics I', thumbnail: '', tree: [{ id: 5, kind: 'SECTION', title: 'Light', position: 1, attachments: [], children: [] }] } }));
  fake.route('GET /api/v1/labs/student', (req, body, params, url) => ({
    status: 200,
    body: { status: 'success', data: url.searchParams.get('category_id') === '5' ? [categoryLab] : [], next_cursor: null, is_featured: false },
  }));
  fake.route('GET /api/v1/labs/featured', () => ({ status: 200, body: { status: 'success', data: [], next_cursor: null, is_featured: true } }));
}

export const myLabs = '/app/my_labs/';
