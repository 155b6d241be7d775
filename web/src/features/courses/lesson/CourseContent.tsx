// "Course Content": every course of the subject, its sections and lessons, the open path kept.
import { Collapse, Loader, Text, UnstyledButton } from '@mantine/core';
import { SectionCard } from '@/ui';
import {
  IconChevronDown, IconChevronRight, IconFileText, IconListCheck, IconPaperclip, IconPresentation, IconVideo, iconSize,
} from '@/ui/icons';
import { contentKind, lessonLabel } from '@/features/courses/lesson/lesson';
import { byPosition, lessonsOf, type CourseRef, type TreeNode } from '@/features/courses/records';

export const animationMs = 250;

export interface TreeState {
  nodes: TreeNode[] | null;
  loading: boolean;
}

function lessonIcon(node: TreeNode) {
  const kind = contentKind(node);
  if (kind === 'video') return <IconVideo size={iconSize.inline} aria-hidden="true" />;
  if (kind === 'quiz') return <IconListCheck size={iconSize.inline} aria-hidden="true" />;
  if (/^ppt/i.test(String(node.title ?? ''))) return <IconPresentation size={iconSize.inline} aria-hidden="true" />;
  if (kind === 'file') return <IconFileText size={iconSize.inline} aria-hidden="true" />;
  return <IconPaperclip size={iconSize.inline} aria-hidden="true" />;
}

export const lessonCount = (nodes: readonly TreeNode[]) => {
  const n = byPosition(nodes).flatMap(lessonsOf).length;
  return `${n} ${n === 1 ? 'lesson' : 'lessons'}`;
};

export interface CourseContentProps {
  courses: CourseRef[];
  trees: Record<string, TreeState>;
  openCourses: ReadonlySet<string>;
  openSections: Record<string, ReadonlySet<string>>;
  activeCourseId: string | null;
  activeNodeId: string | null;
  onToggleCourse: (courseId: string) => void;
  onToggleSection: (courseId: string, path: TreeNode[]) => void;
  onSelect: (courseId: string, node: TreeNode) => void;
}

export function CourseContent(props: CourseContentProps) {
  const { courses, trees, openCourses, openSections, activeCourseId, activeNodeId, onToggleCourse, onToggleSection, onSelect } = props;

  const rows = (courseId: string, nodes: TreeNode[], prefix: string, above: TreeNode[]) => {
    let section = 0;
    return byPosition(nodes).map((n) => {
      const key = String(n.id);
      if (n.kind === 'CONTENT') {
        const active = activeCourseId === courseId && activeNodeId === key;
        return (
          <UnstyledButton
            key={key}
            className="lesson-row"
            data-node={key}
            data-active={active || undefined}
            aria-current={active ? 'true' : undefined}
            onClick={() => onSelect(courseId, n)}
            w="100%"
            px="sm"
            py={6}
            bg={active ? 'var(--mantine-primary-color-light)' : undefined}
            style={{ borderRadius: 'var(--mantine-radius-sm)', display: 'flex', gap: 8, alignItems: 'center' }}
          >
            {lessonIcon(n)}
            <Text size="sm" style={{ flex: 1 }} fw={active ? 600 : 400}>
              {n.title}
            </Text>
            {/* on the current row's tint, the tint's own text colour: dimmed grey does not read on it */}
            <Text size="xs" c={active ? 'var(--mantine-primary-color-light-color)' : 'dimmed'} className="lesson-label">
              {lessonLabel(n)}
            </Text>
          </UnstyledButton>
        );
      }
      section += 1;
      const number = `${prefix}.${section}`;
      const path = [...above, n];
      const open = openSections[courseId]?.has(key) ?? false;
      return (
        <div key={key} className="content-section" data-node={key}>
          <UnstyledButton
            onClick={() => onToggleSection(courseId, path)}
            aria-expanded={open}
            w="100%"
            px="sm"
            py={6}
            style={{ display: 'flex', gap: 6, alignItems: 'center' }}
          >
            {open ? <IconChevronDown size={iconSize.inline} aria-hidden="true" /> : <IconChevronRight size={iconSize.inline} aria-hidden="true" />}
            <Text size="sm" fw={600} className="section-title">{`${number} ${n.title}`}</Text>
          </UnstyledButton>
          <Collapse in={open} transitionDuration={animationMs} className="course-content-panel">
            <div style={{ paddingInlineStart: 16 }}>{rows(courseId, n.children ?? [], number, path)}</div>
          </Collapse>
        </div>
      );
    });
  };

  return (
    <SectionCard title="Course Content" className="course-content">
      {courses.map((c, i) => {
        const id = String(c.course_id);
        const open = openCourses.has(id);
        const t = trees[id];
        return (
          <div key={id} className="content-course" data-course={id}>
            <UnstyledButton onClick={() => onToggleCourse(id)} aria-expanded={open} w="100%" py="xs" style={{ display: 'flex', gap: 6, alignItems: 'center' }}>
              {open ? <IconChevronDown size={iconSize.inline} aria-hidden="true" /> : <IconChevronRight size={iconSize.inline} aria-hidden="true" />}
              <Text fw={700} size="sm" style={{ flex: 1 }} className="course-title">{`${i + 1}. ${c.title}`}</Text>
              {t?.nodes ? (
                <Text size="xs" c="dimmed" className="course-lessons">
                  {lessonCount(t.nodes)}
                </Text>
              ) : null}
            </UnstyledButton>
            <Collapse in={open} transitionDuration={animationMs} className="course-content-panel">
              {t?.loading ? (
                <Loader size="xs" m="sm" aria-label="Loading lessons" />
              ) : t?.nodes ? (
                rows(id, t.nodes, String(i + 1), [])
              ) : (
                <Text size="sm" c="dimmed" px="sm" py={6}>
                  This course isn&apos;t available offline yet
                </Text>
              )}
            </Collapse>
          </div>
        );
      })}
    </SectionCard>
  );
}
