// The quiz question importers: one quiz (its node id implied) or several quizzes of a course
// (every row names its quiz by "Node ID").
import { useState } from 'react';
import { Button, Group, Stack, Text } from '@mantine/core';
import { IconTable, iconSize } from '@/ui/icons';
import { SheetImporter } from '@/features/staff/SheetImporter';
import { uploadSheet, type ImportReply } from '@/features/staff/kit/sheetImport';
import { byPosition, type TreeNode } from '@/features/courses/records';
import { CopyIdButton } from './shared';

export type ImportKind = 'questions-one' | 'questions-multi';

const titles: Record<ImportKind, string> = {
  'questions-one': 'Upload Quiz Questions (Excel)',
  'questions-multi': 'Upload Quiz Questions — Multiple Quizzes (Excel)',
};

const counts = [
  { key: 'imported', label: 'Questions imported' },
  { key: 'skipped', label: 'Rows skipped' },
  { key: 'failed', label: 'Failed rows' },
] as const;

export const waitingSyncText = (n: number) => `These questions are saved but not live yet — ${n} course${n === 1 ? '' : 's'} are waiting to sync.`;

const isQuizOrEmpty = (n: TreeNode) => {
  const c = n.content ?? {};
  const type = String(c.type ?? c.content_type ?? '').toLowerCase();
  return type === 'quiz' || Array.isArray(c.questions) || (!c.video_url && !c.file_key && !type);
};

/** Quizzes and empty lessons of the course, in curriculum order. */
export function quizTargets(tree: readonly TreeNode[]): TreeNode[] {
  return byPosition(tree).flatMap((n) => (n.kind === 'CONTENT' ? (isQuizOrEmpty(n) ? [n] : []) : quizTargets(n.children ?? [])));
}

export function QuestionImporter({ kind, tree = [], nodeId, onImported }: { kind: ImportKind; tree?: readonly TreeNode[]; nodeId?: string; onImported?: () => void }) {
  const [open, setOpen] = useState(false);
  const targets = kind === 'questions-multi' ? quizTargets(tree) : [];
  const note = (reply: ImportReply) => {
    const waiting = reply.counts.courses_pending_sync ?? reply.counts.pending_sync ?? reply.counts.courses_to_sync;
    return waiting ? <Text size="sm">{waitingSyncText(waiting)}</Text> : null;
  };
  return (
    <>
      <Button size="xs" variant="default" leftSection={<IconTable size={iconSize.inline} />} onClick={() => setOpen(true)}>
        {titles[kind]}
      </Button>
      <SheetImporter
        opened={open}
        onClose={() => setOpen(false)}
        title={titles[kind]}
        template="GET /admin/coursesv2/questions/excel/template"
        templateFileName="quiz_questions_template.xlsx"
        upload={(file) => uploadSheet('POST /admin/coursesv2/questions/excel', kind === 'questions-one' ? { node_id: nodeId } : {}, file)}
        counts={counts}
        resultNote={note}
        onImported={() => onImported?.()}
      >
        {kind === 'questions-multi' ? (
          <Stack gap={4}>
            <Text size="sm" c="dimmed">
              Every row names its quiz in the &quot;Node ID&quot; column.
            </Text>
            {targets.length ? (
              targets.map((n) => (
                <Group key={String(n.id)} gap="xs" justify="space-between" className="import-target">
                  <Text size="sm">{`${n.title} · ${String(n.id)}`}</Text>
                  <CopyIdButton label="Copy Node ID" value={String(n.id)} />
                </Group>
              ))
            ) : (
              <Text size="sm">This course has no quizzes or empty lessons yet.</Text>
            )}
          </Stack>
        ) : (
          <Text size="sm" c="dimmed">
            A blank &quot;Node ID&quot; puts the question into this quiz. Questions are added to the ones already there.
          </Text>
        )}
      </SheetImporter>
    </>
  );
}
