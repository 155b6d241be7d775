// "Basic": the course's title, description, catalogue, language and level.
import { useMemo, useState } from 'react';
import { useRouter } from 'next/router';
import { useForm } from 'react-hook-form';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Button, Group, Stack } from '@mantine/core';
import { FormSelectField, FormTextareaField, FormTextField } from '@/ui';
import { useToast } from '@/components/Toast';
import { useAppSelector } from '@/store/hooks';
import { createCourse, fetchCourse, updateCourse, type BasicFields, type EditorCourse } from '@/features/staff/course-editor/api';
import { saveOverBase, type Resolution } from '@/lib/saveRoad';
import { useFormDraft } from '@/lib/useFormDraft';
import { SaveConflictDialog, type SaveConflict } from '@/lib/SaveConflictDialog';
import { fetchSchools } from '@/features/staff/kit/scopes';
import { isQueued, rowActionError, waitingText } from '@/features/staff/kit/writes';

export const sharedCatalogue = 'inst';
const levels = ['Beginner', 'Intermediate', 'Advanced'];
const languages = ['English', 'Hindi', 'Tamil', 'Telugu', 'Kannada', 'Malayalam', 'Marathi', 'Bengali'];

/** Users who belong to one campus write into its catalogue; the others choose. */
export function ownCampus(user: { role_id?: unknown; school_id?: unknown } | null | undefined): string | null {
  if ([1, 5, 8, 100].includes(Number(user?.role_id))) return null;
  const s = Number(user?.school_id ?? 0);
  return s > 0 ? String(s) : null;
}

interface Form {
  title: string;
  short_description: string;
  catalogue: string | null;
  language: string | null;
  level: string | null;
}

export const refusedCreateText = (what: string) =>
  `Your role cannot create courses — the server refuses ${what} for it. Ask an admin to create the course; editing an existing one is unaffected.`;

const basicOf = (c: EditorCourse): BasicFields => ({ title: c.title, short_description: c.short_description, language: c.language, level: c.level, is_inst: c.is_inst, school_id: c.school_id });
const basicLabels: Record<string, string> = { title: 'Title', short_description: 'Short description', language: 'Language', level: 'Level', is_inst: 'Catalogue', school_id: 'Catalogue' };

export function BasicTab({ course }: { course: EditorCourse | null }) {
  const router = useRouter();
  const queryClient = useQueryClient();
  const { showToast } = useToast();
  const user = useAppSelector((s) => s.userData);
  const campus = ownCampus(user);
  const schools = useQuery({ queryKey: ['staff', 'scope', 'school', 'all'], queryFn: fetchSchools, enabled: campus === null, staleTime: 5 * 60_000 });
  const catalogueOf = (c: EditorCourse | null) => (campus ?? (c ? (c.is_inst ? sharedCatalogue : c.school_id) : sharedCatalogue));
  const formOf = (c: EditorCourse | null): Form => ({ title: c?.title ?? '', short_description: c?.short_description ?? '', catalogue: catalogueOf(c), language: c?.language || null, level: c?.level || null });
  const form = useForm<Form>({ defaultValues: formOf(course) });
  // typed text stays through a tab switch, a curriculum change (a new course object), a reload
  const owner = (user as { user_id?: unknown } | null)?.user_id;
  const server = useMemo(() => (course ? formOf(course) : null), [course, campus]); // eslint-disable-line react-hooks/exhaustive-deps
  const draft = useFormDraft(form, owner === undefined || owner === null || !course ? null : { kind: 'course-basic', id: `${owner}:${course.course_id}` }, server);

  const fieldsOf = (v: Form): BasicFields => {
    // a disabled field is left out of the values
    const catalogue = campus ?? v.catalogue;
    return {
      title: v.title,
      short_description: v.short_description,
      language: v.language ?? '',
      level: v.level ?? '',
      is_inst: catalogue === sharedCatalogue,
      school_id: catalogue === sharedCatalogue ? null : catalogue,
    };
  };
  const [conflict, setConflict] = useState<SaveConflict | null>(null);
  const send = async (v: Form, resolution?: Resolution) => {
    const fields = fieldsOf(v);
    try {
      if (course) {
        // over the course as the server holds it now: only the fields changed here are sent
        const out = await saveOverBase<BasicFields>({
          // a kept draft over a newer save of the same fields starts from its own older copy, so this asks
          base: { value: draft.base && server && JSON.stringify(draft.base) !== JSON.stringify(server) ? fieldsOf(draft.base) : basicOf(course), version: null },
          value: fields,
          resolution,
          readCurrent: async () => ({ value: basicOf(await fetchCourse(course.course_id)), version: null }),
          write: (next, changed) => updateCourse(course.course_id, next, changed).then(() => undefined),
        });
        if (out.status === 'conflict') return setConflict({ changedAt: null, sections: out.sections });
        setConflict(null);
        if (out.status === 'saved') showToast('success', 'Saved — publish to show these changes to students');
        await queryClient.invalidateQueries({ queryKey: ['staff', 'course-editor', course.course_id] });
        draft.saved();
        return;
      }
      const id = await createCourse(fields);
      showToast('success', 'Course created');
      if (id) await router.replace({ pathname: router.pathname, query: { course_id: id } });
    } catch (e) {
      if (isQueued(e)) return showToast('warning', waitingText);
      const status = (e as { response?: { status?: number } } | null)?.response?.status;
      if (!course && status === 403) return showToast('error', refusedCreateText('creating courses'));
      showToast('error', rowActionError(e));
    }
  };
  const submit = form.handleSubmit((v) => send(v));

  const catalogueData = campus
    ? [{ value: campus, label: String((user as { school_name?: unknown } | null)?.school_name ?? `Campus ${campus}`) }]
    : [{ value: sharedCatalogue, label: 'Institutes — shared catalogue' }, ...(schools.data ?? [])];

  return (
    <form onSubmit={(e) => {
      e.preventDefault();
      void submit();
    }}>
      <Stack gap="sm" maw={640}>
        <FormTextField control={form.control} name="title" label="Title" required rules={{ validate: (t: string) => (t.trim() ? true : 'Title is required') }} />
        <FormTextareaField control={form.control} name="short_description" label="Short description" autosize minRows={2} />
        <FormSelectField
          control={form.control}
          name="catalogue"
          label="Catalogue"
          data={catalogueData}
          disabled={campus !== null}
          description={campus !== null ? 'Derived from your own campus — this cannot be changed from here.' : undefined}
          rules={{ validate: (c: string | null) => (campus || c ? true : 'Campus is required') }}
          searchable
        />
        <Group grow align="flex-start">
          <FormSelectField control={form.control} name="language" label="Language" data={languages} clearable />
          <FormSelectField control={form.control} name="level" label="Level" data={levels} clearable />
        </Group>
        <Group justify="flex-end">
          <Button type="submit" loading={form.formState.isSubmitting}>
            {course ? 'Update metadata' : 'Create course'}
          </Button>
        </Group>
      </Stack>
      <SaveConflictDialog conflict={conflict} thing="course" sectionLabel={(f) => basicLabels[f] ?? f} onChoose={(c) => void send(form.getValues(), c)} onClose={() => setConflict(null)} busy={form.formState.isSubmitting} />
    </form>
  );
}
