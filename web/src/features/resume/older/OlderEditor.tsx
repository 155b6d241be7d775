// The older in-page résumé editor: parts edited where they stand on A4 pages, saved by the store.
import { a4PagesPdf } from '@/lib/pdf/pages';
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useRouter } from 'next/router';
import dynamic from 'next/dynamic';
import { ActionIcon, Alert, Box, Button, Checkbox, Group, Menu, Paper, Progress, Stack, Text, TextInput, Textarea } from '@mantine/core';
import { ConfirmDialog, Dialog, ErrorState, LoadingState, NumberField, SelectField, TextField, usePageTitle } from '@/ui';
import { IconDownload, IconGripVertical, IconPlus, IconSparkles, IconTrash, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { useSignInRequired } from '../useSignInRequired';
import { currentUserId, storedUser } from '@/lib/auth/currentUser';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { ExportRefused, exportFile } from '@/lib/native/fileExport';
import {
  addablePartNames, completionScore, completionText, deleteResume, fontFamilies, headerOf, headerPlaceholder, kindOf, paginate,
  isBuilderShape, partCompletion, readOlderParts, readSection, renameResume, templateById, type OlderPart,
} from '@/features/resume';
import Link from '@/components/AppLink';
import { ResumeDocument } from '../ResumeDocument';
import { useAppDispatch, useAppSelector } from '@/store/hooks';
import { defaultDesign, sectionActions, setDesign, setResume, type DesignSettings } from '@/store/resumeEditorSlice';
import { readMirror } from '@/store/resumeMiddleware';
import { useResumes } from '../useResumes';

export const pageHeight = 1103.76;
const designKey = (id: string) => `resume_${id}`;

function readDesign(id: string): Partial<DesignSettings> | null {
  try {
    const v = JSON.parse(localStorage.getItem(designKey(id)) ?? 'null');
    if (!v || typeof v !== 'object') return null;
    const out: Partial<DesignSettings> = {};
    if (typeof v.themeColor === 'string') out.themeColor = v.themeColor;
    if (typeof v.fontFamily === 'string') out.fontFamily = v.fontFamily;
    if (Number.isFinite(Number(v.fontSize)) && Number(v.fontSize) > 0) out.fontSize = Number(v.fontSize);
    if (['Compact', 'Standard', 'Large'].includes(v.spacing)) out.spacing = v.spacing;
    return out;
  } catch {
    return null;
  }
}

export function OlderEditor({ staff = false }: { staff?: boolean }) {
  usePageTitle('Resume Builder');
  const router = useRouter();
  const signedIn = useSignInRequired();
  if (!signedIn || !router.isReady) return <LoadingState label="Loading resume..." />;
  const id = typeof router.query.id === 'string' ? router.query.id : '';
  return <Loader key={id} id={id} staff={staff} />;
}

function Loader({ id, staff }: { id: string; staff: boolean }) {
  const list = useResumes();
  const dispatch = useAppDispatch();
  const userId = currentUserId();
  const state = useAppSelector((s) => s.formSections);
  const record = list.rows.find((r) => String(r.record.id) === id)?.record;
  const [unreadable, setUnreadable] = useState(false);
  const builderMade = record ? isBuilderShape(record.section) : false;
  useEffect(() => {
    if (!record || builderMade) return;
    // Only this user's mirror of this résumé may stand in for the server's copy.
    const parts = readMirror(userId, id) ?? readOlderParts(record.section);
    if (!parts) {
      setUnreadable(true);
      return;
    }
    const size = Number(record.font_size);
    dispatch(setDesign({ ...defaultDesign, ...(record.theme_color ? { themeColor: String(record.theme_color) } : {}), ...(size > 0 ? { fontSize: size } : {}), ...readDesign(id) }));
    dispatch(setResume({ id, fileName: String(record.file_name ?? '') }));
    dispatch(sectionActions.loadSections({ userId, resumeId: id, sections: parts }));
  }, [record, builderMade, id, userId, dispatch]);

  if (list.loading) return <LoadingState label="Loading resume..." />;
  if (record && builderMade) return <BuilderMade id={id} record={record} />;
  if (list.error || (!list.loading && !record) || unreadable) {
    return (
      <Box p="xl">
        <ErrorState title="Could not open this resume" message="Go back to your resumes and open it again, or try once more." onRetry={list.retry} />
      </Box>
    );
  }
  if (state.resumeId !== id || state.userId !== userId) return <LoadingState label="Loading resume..." />;
  return <Editor id={id} staff={staff} />;
}

/** A builder résumé is only shown here: saving it as older parts would lose what they cannot hold. */
function BuilderMade({ id, record }: { id: string; record: Record<string, unknown> }) {
  const read = readSection(record.section, record);
  return (
    <Box p="md" className="older-editor-builder-made">
      <Alert color="blue" variant="light" mb="md" title="This resume was made in the Resume Builder">
        <Stack gap="xs">
          <Text size="sm">It opens here to read only, so its projects, skills and settings stay as they are. Edit it in the Resume Builder.</Text>
          <Button component={Link} href={`/new-resume-builder?id=${encodeURIComponent(id)}`} size="xs" w="fit-content">
            Edit in the Resume Builder
          </Button>
        </Stack>
      </Alert>
      {read.ok ? (
        <Box aria-label="Resume" role="region">
          <ResumeDocument resume={read.resume} template={templateById(read.resume.settings.template)} />
        </Box>
      ) : null}
    </Box>
  );
}

function BulletList({ items, onChange, label }: { items: string[]; onChange: (v: string[]) => void; label: string }) {
  const refs = useRef<(HTMLInputElement | null)[]>([]);
  const [focus, setFocus] = useState<number | null>(null);
  useEffect(() => {
    if (focus !== null) refs.current[focus]?.focus();
  }, [focus, items.length]);
  const key = (i: number) => (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      onChange([...items.slice(0, i + 1), '', ...items.slice(i + 1)]);
      setFocus(i + 1);
    } else if (e.key === 'Backspace' && items[i] === '' && items.length > 1) {
      e.preventDefault();
      onChange(items.filter((_, j) => j !== i));
      setFocus(Math.max(0, i - 1));
    }
  };
  return (
    <Stack gap={2}>
      {(items.length ? items : ['']).map((t, i) => (
        <TextInput
          key={i}
          ref={(el) => {
            refs.current[i] = el;
          }}
          variant="unstyled"
          leftSection="•"
          aria-label={`${label} ${i + 1}`}
          value={t}
          onChange={(e) => onChange((items.length ? items : ['']).map((x, j) => (j === i ? e.currentTarget.value : x)))}
          onKeyDown={key(i)}
        />
      ))}
    </Stack>
  );
}

const aiInstructions =
  'Rewrite the text below as a single paragraph of 2 to 3 lines for a resume. Do not add headers, titles, degrees, dates or locations. Use only the input as reference.';

function AiMagic({ part, text, apply }: { part: OlderPart; text: string; apply: (t: string) => void }) {
  const [state, setState] = useState<{ at: 'idle' | 'busy' | 'failed' } | { at: 'done'; text: string }>({ at: 'idle' });
  const run = async () => {
    setState({ at: 'busy' });
    try {
      const res = await authorisedHttpClient.post(apiUrl('POST /resume/summary'), { text: `${aiInstructions}\nSection: ${headerOf(part)}\nText: ${text}` });
      const summary = res.data?.data?.summary;
      setState(typeof summary === 'string' && summary.trim() ? { at: 'done', text: summary.trim() } : { at: 'failed' });
    } catch {
      setState({ at: 'failed' });
    }
  };
  return (
    <Stack gap={4} className="no-print" data-html2canvas-ignore>
      <Group>
        <Button size="compact-xs" variant="light" leftSection={<IconSparkles size={iconSize.inline} />} loading={state.at === 'busy'} onClick={() => void run()} disabled={!text.trim()}>
          AI Magic
        </Button>
      </Group>
      {state.at === 'failed' ? (
        <Text size="xs" c="red" role="alert">
          Sorry, I couldn&apos;t complete the request.
        </Text>
      ) : null}
      {state.at === 'done' ? (
        <Paper withBorder p="xs" role="region" aria-label="AI-generated text">
          <Text size="xs" fw={600}>
            AI-generated text
          </Text>
          <Text size="sm" style={{ whiteSpace: 'pre-line' }}>
            {state.text}
          </Text>
          <Group gap="xs" mt={4}>
            <Button size="compact-xs" onClick={() => {
              apply(state.text);
              setState({ at: 'idle' });
            }}>
              Apply
            </Button>
            <Button size="compact-xs" variant="default" onClick={() => setState({ at: 'idle' })}>
              Discard
            </Button>
          </Group>
        </Paper>
      ) : null}
    </Stack>
  );
}

function PartView({ part, design }: { part: OlderPart; design: DesignSettings }) {
  const dispatch = useAppDispatch();
  const [toggles, setToggles] = useState(false);
  const [active, setActive] = useState<string | null>(null);
  const kind = kindOf(part.name);
  const values = Array.isArray(part.values) ? part.values[0] ?? {} : part.values;
  const set = (key: string, value: unknown) => dispatch(sectionActions.setField({ id: part.id, key, value }));
  const fields = kind.fields.filter((f) => f.key in values || !Array.isArray(part.values));
  return (
    <Box data-part={part.id} py={design.spacing === 'Compact' ? 4 : design.spacing === 'Large' ? 14 : 8} role="group" aria-label={headerOf(part)}>
      <Group justify="space-between" wrap="nowrap" gap="xs">
        <TextInput
          variant="unstyled"
          aria-label="Section header"
          placeholder={headerPlaceholder(part.name)}
          value={part.header ?? ''}
          onChange={(e) => dispatch(sectionActions.setHeader({ id: part.id, header: e.currentTarget.value }))}
          styles={{ input: { color: design.themeColor, fontWeight: 700, fontSize: design.fontSize + 3 } }}
          style={{ flex: 1 }}
        />
        <Group gap={4} data-html2canvas-ignore wrap="nowrap">
          <Button size="compact-xs" variant="subtle" onClick={() => setToggles((v) => !v)}>
            Toggle Inputs
          </Button>
          <Button size="compact-xs" variant="subtle" onClick={() => dispatch(sectionActions.addSubsection({ id: part.id }))}>
            + Add Subsection
          </Button>
          <ActionIcon variant="subtle" color="red" aria-label={`Delete ${headerOf(part)}`} onClick={() => dispatch(sectionActions.removePart({ id: part.id }))}>
            <IconTrash size={iconSize.inline} />
          </ActionIcon>
        </Group>
      </Group>
      {toggles ? (
        <Group gap="sm" data-html2canvas-ignore my={4}>
          {kind.fields.map((f) => (
            <Checkbox key={f.key} size="xs" label={f.label} checked={part.status[f.key] !== false} onChange={() => dispatch(sectionActions.toggleField({ id: part.id, key: f.key }))} />
          ))}
        </Group>
      ) : null}
      <Stack gap={2} style={{ fontSize: design.fontSize }}>
        {fields
          .filter((f) => part.status[f.key] !== false)
          .map((f) => {
            const v = values[f.key];
            if (f.list) return <BulletList key={f.key} label={f.label} items={Array.isArray(v) ? v.map(String) : typeof v === 'string' && v ? [v] : []} onChange={(x) => set(f.key, x)} />;
            const text = typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v);
            const common = { variant: 'unstyled' as const, 'aria-label': f.label, placeholder: `Enter ${f.label}`, value: text, styles: { input: { fontSize: design.fontSize, fontFamily: `"${design.fontFamily}", sans-serif` } } };
            return f.long ? (
              <div key={f.key} onFocus={() => setActive(f.key)}>
                <Textarea {...common} autosize minRows={1} onChange={(e) => set(f.key, e.currentTarget.value)} />
                {active === f.key ? <AiMagic part={part} text={text} apply={(t) => set(f.key, t)} /> : null}
              </div>
            ) : (
              <TextInput key={f.key} {...common} onChange={(e) => set(f.key, e.currentTarget.value)} />
            );
          })}
      </Stack>
    </Box>
  );
}

// The drag-and-drop library loads when the dialog opens.
const RearrangeList = dynamic(() => import('./RearrangeList'), { ssr: false, loading: () => <LoadingState label="Loading sections" /> });

function Rearrange({ opened, onClose, parts }: { opened: boolean; onClose: () => void; parts: OlderPart[] }) {
  return (
    <Dialog opened={opened} onClose={onClose} title="Rearrange" actions={<Button onClick={onClose}>Done</Button>}>
      <Text size="sm" mb="sm">
        Reorder the sections by dragging the boxes
      </Text>
      <RearrangeList parts={parts} />
    </Dialog>
  );
}

function ScoreDialog({ opened, onClose, parts, onFix }: { opened: boolean; onClose: () => void; parts: OlderPart[]; onFix: (id: string) => void }) {
  const score = completionScore(parts);
  return (
    <Dialog opened={opened} onClose={onClose} title="Completion Score" actions={<Button onClick={onClose}>Close</Button>}>
      <Group mb="sm">
        <Text fw={700} size="xl">{`${score}%`}</Text>
        <Progress value={score} style={{ flex: 1 }} aria-label="Completion Score" />
      </Group>
      <Stack gap="xs">
        {parts.map((p) => {
          const c = partCompletion(p);
          return (
            <Alert key={p.id} color={c.missing.length ? 'yellow' : 'green'} p="xs">
              <Text size="sm">{completionText(c)}</Text>
              {c.missing.length ? (
                <Button size="compact-xs" mt={4} variant="light" onClick={() => onFix(p.id)}>
                  Fix Me
                </Button>
              ) : null}
            </Alert>
          );
        })}
      </Stack>
      {score < 50 ? (
        <Paper withBorder p="sm" mt="md">
          <Text fw={600} size="sm">
            Improve resume score
          </Text>
          <Text size="sm">Enhance your resume in line with our feedback. Note: Aim for at least 50% score</Text>
          <Button size="xs" mt="xs" onClick={() => parts[0] && onFix(parts[0].id)}>
            Let’s Optimize
          </Button>
        </Paper>
      ) : null}
    </Dialog>
  );
}

function DesignDialog({ opened, onClose, id, design }: { opened: boolean; onClose: () => void; id: string; design: DesignSettings }) {
  const dispatch = useAppDispatch();
  const set = (patch: Partial<DesignSettings>) => {
    const next = { ...design, ...patch };
    dispatch(setDesign(patch));
    try {
      localStorage.setItem(designKey(id), JSON.stringify(next));
    } catch {
      // the record's own colour and size stay in use
    }
  };
  return (
    <Dialog opened={opened} onClose={onClose} title="Design Settings" actions={<Button onClick={onClose}>Done</Button>}>
      <Stack gap="sm">
        <TextField type="color" label="Theme Color" value={design.themeColor} onChange={(e) => set({ themeColor: e.currentTarget.value })} />
        <SelectField label="Font Family" data={[...fontFamilies]} value={design.fontFamily} onChange={(v) => v && set({ fontFamily: v })} allowDeselect={false} />
        <NumberField
          label="Font Size (pt)"
          description="This font size applies only to body text and does not affect headings."
          value={design.fontSize}
          min={6}
          max={24}
          onChange={(v) => Number(v) > 0 && set({ fontSize: Number(v) })}
        />
        <SelectField label="Spacing" data={['Compact', 'Standard', 'Large']} value={design.spacing} onChange={(v) => v && set({ spacing: v as DesignSettings['spacing'] })} allowDeselect={false} />
      </Stack>
    </Dialog>
  );
}

function Editor({ id, staff }: { id: string; staff: boolean }) {
  const router = useRouter();
  const dispatch = useAppDispatch();
  const { showToast } = useToast();
  const list = useResumes();
  const parts = useAppSelector((s) => s.formSections.sections);
  const design = useAppSelector((s) => s.settingsResume);
  const meta = useAppSelector((s) => s.resume);
  const [dialog, setDialog] = useState<null | 'rearrange' | 'score' | 'design' | 'rename' | 'delete'>(null);
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [downloading, setDownloading] = useState(false);
  const heights = useRef<Map<string, number>>(new Map());
  const [pages, setPages] = useState<number[][]>([parts.map((_, i) => i)]);
  const pageRefs = useRef<(HTMLDivElement | null)[]>([]);

  // Design settings written by another view of this résumé are picked up.
  useEffect(() => {
    const timer = setInterval(() => {
      const d = readDesign(id);
      if (d && Object.entries(d).some(([k, v]) => design[k as keyof DesignSettings] !== v)) dispatch(setDesign(d));
    }, 1500);
    return () => clearInterval(timer);
  }, [id, design, dispatch]);

  useLayoutEffect(() => {
    const hs = parts.map((p) => {
      const el = document.querySelector<HTMLElement>(`[data-part="${CSS.escape(p.id)}"]`);
      return el ? el.offsetHeight : heights.current.get(p.id) ?? 0;
    });
    parts.forEach((p, i) => heights.current.set(p.id, hs[i]));
    const next = paginate(hs, pageHeight);
    if (JSON.stringify(next) !== JSON.stringify(pages)) setPages(next);
  });

  const addable = useMemo(() => addablePartNames(parts), [parts]);
  // Learners go back to their own list, staff to theirs.
  const home = !staff && Number(storedUser()?.role_id) === 3 ? '/app/resume' : '/panel/resume';

  const download = async () => {
    setDownloading(true);
    try {
      const els = pageRefs.current.filter((el): el is HTMLDivElement => Boolean(el));
      await exportFile(await a4PagesPdf(els), 'resume.pdf', showToast);
    } catch (e) {
      if (e instanceof ExportRefused) return;
      console.error('[Resume] download failed:', e);
      showToast('error', 'Error downloading resume');
    } finally {
      setDownloading(false);
    }
  };

  const rename = async () => {
    if (!name.trim()) return;
    setBusy(true);
    try {
      await renameResume(id, name.trim());
      dispatch(setResume({ id, fileName: name.trim() }));
      void list.refresh();
      showToast('success', 'Resume renamed.');
      setDialog(null);
    } catch {
      showToast('error', 'Could not rename the resume. Try again.');
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    setBusy(true);
    try {
      await deleteResume(id);
      void list.refresh();
      dispatch(sectionActions.clearSections());
      try {
        localStorage.removeItem(`formSections:${currentUserId()}:${id}`);
      } catch {
        // nothing to tidy
      }
      void router.push(home);
    } catch {
      showToast('error', 'Could not delete the resume. Try again.');
      setBusy(false);
    }
  };

  const fix = (partId: string) => {
    setDialog(null);
    document.querySelector<HTMLElement>(`[data-part="${CSS.escape(partId)}"] input, [data-part="${CSS.escape(partId)}"] textarea`)?.focus();
  };

  return (
    <Box p="md" className="resume-editor">
      <Group justify="space-between" mb="md" wrap="wrap">
        <Text fw={700} size="lg">
          {meta.fileName || 'Resume'}
        </Text>
        <Group gap="xs">
          <Menu withinPortal>
            <Menu.Target>
              <Button variant="light" leftSection={<IconPlus size={iconSize.inline} />}>
                Add Section
              </Button>
            </Menu.Target>
            <Menu.Dropdown>
              {addable.map((n) => (
                <Menu.Item key={n} onClick={() => dispatch(sectionActions.addPart({ name: n }))}>
                  {kindOf(n).label}
                </Menu.Item>
              ))}
            </Menu.Dropdown>
          </Menu>
          <Button variant="default" onClick={() => setDialog('rearrange')}>
            Rearrange
          </Button>
          <Button variant="default" onClick={() => setDialog('design')}>
            Design Settings
          </Button>
          <Button variant="default" onClick={() => setDialog('score')}>{`Score ${completionScore(parts)}%`}</Button>
          <Button variant="default" onClick={() => {
            setName(meta.fileName);
            setDialog('rename');
          }}>
            Rename Resume
          </Button>
          <Button variant="default" color="red" onClick={() => setDialog('delete')}>
            Delete
          </Button>
          <Button leftSection={<IconDownload size={iconSize.inline} />} onClick={() => void download()} loading={downloading}>
            Download
          </Button>
        </Group>
      </Group>
      <Text size="sm" c="dimmed" mb="sm">
        Select any description in your resume and click the button that appears to let AI do its magic.
      </Text>
      <Stack gap="lg" align="center">
        {pages.map((idx, n) => (
          <Paper
            key={n}
            ref={(el: HTMLDivElement | null) => {
              pageRefs.current[n] = el;
            }}
            shadow="sm"
            withBorder
            aria-label={`Page ${n + 1}`}
            style={{ width: 780, maxWidth: '100%', minHeight: pageHeight, padding: 40, background: '#fff', color: '#1a1a1a', fontFamily: `"${design.fontFamily}", sans-serif` }}
          >
            {idx.map((i) => (parts[i] ? <PartView key={parts[i].id} part={parts[i]} design={design} /> : null))}
          </Paper>
        ))}
      </Stack>
      <Rearrange opened={dialog === 'rearrange'} onClose={() => setDialog(null)} parts={parts} />
      <ScoreDialog opened={dialog === 'score'} onClose={() => setDialog(null)} parts={parts} onFix={fix} />
      <DesignDialog opened={dialog === 'design'} onClose={() => setDialog(null)} id={id} design={design} />
      <Dialog
        opened={dialog === 'rename'}
        onClose={() => !busy && setDialog(null)}
        title="Rename Resume"
        actions={
          <>
            <Button variant="default" onClick={() => setDialog(null)} disabled={busy}>
              Cancel
            </Button>
            <Button onClick={() => void rename()} loading={busy}>
              Rename
            </Button>
          </>
        }
      >
        <Text size="sm">Are you sure you want to Rename this resume?</Text>
        <TextField label="Resume Name" value={name} maxLength={100} onChange={(e) => setName(e.currentTarget.value)} data-autofocus />
      </Dialog>
      <ConfirmDialog
        opened={dialog === 'delete'}
        title="Delete resume?"
        message="This can't be undone."
        confirmLabel="Delete"
        danger
        busy={busy}
        onConfirm={() => void remove()}
        onCancel={() => setDialog(null)}
      />
    </Box>
  );
}
