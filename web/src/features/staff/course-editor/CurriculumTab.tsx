// "Curriculum": sections with their lessons and quizzes, order, active switches and the per-node tools.
import { useState } from 'react';
import { ActionIcon, Button, Group, Menu, Stack, Text } from '@mantine/core';
import { ConfirmDialog, Dialog, EmptyState, MenuItem, SectionCard, StatusBadge, TextField } from '@/ui';
import {
  IconCube, IconDots, IconFileText, IconFlask, IconListCheck, IconPaperclip, IconPencil, IconPlus,
  IconTrash, IconVideo, iconSize,
} from '@/ui/icons';
import { StatusSwitch } from '@/features/staff/rowActions';
import { useToast } from '@/components/Toast';
import { byPosition, type TreeNode } from '@/features/courses/records';
import { createSection, deleteNode, reorderNodes, updateNode, type EditorCourse } from '@/features/staff/course-editor/api';
import { LessonDialog, lessonTypeOf, type LessonTarget } from './LessonDialog';
import { QuizDialog, QuestionsDialog } from './QuizDialog';
import { LabDialog, ModelsDialog, ResourcesDialog } from './SectionTools';
import { QuestionImporter } from './QuestionImporters';
import { CopyIdButton, IconAction, MoveButtons, useWrite } from './shared';

const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const isActive = (n: TreeNode) => (n as { active?: unknown }).active === undefined || (n as { active?: unknown }).active === true || Number((n as { active?: unknown }).active) === 1;

export const deleteWarnings = ['Any student progress recorded against these lessons stops counting.', 'Students keep seeing the published version until you publish again.'];

function SectionDialog({ courseId, section, onClose, onSaved }: { courseId: string; section: TreeNode | null; onClose: () => void; onSaved: () => void }) {
  const write = useWrite();
  const [title, setTitle] = useState(str(section?.title));
  const [error, setError] = useState<string | undefined>();
  const [busy, setBusy] = useState(false);
  const save = async () => {
    if (!title.trim()) return setError('A section title is required');
    setError(undefined);
    setBusy(true);
    const ok = await write(
      () => (section ? updateNode(courseId, str(section.id), { title: title.trim() }) : createSection(courseId, title)),
      section ? 'Section updated' : 'Section added',
    );
    setBusy(false);
    if (ok) {
      onSaved();
      onClose();
    }
  };
  return (
    <Dialog
      opened
      onClose={onClose}
      title={section ? 'Edit section' : 'Add section'}
      actions={
        <>
          <Button variant="default" onClick={onClose}>
            Cancel
          </Button>
          <Button onClick={() => void save()} loading={busy}>
            {section ? 'Save section' : 'Add section'}
          </Button>
        </>
      }
    >
      <TextField label="Section title" placeholder="e.g. Unit 1: Introduction" value={title} onChange={(e) => setTitle(e.currentTarget.value)} error={error} required data-autofocus />
    </Dialog>
  );
}

function typeIcon(node: TreeNode) {
  const t = lessonTypeOf(node);
  if (t === 'video') return <IconVideo size={iconSize.inline} aria-hidden="true" />;
  if (t === 'quiz') return <IconListCheck size={iconSize.inline} aria-hidden="true" />;
  if (t === 'file') return <IconFileText size={iconSize.inline} aria-hidden="true" />;
  return <IconPaperclip size={iconSize.inline} aria-hidden="true" />;
}

type Open =
  | { kind: 'section'; section: TreeNode | null }
  | { kind: 'lesson'; target: LessonTarget }
  | { kind: 'quiz'; node: TreeNode | null; sectionId: string | null }
  | { kind: 'questions'; node: TreeNode }
  | { kind: 'delete'; node: TreeNode; section: boolean }
  | { kind: 'resources'; section: TreeNode }
  | { kind: 'models'; section: TreeNode }
  | { kind: 'lab'; node: TreeNode };

export function CurriculumTab({ course, onChanged }: { course: EditorCourse; onChanged: () => void }) {
  const write = useWrite();
  const { showToast } = useToast();
  const courseId = course.course_id;
  const [open, setOpen] = useState<Open | null>(null);
  const [sortSections, setSortSections] = useState(false);
  const [sortLessonsOf, setSortLessonsOf] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const sections = byPosition(course.tree).filter((n) => n.kind === 'SECTION');
  const sectionIds = sections.map((s) => str(s.id));
  const close = () => setOpen(null);

  const reorder = async (parentId: string | null, ids: string[]) => {
    if (await write(() => reorderNodes(courseId, parentId, ids), 'Order updated successfully')) onChanged();
  };
  const remove = async (node: TreeNode, section: boolean) => {
    setBusy(true);
    const ok = await write(() => deleteNode(courseId, str(node.id)), section ? 'Section deleted' : 'Lesson deleted');
    setBusy(false);
    if (ok) onChanged();
    close();
  };

  return (
    <Stack gap="md">
      <SectionCard title="Curriculum" actions={<CopyIdButton label="Copy Course ID" value={courseId} />}>
        <Stack gap="sm">
          <Group gap="xs" wrap="wrap">
            <QuestionImporter kind="questions-multi" tree={course.tree} onImported={onChanged} />
            <Button variant={sortSections ? 'filled' : 'default'} size="xs" onClick={() => setSortSections((s) => !s)} disabled={sections.length < 2}>
              {sortSections ? 'Done' : 'Sort sections'}
            </Button>
            <Button size="xs" variant="default" leftSection={<IconListCheck size={iconSize.inline} />} onClick={() => setOpen({ kind: 'quiz', node: null, sectionId: null })}>
              Add quiz
            </Button>
            <Button size="xs" variant="default" leftSection={<IconPlus size={iconSize.inline} />} onClick={() => setOpen({ kind: 'lesson', target: { node: null, sectionId: null } })} disabled={!sections.length}>
              Add lesson
            </Button>
            <Button size="xs" leftSection={<IconPlus size={iconSize.inline} />} onClick={() => setOpen({ kind: 'section', section: null })}>
              Add section
            </Button>
          </Group>
          {sections.length ? null : <EmptyState title="No sections yet" message="Add a section, then put lessons and quizzes inside it." />}
        </Stack>
      </SectionCard>

      {sections.map((s, i) => {
        const sid = str(s.id);
        const lessons = byPosition(s.children).filter((n) => n.kind === 'CONTENT');
        const lessonIds = lessons.map((l) => str(l.id));
        const sortingLessons = sortLessonsOf === sid;
        return (
          <SectionCard
            key={sid}
            className="curriculum-section"
            data-node={sid}
            title={`${i + 1}. ${s.title}`}
            actions={
              <Group gap={4}>
                {sortSections ? <MoveButtons ids={sectionIds} id={sid} onMove={(ids) => void reorder(null, ids)} /> : null}
                <CopyIdButton label="Copy Section ID" value={sid} />
                <IconAction label="Edit section" onClick={() => setOpen({ kind: 'section', section: s })}>
                  <IconPencil size={iconSize.inline} />
                </IconAction>
                <Menu position="bottom-end" withinPortal>
                  <Menu.Target>
                    <ActionIcon variant="subtle" aria-label={`More for ${s.title}`}>
                      <IconDots size={iconSize.inline} />
                    </ActionIcon>
                  </Menu.Target>
                  <Menu.Dropdown>
                    <Menu.Item leftSection={<IconPlus size={iconSize.inline} />} onClick={() => setOpen({ kind: 'lesson', target: { node: null, sectionId: sid } })}>
                      Add lesson here
                    </Menu.Item>
                    <Menu.Item leftSection={<IconListCheck size={iconSize.inline} />} onClick={() => setOpen({ kind: 'quiz', node: null, sectionId: sid })}>
                      Add quiz here
                    </Menu.Item>
                    <Menu.Item disabled={lessons.length < 2} onClick={() => setSortLessonsOf(sortingLessons ? null : sid)}>
                      {sortingLessons ? 'Done sorting' : 'Sort lessons'}
                    </Menu.Item>
                    <Menu.Item leftSection={<IconPaperclip size={iconSize.inline} />} onClick={() => setOpen({ kind: 'resources', section: s })}>
                      Resources
                    </Menu.Item>
                    <Menu.Item leftSection={<IconCube size={iconSize.inline} />} onClick={() => setOpen({ kind: 'models', section: s })}>
                      Assign 3D Models
                    </Menu.Item>
                    <MenuItem color="red" leftSection={<IconTrash size={iconSize.inline} />} onClick={() => setOpen({ kind: 'delete', node: s, section: true })}>
                      Delete section
                    </MenuItem>
                  </Menu.Dropdown>
                </Menu>
              </Group>
            }
          >
            {lessons.length ? (
              <Stack gap={4}>
                {lessons.map((l) => {
                  const lid = str(l.id);
                  const quiz = lessonTypeOf(l) === 'quiz';
                  return (
                    <Group key={lid} className="curriculum-lesson" data-node={lid} gap="xs" wrap="nowrap" justify="space-between">
                      <Group gap="xs" wrap="nowrap" style={{ minWidth: 0 }}>
                        {typeIcon(l)}
                        <Text size="sm" truncate>
                          {l.title}
                        </Text>
                        {lessonTypeOf(l) === null ? <StatusBadge tone="warning">Empty</StatusBadge> : null}
                      </Group>
                      <Group gap={4} wrap="nowrap">
                        {sortingLessons ? <MoveButtons ids={lessonIds} id={lid} onMove={(ids) => void reorder(sid, ids)} /> : null}
                        <StatusSwitch
                          active={isActive(l)}
                          label={`Active: ${l.title}`}
                          onChange={async (next) => {
                            await updateNode(courseId, lid, { active: next });
                            showToast('success', 'Lesson status updated successfully');
                            onChanged();
                          }}
                        />
                        <CopyIdButton label="Copy Node ID" value={lid} />
                        {quiz ? (
                          <Button size="xs" variant="light" onClick={() => setOpen({ kind: 'questions', node: l })}>
                            Questions
                          </Button>
                        ) : null}
                        <IconAction label="Assign Lab" name={`Assign Lab: ${l.title}`} onClick={() => setOpen({ kind: 'lab', node: l })}>
                          <IconFlask size={iconSize.inline} />
                        </IconAction>
                        <IconAction
                          label="Edit"
                          name={`Edit ${l.title}`}
                          onClick={() => setOpen(quiz ? { kind: 'quiz', node: l, sectionId: sid } : { kind: 'lesson', target: { node: l, sectionId: sid } })}
                        >
                          <IconPencil size={iconSize.inline} />
                        </IconAction>
                        <IconAction label="Delete" name={`Delete ${l.title}`} color="red" onClick={() => setOpen({ kind: 'delete', node: l, section: false })}>
                          <IconTrash size={iconSize.inline} />
                        </IconAction>
                      </Group>
                    </Group>
                  );
                })}
              </Stack>
            ) : (
              <Text size="sm" c="dimmed">
                No lessons in this section yet.
              </Text>
            )}
          </SectionCard>
        );
      })}

      {open?.kind === 'section' ? <SectionDialog courseId={courseId} section={open.section} onClose={close} onSaved={onChanged} /> : null}
      {open?.kind === 'lesson' ? <LessonDialog courseId={courseId} sections={sections} target={open.target} onClose={close} onSaved={onChanged} /> : null}
      {open?.kind === 'quiz' ? (
        <QuizDialog
          courseId={courseId}
          sections={sections}
          node={open.node}
          sectionId={open.sectionId}
          onClose={close}
          onSaved={onChanged}
          onQuestions={(node) => setOpen({ kind: 'questions', node })}
        />
      ) : null}
      {open?.kind === 'questions' ? <QuestionsDialog courseId={courseId} node={open.node} onClose={close} onChanged={onChanged} /> : null}
      {open?.kind === 'resources' ? <ResourcesDialog courseId={courseId} section={open.section} onClose={close} /> : null}
      {open?.kind === 'models' ? <ModelsDialog courseId={courseId} section={open.section} onClose={close} /> : null}
      {open?.kind === 'lab' ? <LabDialog courseId={courseId} node={open.node} onClose={close} /> : null}
      <ConfirmDialog
        opened={open?.kind === 'delete'}
        title={open?.kind === 'delete' ? (open.section ? 'Delete section' : 'Delete lesson') : ''}
        message={open?.kind === 'delete' ? [...(open.section ? ['Deleting this section also deletes every lesson inside it.'] : []), ...deleteWarnings] : undefined}
        confirmLabel="Delete"
        danger
        busy={busy}
        onConfirm={() => open?.kind === 'delete' && void remove(open.node, open.section)}
        onCancel={close}
      />
    </Stack>
  );
}
