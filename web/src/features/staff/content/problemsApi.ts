// The problem bank for staff: one problem, its save, clone and delete, and the topic tags.
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { draftOf, problemBody, readTopicTags, type ProblemDraft, type TopicTag } from '@/features/practice';

export const bankKeys = { all: ['staff', 'problems'] as const, tags: ['problems', 'tags'] as const };

export async function fetchDraft(id: string): Promise<ProblemDraft> {
  const res = await authorisedHttpClient.get(apiUrl('GET /code/questions/{}', id));
  return draftOf(res.data);
}

/** Adds the draft as a new problem (its id is left out). */
export async function addProblem(d: ProblemDraft, ownSchool: number | null): Promise<void> {
  const body = problemBody({ ...d, id: null }, ownSchool);
  await authorisedHttpClient.post(apiUrl('POST /code/questions'), body);
}

export async function updateProblem(d: ProblemDraft, storedTags: readonly string[], ownSchool: number | null): Promise<void> {
  const id = d.id as string;
  await authorisedHttpClient.patch(apiUrl('PATCH /code/questions/{}', id), problemBody(d, ownSchool));
  const change = (action: 'add' | 'remove', tag: string) =>
    authorisedHttpClient.patch(apiUrl('PATCH /code/questions/tags'), null, { params: { action, question_id: id, tag_id: tag } });
  for (const t of d.tagIds.filter((t) => !storedTags.includes(t))) await change('add', t);
  for (const t of storedTags.filter((t) => !d.tagIds.includes(t))) await change('remove', t);
}

export async function deleteProblem(id: string | number): Promise<void> {
  await authorisedHttpClient.delete(apiUrl('DELETE /code/questions/{}', id));
}

/** The tag list after adding `name` (POST /code/tags). */
export async function createTag(name: string): Promise<TopicTag[]> {
  const res = await authorisedHttpClient.post(apiUrl('POST /code/tags'), { tags: [name] });
  return readTopicTags(res.data);
}
