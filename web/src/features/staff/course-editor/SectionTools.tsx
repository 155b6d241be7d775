// Per-section resources and 3D models, and the lab of a lesson.
import { useState } from 'react';
import Link from '@/components/AppLink';
import { useQuery } from '@tanstack/react-query';
import { Anchor, Button, Checkbox, FileInput, Group, Pagination, Stack, Text } from '@mantine/core';
import { ConfirmDialog, Dialog, EmptyState, ErrorState, LoadingState, ProgressBar, TextField } from '@/ui';
import { IconCube, IconExternalLink, IconFlask, IconRefresh, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { errorText } from '@/lib/api/errorText';
import { connectivity } from '@/lib/cache/connectivity';
import { listPage } from '@/features/staff/kit/serverList';
import { offlineActionText } from '@/features/staff/kit/writes';
import type { TreeNode } from '@/features/courses/records';
import { fetchModelPage } from '@/features/models/catalogue';
import { resourceTooBig, resourceTooBigText } from '@/features/staff/course-editor/checks';
import { addAttachment, fetchAttachments, removeAttachment, uploadResource, type AttachmentRecord, type UploadStage } from '@/features/staff/course-editor/api';
import { uploadLabel } from './LessonDialog';
import { IconAction, useWrite } from './shared';

const str = (v: unknown) => (v === undefined || v === null ? '' : String(v));
const given = (v: unknown) => v !== undefined && v !== null && v !== '' && Number(v) !== 0;

function useAttachments(courseId: string, nodeId: string) {
  return useQuery({ queryKey: ['staff', 'course-editor', courseId, 'attachments', nodeId], queryFn: () => fetchAttachments(courseId, nodeId), retry: false });
}

function Listing({ q, children }: { q: ReturnType<typeof useAttachments>; children: (rows: AttachmentRecord[]) => React.ReactNode }) {
  if (q.isError) return <ErrorState message={errorText(q.error)} onRetry={() => void q.refetch()} />;
  if (!q.data) return <LoadingState />;
  return <>{children(q.data)}</>;
}

export function ResourcesDialog({ courseId, section, onClose }: { courseId: string; section: TreeNode; onClose: () => void }) {
  const { showToast } = useToast();
  const write = useWrite();
  const nodeId = str(section.id);
  const list = useAttachments(courseId, nodeId);
  const [file, setFile] = useState<File | null>(null);
  const [replacing, setReplacing] = useState<AttachmentRecord | null>(null);
  const [stage, setStage] = useState<UploadStage | null>(null);
  const [removing, setRemoving] = useState<AttachmentRecord | null>(null);
  const [error, setError] = useState<string | undefined>();

  const send = async () => {
    if (!file) return;
    if (resourceTooBig(file.size)) return setError(resourceTooBigText);
    setError(undefined);
    if (!connectivity.isOnline()) return showToast('error', offlineActionText);
    const ok = await uploadResource(courseId, nodeId, file, replacing?.id ?? null, setStage);
    setStage(null);
    if (!ok) return showToast('error', 'The file did not finish uploading. Please try again.');
    showToast('success', replacing ? 'Resource replaced' : 'Resource added');
    setFile(null);
    setReplacing(null);
    void list.refetch();
  };
  const remove = async (a: AttachmentRecord) => {
    if (await write(() => removeAttachment(courseId, a.id), 'Resource removed')) void list.refetch();
    setRemoving(null);
  };

  return (
    <Dialog opened onClose={() => (stage ? undefined : onClose())} title={`Resources — ${section.title}`} size="lg" actions={<Button variant="default" onClick={onClose} disabled={stage !== null}>Close</Button>}>
      <Stack gap="sm">
        <Text size="sm" c="dimmed">
          Files attached here are offered for download alongside every lesson in this section. They reach students on the next publish, like any other change.
        </Text>
        <Listing q={list}>
          {(rows) => {
            const files = rows.filter((a) => given(a.resource_key) || given(a.file_name));
            return files.length ? (
              <Stack gap={4}>
                {files.map((a) => (
                  <Group key={a.id} justify="space-between" className="resource-row">
                    <Text size="sm">{str(a.file_name) || str(a.resource_key)}</Text>
                    <Group gap={2}>
                      <IconAction label="Replace" name={`Replace ${str(a.file_name) || 'resource'}`} onClick={() => setReplacing(a)}>
                        <IconRefresh size={iconSize.inline} />
                      </IconAction>
                      <IconAction label="Remove" name={`Remove ${str(a.file_name) || 'resource'}`} color="red" onClick={() => setRemoving(a)}>
                        <IconTrash size={iconSize.inline} />
                      </IconAction>
                    </Group>
                  </Group>
                ))}
              </Stack>
            ) : (
              <Text size="sm">No resources yet.</Text>
            );
          }}
        </Listing>
        <FileInput
          label={replacing ? `Replace ${str(replacing.file_name) || 'resource'}` : 'Add a resource'}
          description="Up to 100 MB"
          value={file}
          onChange={(f) => {
            setFile(f);
            setError(undefined);
          }}
          clearable
          error={error}
        />
        <Group justify="flex-end">
          {replacing ? (
            <Button variant="default" onClick={() => setReplacing(null)}>
              Cancel replacing
            </Button>
          ) : null}
          <Button onClick={() => void send()} disabled={!file} loading={stage !== null}>
            {replacing ? 'Replace' : 'Upload'}
          </Button>
        </Group>
        {stage && file ? <ProgressBar value={stage.stage === 'uploading' ? stage.percent : stage.stage === 'finishing' ? 100 : 0} label={uploadLabel(stage, file.size)} /> : null}
      </Stack>
      <ConfirmDialog opened={removing !== null} title="Remove resource" message="Remove this file from the section?" confirmLabel="Remove" danger onConfirm={() => removing && void remove(removing)} onCancel={() => setRemoving(null)} />
    </Dialog>
  );
}

export function ModelsDialog({ courseId, section, onClose }: { courseId: string; section: TreeNode; onClose: () => void }) {
  const { showToast } = useToast();
  const write = useWrite();
  const nodeId = str(section.id);
  const list = useAttachments(courseId, nodeId);
  const [picking, setPicking] = useState(false);
  const [page, setPage] = useState(1);
  const [search, setSearch] = useState('');
  const [ticked, setTicked] = useState<Set<string>>(new Set());
  const [busy, setBusy] = useState(false);
  const [removing, setRemoving] = useState<AttachmentRecord | null>(null);
  const catalogue = useQuery({ queryKey: ['staff', 'course-editor', 'models', page, search], queryFn: () => fetchModelPage('learner', { page, limit: 10, search: search.trim() || undefined }), enabled: picking, keepPreviousData: true });
  const attached = (list.data ?? []).filter((a) => given(a.zede_model_id));
  const present = new Set(attached.map((a) => str(a.zede_model_id)));

  const addSelected = async () => {
    setBusy(true);
    const results = await Promise.allSettled([...ticked].map((id) => addAttachment(courseId, nodeId, { zede_model_id: id })));
    setBusy(false);
    const failed = results.filter((r) => r.status === 'rejected').length;
    const added = results.length - failed;
    showToast(failed ? 'warning' : 'success', failed ? `${added} added, ${failed} failed` : 'Models added to section successfully');
    setTicked(new Set());
    setPicking(false);
    void list.refetch();
  };
  const remove = async (a: AttachmentRecord) => {
    if (await write(() => removeAttachment(courseId, a.id), 'Model removed')) void list.refetch();
    setRemoving(null);
  };

  return (
    <Dialog opened onClose={onClose} title={`Assign 3D Models — ${section.title}`} size="lg" actions={<Button variant="default" onClick={onClose}>Close</Button>}>
      <Stack gap="sm">
        <Listing q={list}>
          {() =>
            attached.length ? (
              <Stack gap={4}>
                {attached.map((a) => (
                  <Group key={a.id} justify="space-between">
                    <Anchor component={Link} href={`/3d_models/view?id=${encodeURIComponent(str(a.zede_model_id))}`} size="sm">
                      <IconCube size={iconSize.inline} style={{ verticalAlign: 'middle', marginInlineEnd: 6 }} aria-hidden="true" />
                      {str(a.name ?? a.model_name) || `Model ${str(a.zede_model_id)}`}
                    </Anchor>
                    <IconAction label="Remove model" color="red" onClick={() => setRemoving(a)}>
                      <IconTrash size={iconSize.inline} />
                    </IconAction>
                  </Group>
                ))}
              </Stack>
            ) : (
              <Text size="sm">No 3D models in this section yet.</Text>
            )
          }
        </Listing>
        {picking ? (
          <Stack gap="xs">
            <TextField label="Search models" value={search} onChange={(e) => {
              setSearch(e.currentTarget.value);
              setPage(1);
            }} />
            {catalogue.isError ? <ErrorState message={errorText(catalogue.error)} onRetry={() => void catalogue.refetch()} /> : null}
            {!catalogue.data && !catalogue.isError ? <LoadingState /> : null}
            {catalogue.data?.rows.map((m) => {
              const id = str(m.am_id);
              const already = present.has(id);
              return (
                <Checkbox
                  key={id}
                  label={m.name || `Model ${id}`}
                  description={already ? 'Already added to this section' : undefined}
                  disabled={already}
                  checked={already || ticked.has(id)}
                  onChange={() => setTicked((t) => { const n = new Set(t); if (n.has(id)) n.delete(id); else n.add(id); return n; })}
                />
              );
            })}
            {catalogue.data && catalogue.data.total > 10 ? <Pagination value={page} onChange={setPage} total={Math.ceil(catalogue.data.total / 10)} size="sm" /> : null}
            <Group justify="flex-end">
              <Button onClick={() => void addSelected()} disabled={!ticked.size} loading={busy}>
                Add Selected Models
              </Button>
            </Group>
          </Stack>
        ) : (
          <Group justify="flex-end">
            <Button leftSection={<IconCube size={iconSize.inline} />} onClick={() => setPicking(true)}>
              Add Models to Section
            </Button>
          </Group>
        )}
      </Stack>
      <ConfirmDialog opened={removing !== null} title="Remove model" message="Are you sure you want to remove this model?" confirmLabel="Remove" danger onConfirm={() => removing && void remove(removing)} onCancel={() => setRemoving(null)} />
    </Dialog>
  );
}

interface LabRow {
  id: string;
  name: string;
}
interface ExampleRow {
  id: string;
  name: string;
}

const rowsOf = (body: unknown, keys: string[]): Record<string, unknown>[] => {
  const holders = [body, (body as { data?: unknown } | null)?.data];
  for (const h of holders) {
    if (Array.isArray(h)) return h.filter((x) => x && typeof x === 'object');
    for (const k of keys) {
      const v = (h as Record<string, unknown> | null)?.[k];
      if (Array.isArray(v)) return v.filter((x) => x && typeof x === 'object') as Record<string, unknown>[];
    }
  }
  return [];
};

async function fetchLabs(page: number, search: string) {
  const res = await authorisedHttpClient.get(apiUrl('GET /labs'), { params: { page, limit: 10, ...(search ? { search } : {}) } });
  const p = listPage<Record<string, unknown>>(res.data, ['total_labs', 'totalCount']);
  return { rows: p.rows.map((r) => ({ id: str(r.id ?? r.lab_id), name: str(r.name ?? r.lab_name) })) as LabRow[], total: p.total };
}

async function fetchExamples(labId: string, cursor: string | null, search: string) {
  const res = await authorisedHttpClient.get(apiUrl('GET /examples/labs/'), { params: { le_lab_id: labId, limit: 12, ...(cursor ? { cursor } : {}), ...(search ? { le_name: search } : {}) } });
  const body = res.data as Record<string, unknown> | null;
  const next = body?.next_cursor ?? (body?.data as Record<string, unknown> | undefined)?.next_cursor ?? null;
  return { rows: rowsOf(res.data, ['examples', 'rows']).map((r) => ({ id: str(r.le_id ?? r.id), name: str(r.le_name ?? r.name) })) as ExampleRow[], next: next ? String(next) : null };
}

export function LabDialog({ courseId, node, onClose }: { courseId: string; node: TreeNode; onClose: () => void }) {
  const write = useWrite();
  const nodeId = str(node.id);
  const list = useAttachments(courseId, nodeId);
  const current = (list.data ?? []).find((a) => given(a.lab_id)) ?? null;
  const [page, setPage] = useState(1);
  const [search, setSearch] = useState('');
  const [lab, setLab] = useState<LabRow | null>(null);
  const [exampleSearch, setExampleSearch] = useState('');
  const [cursors, setCursors] = useState<(string | null)[]>([null]);
  const [example, setExample] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const labs = useQuery({ queryKey: ['staff', 'course-editor', 'labs', page, search], queryFn: () => fetchLabs(page, search.trim()), keepPreviousData: true });
  const cursor = cursors[cursors.length - 1];
  const examples = useQuery({ queryKey: ['staff', 'course-editor', 'examples', lab?.id, cursor, exampleSearch], queryFn: () => fetchExamples(lab!.id, cursor, exampleSearch.trim()), enabled: lab !== null });

  const assign = async () => {
    if (!lab) return;
    setBusy(true);
    const ok = await write(async () => {
      if (current) await removeAttachment(courseId, current.id);
      await addAttachment(courseId, nodeId, { lab_id: lab.id, lab_example_id: example });
    }, current ? 'Lab updated' : 'Lab assigned');
    setBusy(false);
    if (ok) void list.refetch();
  };
  const unassign = async () => {
    if (!current) return;
    if (await write(() => removeAttachment(courseId, current.id), 'Lab unassigned')) void list.refetch();
  };

  return (
    <Dialog opened onClose={onClose} title={`Assign Lab — ${node.title}`} size="lg" actions={<Button variant="default" onClick={onClose}>Close</Button>}>
      <Stack gap="sm">
        <Listing q={list}>
          {() =>
            current ? (
              <Group justify="space-between">
                <Text size="sm">{`Assigned lab ${str(current.lab_name) || str(current.lab_id)}`}</Text>
                <Group gap="xs">
                  <Button size="xs" variant="light" component={Link} href={`/virtual_labs/v?id=${encodeURIComponent(str(current.lab_id))}`} leftSection={<IconExternalLink size={iconSize.inline} />}>
                    View Lab
                  </Button>
                  <Button size="xs" variant="subtle" color="red" onClick={() => void unassign()}>
                    Unassign
                  </Button>
                </Group>
              </Group>
            ) : (
              <Text size="sm">No lab assigned to this lesson.</Text>
            )
          }
        </Listing>
        {lab ? (
          <Stack gap="xs">
            <Group justify="space-between">
              <Text fw={600} size="sm">{lab.name}</Text>
              <Button size="xs" variant="subtle" onClick={() => {
                setLab(null);
                setExample(null);
                setCursors([null]);
              }}>
                Choose another lab
              </Button>
            </Group>
            <TextField label="Search examples" value={exampleSearch} onChange={(e) => {
              setExampleSearch(e.currentTarget.value);
              setCursors([null]);
            }} />
            <Checkbox label="Blank Start" description="Start with a clean editor" checked={example === null} onChange={() => setExample(null)} />
            {examples.data?.rows.map((x) => (
              <Checkbox key={x.id} label={x.name || `Example ${x.id}`} checked={example === x.id} onChange={() => setExample(example === x.id ? null : x.id)} />
            ))}
            {examples.isError ? <ErrorState message={errorText(examples.error)} onRetry={() => void examples.refetch()} /> : null}
            <Group justify="space-between">
              <Button size="xs" variant="default" disabled={cursors.length < 2} onClick={() => setCursors((c) => c.slice(0, -1))}>
                Previous
              </Button>
              <Button size="xs" variant="default" disabled={!examples.data?.next} onClick={() => setCursors((c) => [...c, examples.data!.next])}>
                Next
              </Button>
            </Group>
            <Group justify="flex-end">
              <Button leftSection={<IconFlask size={iconSize.inline} />} onClick={() => void assign()} loading={busy}>
                {current ? 'Update lab' : 'Assign Lab'}
              </Button>
            </Group>
          </Stack>
        ) : (
          <Stack gap="xs">
            <TextField label="Search labs" value={search} onChange={(e) => {
              setSearch(e.currentTarget.value);
              setPage(1);
            }} />
            {labs.isError ? <ErrorState message={errorText(labs.error)} onRetry={() => void labs.refetch()} /> : null}
            {!labs.data && !labs.isError ? <LoadingState /> : null}
            {labs.data && !labs.data.rows.length ? <EmptyState title="No labs found" /> : null}
            {labs.data?.rows.map((l) => (
              <Button key={l.id} variant="subtle" justify="flex-start" onClick={() => setLab(l)}>
                {l.name || `Lab ${l.id}`}
              </Button>
            ))}
            {labs.data && labs.data.total > 10 ? <Pagination value={page} onChange={setPage} total={Math.ceil(labs.data.total / 10)} size="sm" /> : null}
          </Stack>
        )}
      </Stack>
    </Dialog>
  );
}
