// The builder's steps: one form per section, bound to the résumé form.
import { useMemo } from 'react';
import { useController, useFieldArray, useFormContext, useWatch, type FieldPath } from 'react-hook-form';
import { ActionIcon, Button, Group, Paper, Stack, Text } from '@mantine/core';
import { FormSwitchField, FormTextField, FormTextareaField, SectionCard, SelectField, TextareaField } from '@/ui';
import { IconArrowDown, IconArrowUp, IconPlus, IconTrash, iconSize } from '@/ui/icons';
import { bandOf } from '@/features/placement/bands';
import { useTriedTopics } from '@/features/placement/queries';
import { limitOfPath, type ImproveKind, type Resume, type SectionKey } from '@/features/resume';
import { ImproveWithAi, suggestionLines } from './ImproveWithAi';

export type StepKey = 'profile' | SectionKey | 'finalize';

export const builderSteps: { key: StepKey; label: string }[] = [
  { key: 'profile', label: 'Profile' },
  { key: 'summary', label: 'Professional Summary' },
  { key: 'educations', label: 'Education' },
  { key: 'workExperiences', label: 'Experience' },
  { key: 'skills', label: 'Skills' },
  { key: 'projects', label: 'Projects' },
  { key: 'certificates', label: 'Certificate' },
  { key: 'achievements', label: 'Achievement' },
  { key: 'hobbies', label: 'Hobby' },
  { key: 'custom', label: 'Custom Section' },
  { key: 'finalize', label: 'Finalize' },
];

type Path = FieldPath<Resume>;

/** A text field with its limit, as typed and as checked. */
function Field({ name, label, area = false, placeholder }: { name: string; label: string; area?: boolean; placeholder?: string }) {
  const { control } = useFormContext<Resume>();
  const max = limitOfPath(name);
  const rules = max ? { maxLength: { value: max, message: `At most ${max} characters.` } } : undefined;
  const common = { control, name: name as Path, label, placeholder, maxLength: max, rules };
  return area ? <FormTextareaField {...common} autosize minRows={2} /> : <FormTextField {...common} />;
}

/** Bullet points, one box each; Improve with AI rewrites them as a set. */
function Bullets({ name, label = 'Points' }: { name: string; label?: string }) {
  const { control } = useFormContext<Resume>();
  const { field } = useController({ control, name: name as Path });
  const items = (Array.isArray(field.value) ? field.value : []) as string[];
  const max = limitOfPath(name);
  const set = (next: string[]) => field.onChange(next);
  return (
    <Stack gap="xs">
      <Text size="sm" fw={500}>
        {label}
      </Text>
      {items.map((text, i) => (
        <Group key={i} align="flex-start" wrap="nowrap" gap="xs">
          <TextareaField
            style={{ flex: 1 }}
            aria-label={`${label} ${i + 1}`}
            value={text}
            maxLength={max}
            autosize
            minRows={1}
            onChange={(e) => set(items.map((x, j) => (j === i ? e.currentTarget.value : x)))}
          />
          <ActionIcon variant="subtle" color="red" aria-label={`Remove point ${i + 1}`} onClick={() => set(items.filter((_, j) => j !== i))}>
            <IconTrash size={iconSize.inline} />
          </ActionIcon>
        </Group>
      ))}
      <Group gap="xs">
        <Button size="xs" variant="default" leftSection={<IconPlus size={iconSize.inline} />} onClick={() => set([...items, ''])}>
          Add point
        </Button>
      </Group>
      <ImproveWithAi kind="bullets" current={() => items.filter((x) => x.trim()).join('\n')} apply={(t) => set(suggestionLines(t).map((l) => l.slice(0, max)))} />
    </Stack>
  );
}

/** Heading, shown flag, bullet marks and place of a section. */
export function SectionControls({ section, bullets = false, onMove }: { section: SectionKey; bullets?: boolean; onMove: (key: SectionKey, by: -1 | 1) => void }) {
  const { control } = useFormContext<Resume>();
  const order = useWatch({ control, name: 'settings.formsOrder' }) as SectionKey[];
  const at = order.indexOf(section);
  return (
    <Paper withBorder p="sm" mb="md">
      <Group align="flex-end" wrap="wrap">
        <FormTextField control={control} name={`settings.formToHeading.${section}` as Path} label="Section heading" maxLength={60} style={{ flex: 1, minWidth: 180 }} />
        <FormSwitchField control={control} name={`settings.formToShow.${section}` as Path} label="Show this section" />
        {bullets ? <FormSwitchField control={control} name={`settings.showBulletPoints.${section}` as Path} label="Show bullet marks" /> : null}
        <Button size="xs" variant="default" leftSection={<IconArrowUp size={iconSize.inline} />} disabled={at <= 0} onClick={() => onMove(section, -1)}>
          Move up
        </Button>
        <Button size="xs" variant="default" leftSection={<IconArrowDown size={iconSize.inline} />} disabled={at < 0 || at >= order.length - 1} onClick={() => onMove(section, 1)}>
          Move down
        </Button>
      </Group>
    </Paper>
  );
}

interface ListProps<K extends 'workExperiences' | 'educations' | 'projects' | 'certificates' | 'achievements' | 'hobbies'> {
  name: K;
  noun: string;
  blank: Resume[K][number];
  title: (i: number) => string;
  render: (prefix: string) => React.ReactNode;
}

function EntryList<K extends 'workExperiences' | 'educations' | 'projects' | 'certificates' | 'achievements' | 'hobbies'>({ name, noun, blank, title, render }: ListProps<K>) {
  const { control } = useFormContext<Resume>();
  const { fields, append, remove } = useFieldArray({ control, name: name as never });
  return (
    <Stack gap="md">
      {fields.map((f, i) => (
        <SectionCard
          key={f.id}
          title={title(i)}
          actions={
            <ActionIcon variant="subtle" color="red" aria-label={`Delete ${title(i)}`} onClick={() => remove(i)}>
              <IconTrash size={iconSize.inline} />
            </ActionIcon>
          }
        >
          <Stack gap="sm">{render(`${name}.${i}`)}</Stack>
        </SectionCard>
      ))}
      <Group>
        <Button variant="light" leftSection={<IconPlus size={iconSize.inline} />} onClick={() => append(structuredClone(blank) as never)}>
          {`Add ${noun}`}
        </Button>
      </Group>
    </Stack>
  );
}

/** A description with Improve with AI for one or two sentences. */
function Described({ name, label }: { name: string; label: string }) {
  const { getValues, setValue } = useFormContext<Resume>();
  return (
    <>
      <Field name={name} label={label} area />
      <ImproveKindButton kind="entry" name={name} get={() => String(getValues(name as Path) ?? '')} set={(t) => setValue(name as Path, t as never, { shouldDirty: true })} />
    </>
  );
}

function ImproveKindButton({ kind, name, get, set }: { kind: ImproveKind; name: string; get: () => string; set: (t: string) => void }) {
  const max = limitOfPath(name);
  return <ImproveWithAi kind={kind} current={get} apply={(t) => set(max ? t.slice(0, max) : t)} />;
}

const ratingChoices = [{ value: '0', label: 'No level' }, ...[1, 2, 3, 4, 5].map((n) => ({ value: String(n), label: `${n} of 5` }))];

function RatingField({ name }: { name: string }) {
  const { control } = useFormContext<Resume>();
  const { field } = useController({ control, name: name as Path });
  return (
    <SelectField
      label="Level"
      data={ratingChoices}
      value={String(field.value ?? 0)}
      onChange={(v: string | null) => field.onChange(Number(v ?? 0))}
      allowDeselect={false}
      w={120}
    />
  );
}

function SkillsList() {
  const { control } = useFormContext<Resume>();
  const { field } = useController({ control, name: 'skills.descriptions' });
  const text = ((field.value as string[]) ?? []).join('\n');
  const max = limitOfPath('skills.descriptions');
  return (
    <TextareaField
      label="Skills list"
      description="Separate skills with commas."
      value={text}
      maxLength={max}
      autosize
      minRows={2}
      onChange={(e) => field.onChange(e.currentTarget.value ? e.currentTarget.value.split('\n') : [])}
    />
  );
}

/** Topics at Strong in the learner's preparation tests, to add as skills. */
function PreparationSkills() {
  const topics = useTriedTopics();
  const { control, getValues, setValue } = useFormContext<Resume>();
  const featured = useWatch({ control, name: 'skills.featuredSkills' }) ?? [];
  const have = new Set(featured.map((s) => s.skill.trim().toLowerCase()));
  const strong = useMemo(
    () => [...new Set((topics.data ?? []).filter((t) => bandOf(t.mastery) === 'strong').map((t) => t.topic_name.trim()))].filter(Boolean),
    [topics.data],
  );
  if (!strong.length) return null;
  return (
    <SectionCard title="From your preparation tests">
      <Text size="sm" c="dimmed" mb="xs">
        Topics you are Strong in. Add them as skills.
      </Text>
      <Group gap="xs">
        {strong.map((name) => (
          <Button
            key={name}
            size="xs"
            variant="light"
            disabled={have.has(name.toLowerCase())}
            leftSection={<IconPlus size={iconSize.inline} />}
            onClick={() => setValue('skills.featuredSkills', [...getValues('skills.featuredSkills'), { skill: name, rating: 0 }], { shouldDirty: true })}
          >
            {name}
          </Button>
        ))}
      </Group>
    </SectionCard>
  );
}

function FeaturedSkills() {
  const { control } = useFormContext<Resume>();
  const { fields, append, remove } = useFieldArray({ control, name: 'skills.featuredSkills' });
  return (
    <Stack gap="xs">
      <Text size="sm" fw={500}>
        Featured skills
      </Text>
      {fields.map((f, i) => (
        <Group key={f.id} align="flex-end" wrap="nowrap">
          <div style={{ flex: 1 }}>
            <Field name={`skills.featuredSkills.${i}.skill`} label={`Skill ${i + 1}`} />
          </div>
          <RatingField name={`skills.featuredSkills.${i}.rating`} />
          <ActionIcon variant="subtle" color="red" aria-label={`Remove skill ${i + 1}`} onClick={() => remove(i)} mb={4}>
            <IconTrash size={iconSize.inline} />
          </ActionIcon>
        </Group>
      ))}
      <Group>
        <Button size="xs" variant="default" leftSection={<IconPlus size={iconSize.inline} />} onClick={() => append({ skill: '', rating: 0 })}>
          Add skill
        </Button>
      </Group>
    </Stack>
  );
}

export function StepForm({ step, onMove }: { step: Exclude<StepKey, 'finalize'>; onMove: (key: SectionKey, by: -1 | 1) => void }) {
  const { getValues, setValue } = useFormContext<Resume>();
  const controls = (bullets = false) => (step === 'profile' ? null : <SectionControls section={step} bullets={bullets} onMove={onMove} />);
  switch (step) {
    case 'profile':
      return (
        <Stack gap="sm">
          <Field name="profile.name" label="Full name" />
          <Field name="profile.headline" label="Headline" placeholder="For example: Final-year computer science student" />
          <Group grow>
            <Field name="profile.email" label="Email" />
            <Field name="profile.phone" label="Phone" />
          </Group>
          <Group grow>
            <Field name="profile.url" label="Link" placeholder="LinkedIn, GitHub or portfolio" />
            <Field name="profile.location" label="Location" />
          </Group>
        </Stack>
      );
    case 'summary':
      return (
        <Stack gap="sm">
          {controls()}
          <Field name="summary" label="Professional Summary" area />
          <ImproveKindButton kind="summary" name="summary" get={() => getValues('summary')} set={(t) => setValue('summary', t, { shouldDirty: true })} />
        </Stack>
      );
    case 'educations':
      return (
        <>
          {controls(true)}
          <EntryList
            name="educations"
            noun="education"
            blank={{ school: '', degree: '', date: '', gpa: '', descriptions: [] }}
            title={(i) => `Education ${i + 1}`}
            render={(p) => (
              <>
                <Field name={`${p}.school`} label="School" />
                <Field name={`${p}.degree`} label="Degree" />
                <Group grow>
                  <Field name={`${p}.date`} label="Dates" />
                  <Field name={`${p}.gpa`} label="CGPA or percentage" />
                </Group>
                <Bullets name={`${p}.descriptions`} label="Additional information" />
              </>
            )}
          />
        </>
      );
    case 'workExperiences':
      return (
        <>
          {controls(true)}
          <EntryList
            name="workExperiences"
            noun="experience"
            blank={{ company: '', jobTitle: '', date: '', descriptions: [] }}
            title={(i) => `Experience ${i + 1}`}
            render={(p) => (
              <>
                <Group grow>
                  <Field name={`${p}.company`} label="Company" />
                  <Field name={`${p}.jobTitle`} label="Job title" />
                </Group>
                <Field name={`${p}.date`} label="Dates" />
                <Bullets name={`${p}.descriptions`} />
              </>
            )}
          />
        </>
      );
    case 'projects':
      return (
        <>
          {controls(true)}
          <EntryList
            name="projects"
            noun="project"
            blank={{ project: '', date: '', descriptions: [] }}
            title={(i) => `Project ${i + 1}`}
            render={(p) => (
              <>
                <Field name={`${p}.project`} label="Project name" />
                <Field name={`${p}.date`} label="Dates" />
                <Bullets name={`${p}.descriptions`} />
              </>
            )}
          />
        </>
      );
    case 'skills':
      return (
        <Stack gap="md">
          {controls()}
          <FeaturedSkills />
          <SkillsList />
          <PreparationSkills />
        </Stack>
      );
    case 'certificates':
      return (
        <>
          {controls()}
          <EntryList
            name="certificates"
            noun="certificate"
            blank={{ title: '', url: '', description: '' }}
            title={(i) => `Certificate ${i + 1}`}
            render={(p) => (
              <>
                <Field name={`${p}.title`} label="Title" />
                <Field name={`${p}.url`} label="Link" />
                <Described name={`${p}.description`} label="Description" />
              </>
            )}
          />
        </>
      );
    case 'achievements':
    case 'hobbies':
      return (
        <>
          {controls()}
          <EntryList
            name={step}
            noun={step === 'achievements' ? 'achievement' : 'hobby'}
            blank={{ title: '', description: '' }}
            title={(i) => `${step === 'achievements' ? 'Achievement' : 'Hobby'} ${i + 1}`}
            render={(p) => (
              <>
                <Field name={`${p}.title`} label="Title" />
                <Described name={`${p}.description`} label="Description" />
              </>
            )}
          />
        </>
      );
    case 'custom':
      return (
        <Stack gap="sm">
          {controls(true)}
          <Bullets name="custom.descriptions" label="Lines" />
        </Stack>
      );
  }
}
