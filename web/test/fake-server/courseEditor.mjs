// The course authoring endpoints of the fake server: a few courses kept in memory, lesson files
// handed an address on the upload stand-in.
import { tokenUser } from './server.mjs';
import { updateCourseRecord } from './catalogue.mjs';

const json = (status, body) => ({ status, body });

/** Course 900 has one section and no lessons; 901 has nothing at all. */
export function createEditorData() {
  return {
    courses: {
      900: {
        course_id: 900, title: 'Networks 101', short_description: 'Packets and protocols', language: 'English', level: 'Beginner',
        is_inst: 0, school_id: 11, active: 1, publish_state: 'Needs Publish',
        tree: [{ id: 1001, kind: 'SECTION', title: 'Unit 1: Basics', position: 1, children: [] }],
      },
      901: { course_id: 901, title: 'Empty Course', is_inst: 0, school_id: 11, active: 0, publish_state: 'Draft', tree: [] },
      902: {
        course_id: 902, title: 'Signals', is_inst: 0, school_id: 11, active: 1, publish_state: 'Live',
        tree: [{
          id: 2001, kind: 'SECTION', title: 'Week 1', position: 1,
          children: [
            { id: 2002, kind: 'CONTENT', title: 'Reading pack', position: 1, content: { id: 2102, type: 'file', file_key: '' } },
            { id: 2003, kind: 'CONTENT', title: 'Warm-up quiz', position: 2, content: { id: 2103, type: 'quiz', questions: [{ id: 1, text: 'Unit of frequency?', options: ['Hertz', 'Volt'], position: 1 }] } },
          ],
        }],
      },
    },
    /** Questions by content id. */
    questions: {},
    /** Scope rows by course id. */
    scopes: {},
    /** Answer of the publish call: 200 or a failure status. */
    publishStatus: 200,
    nextId: 5000,
  };
}

function findSection(tree, id) {
  return tree.find((n) => String(n.id) === String(id)) ?? null;
}

/**
 * Registers the routes; `upload` is an installUploadStandIn result that lesson files go to.
 * Returns the data so tests can look at the stored tree.
 */
export function installCourseEditorRoutes(fake, upload, data = createEditorData()) {
  const course = (url) => data.courses[url.searchParams.get('course_id')];
  const detail = (req, body, params, url) => (course(url) ? json(200, { data: course(url) }) : json(404, { message: 'Course not found' }));
  fake.route('GET /api/v1/admin/coursesv2/detail', detail);
  fake.route('GET /api/v1/admin/coursesv2/preview', detail);
  fake.route('GET /api/v1/admin/coursesv2/scopes', (req, body, params, url) => json(200, { data: data.scopes[url.searchParams.get('course_id')] ?? [] }));
  fake.route('GET /api/v1/admin/coursesv2/questions', (req, body, params, url) => json(200, { data: data.questions[url.searchParams.get('content_id')] ?? [] }));
  fake.route('POST /api/v1/admin/coursesv2/questions', (req, body, params, url) => {
    const list = (data.questions[url.searchParams.get('content_id')] ??= []);
    const id = data.nextId++;
    list.push({ id, ...body, position: list.length + 1 });
    return json(200, { data: { id } });
  });
  fake.route('PATCH /api/v1/admin/coursesv2/', (req, body, params, url) => {
    if (!tokenUser(req)) return json(401, { message: 'Unauthorized' });
    const c = course(url);
    return c ? updateCourseRecord(c, body) : json(404, { message: 'Course not found' });
  });
  fake.route('GET /api/v1/admin/coursesv2/attachments', () => json(200, { data: [] }));
  fake.route('POST /api/v1/admin/coursesv2/nodes', (req, body, params, url) => {
    const c = course(url);
    if (!c) return json(404, { message: 'Course not found' });
    const id = data.nextId++;
    const contentId = data.nextId++;
    const node = { id, kind: body.kind, title: body.title, position: 99, children: [], ...(body.kind === 'CONTENT' ? { content: { id: contentId, ...body.content } } : {}) };
    const parent = body.parent_id ? findSection(c.tree, body.parent_id) : null;
    (parent ? parent.children : c.tree).push(node);
    return json(200, { data: { id, content_id: body.kind === 'CONTENT' ? contentId : null } });
  });
  fake.route('PATCH /api/v1/admin/coursesv2/nodes', () => json(200, { message: 'updated' }));
  fake.route('PATCH /api/v1/admin/coursesv2/content', () => json(200, { message: 'updated' }));
  fake.route('POST /api/v1/admin/coursesv2/content/upload-url', (req, body, params, url) => {
    const key = `lessons/${url.searchParams.get('content_id')}/${body.filename}`;
    return json(200, { data: { upload_url: upload.url(key), key } });
  });
  fake.route('POST /api/v1/admin/coursesv2/content/file', () => json(200, { message: 'stored' }));
  fake.route('POST /api/v1/admin/coursesv2/sync', (req, body, params, url) => {
    if (data.publishStatus !== 200) return json(data.publishStatus, { message: 'Sync worker unavailable' });
    if (course(url)) course(url).publish_state = 'Live';
    return json(200, { message: 'published' });
  });
  return data;
}
