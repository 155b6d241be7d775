// The résumé template designer: four tabs of choices and a live preview drawn by the résumé
// renderer. A built-in template is never edited; a new one can start from it.
import { useMemo, useState } from 'react';
import { useRouter } from 'next/router';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ActionIcon, Button, Checkbox, ColorInput, Grid, Group, SegmentedControl, Stack, Text, Tooltip } from '@mantine/core';
import {
  ConfirmDialog, EmptyState, ErrorState, LoadingState, NumberField, PageHeader, SectionCard, SelectField, SwitchField, TabSet, TextField, usePageTitle,
} from '@/ui';
import { IconArrowDown, IconArrowUp, IconZoomIn, IconZoomOut, IconZoomReset, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import {
  builtInTemplates, defaultHeadings, fontFamilies, sampleResume, sectionKeys, templateErrors, textOn, type ResumeTemplate, type SectionKey,
} from '@/features/resume';
import { ResumeDocument, lookOf } from '@/features/resume/ResumeDocument';
import { queryText } from '@/features/hackathons/links';
import { reportWrite } from '../organisation/common';
import { useLeaveGuard } from '../useLeaveGuard';
import { addTemplate, designerHref, fetchStaffTemplate, templateKeys, updateTemplate, useStaffTemplates } from './templatesApi';

// React 18 drops `inert` as a prop; the attribute is set on the element itself.
const makeInert = (el: HTMLElement | null) => el?.setAttribute('inert', '');

const blank: ResumeTemplate = { ...builtInTemplates[0], id: '', name: '', builtIn: false, showToStudents: true, experienceLevel: '' };
const widthsOf = (columns: 1 | 2 | 3) => (columns === 1 ? [100] : columns === 2 ? [65, 35] : [50, 25, 25]);
const zoomSteps = [0.4, 0.5, 0.6, 0.75, 0.9, 1, 1.25];
const previewBox = 460;

function Preview({ template }: { template: ResumeTemplate }) {
  const resume = useMemo(() => sampleResume(), []);
  const { page } = lookOf(resume, template);
  const fit = previewBox / page.width;
  const [zoom, setZoom] = useState<number | null>(null);
  const k = zoom ?? fit;
  const step = (by: 1 | -1) => {
    const i = zoomSteps.findIndex((z) => z >= k - 1e-6);
    const at = i < 0 ? zoomSteps.length - 1 : i;
    setZoom(zoomSteps[Math.min(zoomSteps.length - 1, Math.max(0, by > 0 && zoomSteps[at] <= k + 1e-6 ? at + 1 : by < 0 ? at - 1 : at))]);
  };
  return (
    <SectionCard
      title="Preview"
      actions={
        <Group gap={4}>
          <Tooltip label="Zoom out">
            <ActionIcon variant="subtle" aria-label="Zoom out" onClick={() => step(-1)}>
              <IconZoomOut size={iconSize.inline} />
            </ActionIcon>
          </Tooltip>
          <Text size="xs" w={40} ta="center">{`${Math.round(k * 100)}%`}</Text>
          <Tooltip label="Zoom in">
            <ActionIcon variant="subtle" aria-label="Zoom in" onClick={() => step(1)}>
              <IconZoomIn size={iconSize.inline} />
            </ActionIcon>
          </Tooltip>
          <Tooltip label="Fit">
            <ActionIcon variant="subtle" aria-label="Fit" onClick={() => setZoom(null)}>
              <IconZoomReset size={iconSize.inline} />
            </ActionIcon>
          </Tooltip>
        </Group>
      }
    >
      <div style={{ overflow: 'auto', maxHeight: '75vh' }} aria-label="Template preview" role="img" tabIndex={0}>
        <div ref={makeInert} style={{ width: page.width * k, height: page.height * k }}>
          <div style={{ transform: `scale(${k})`, transformOrigin: 'top left', width: page.width, pointerEvents: 'none' }}>
            <ResumeDocument resume={resume} template={template} />
          </div>
        </div>
      </div>
    </SectionCard>
  );
}

function Designer({ start, startText }: { start: ResumeTemplate; startText: string }) {
  const router = useRouter();
  const { showToast } = useToast();
  const qc = useQueryClient();
  const [t, setT] = useState<ResumeTemplate>(start);
  const [dirty, setDirty] = useState(false);
  const [shownErrors, setShownErrors] = useState(false);
  const [saving, setSaving] = useState(false);
  const guard = useLeaveGuard(dirty);
  const editing = Boolean(start.id);
  const errors = templateErrors(t);
  const shown = shownErrors ? errors : {};
  const set = (patch: Partial<ResumeTemplate>) => {
    setT((v) => ({ ...v, ...patch }));
    setDirty(true);
  };
  const setLayout = (patch: Partial<ResumeTemplate['layout']>) => set({ layout: { ...t.layout, ...patch } });

  const save = async () => {
    setShownErrors(true);
    if (Object.keys(errors).length) return showToast('error', Object.values(errors)[0]);
    setSaving(true);
    const out = await reportWrite(showToast, () => (editing ? updateTemplate(t) : addTemplate(t)), editing ? 'Template updated' : 'Template added');
    setSaving(false);
    if (out === 'failed') return;
    if (editing) showToast('success', 'Changes apply to students who pick it from now on.');
    setDirty(false);
    void qc.invalidateQueries(templateKeys.all);
    guard.leave('/panel/resume_templates');
  };

  const columns = t.layout.columns;
  const order = t.sectionOrder ?? [...sectionKeys];
  const move = (key: SectionKey, by: -1 | 1) => {
    const next = [...order];
    const at = next.indexOf(key);
    if (at + by < 0 || at + by >= next.length) return;
    [next[at], next[at + by]] = [next[at + by], next[at]];
    set({ sectionOrder: next });
  };

  const layout = (
    <Stack gap="sm">
      <Text size="sm" fw={500}>Columns</Text>
      <SegmentedControl
        aria-label="Columns"
        value={String(columns)}
        data={['1', '2', '3']}
        onChange={(v) => {
          const c = Number(v) as 1 | 2 | 3;
          set({ layout: { ...t.layout, columns: c, widths: widthsOf(c), sideSections: c === 1 ? [] : t.layout.sideSections.length ? t.layout.sideSections : ['skills', 'certificates'] } });
        }}
      />
      {columns > 1 ? (
        <>
          <NumberField label="Main column width (%)" min={40} max={80} value={t.layout.widths[0]} onChange={(v) => {
            const main = Math.min(80, Math.max(40, Number(v) || 65));
            const rest = 100 - main;
            setLayout({ widths: columns === 2 ? [main, rest] : [main, rest / 2, rest / 2] });
          }} />
          <SelectField label="Side column" value={t.layout.side} data={[{ value: 'start', label: 'Before the main column' }, { value: 'end', label: 'After the main column' }]} onChange={(v) => setLayout({ side: v === 'start' ? 'start' : 'end' })} allowDeselect={false} />
          <SwitchField label="A line between the columns" checked={t.layout.rule} onChange={(e) => setLayout({ rule: e.currentTarget.checked })} />
          <Checkbox.Group label="Sections in the side column" value={t.layout.sideSections} onChange={(v) => setLayout({ sideSections: v as SectionKey[] })}>
            <Group gap="sm" mt={4}>
              {sectionKeys.map((k) => <Checkbox key={k} value={k} label={defaultHeadings[k]} />)}
            </Group>
          </Checkbox.Group>
        </>
      ) : null}
      <SelectField label="Page size" value={t.pageSize} data={['A4', 'Letter']} onChange={(v) => set({ pageSize: v === 'Letter' ? 'Letter' : 'A4' })} allowDeselect={false} />
      <NumberField label="Margins (mm)" min={5} max={30} value={t.margin} onChange={(v) => set({ margin: Number(v) || 5 })} />
    </Stack>
  );

  const colour = (label: string, value: string, onChange: (v: string) => void, error?: string) => (
    <ColorInput label={label} value={value} onChange={onChange} format="hex" error={error} placeholder="#289DE9" />
  );
  const style = (
    <Stack gap="sm">
      {colour('Theme colour', t.accentColor, (v) => set({ accentColor: v }), shown.accentColor)}
      <Text size="xs" c="dimmed">{`Text on the theme colour reads ${textOn(t.accentColor) === '#FFFFFF' ? 'white' : 'dark'}.`}</Text>
      {colour('Section title colour', t.sectionTitleColor, (v) => set({ sectionTitleColor: v }), shown.sectionTitleColor)}
      <Text size="sm" fw={500}>Column backgrounds</Text>
      {columns === 1 ? (
        <Text size="sm" c="dimmed">Pick 2 or 3 columns in Layout to colour the columns.</Text>
      ) : (
        Array.from({ length: columns }, (_, i) => (
          <div key={i}>{colour(i === 0 ? 'Main column background' : `Side column ${columns === 3 ? i : ''} background`.replace('  ', ' '), t.columnBackgrounds[i] ?? '', (v) => {
            const next = Array.from({ length: columns }, (_, j) => t.columnBackgrounds[j] ?? '');
            next[i] = v;
            set({ columnBackgrounds: next });
          })}</div>
        ))
      )}
      {shown.columnBackgrounds ? <Text size="sm" c="red" role="alert">{shown.columnBackgrounds}</Text> : null}
      <Grid>
        <Grid.Col span={6}><SelectField label="Text font" value={t.fonts.text} data={[...fontFamilies]} onChange={(v) => v && set({ fonts: { ...t.fonts, text: v as ResumeTemplate['fonts']['text'] } })} allowDeselect={false} /></Grid.Col>
        <Grid.Col span={6}><SelectField label="Heading font" value={t.fonts.heading} data={[...fontFamilies]} onChange={(v) => v && set({ fonts: { ...t.fonts, heading: v as ResumeTemplate['fonts']['heading'] } })} allowDeselect={false} /></Grid.Col>
        <Grid.Col span={4}><NumberField label="Text size (pt)" min={7} max={14} value={t.sizes.text} onChange={(v) => set({ sizes: { ...t.sizes, text: Number(v) || 7 } })} /></Grid.Col>
        <Grid.Col span={4}><NumberField label="Name size (pt)" min={12} max={40} value={t.sizes.name} onChange={(v) => set({ sizes: { ...t.sizes, name: Number(v) || 12 } })} /></Grid.Col>
        <Grid.Col span={4}><NumberField label="Section title size (pt)" min={8} max={20} value={t.sizes.sectionTitle} onChange={(v) => set({ sizes: { ...t.sizes, sectionTitle: Number(v) || 8 } })} /></Grid.Col>
      </Grid>
      <SelectField label="Header" value={t.headerStyle} data={[{ value: 'left', label: 'Left' }, { value: 'center', label: 'Centred' }, { value: 'banner', label: 'Banner' }]} onChange={(v) => v && set({ headerStyle: v as ResumeTemplate['headerStyle'] })} allowDeselect={false} />
      <SelectField label="Section titles" value={t.sectionTitleStyle} data={[{ value: 'underline', label: 'Underlined' }, { value: 'bar', label: 'Bar' }, { value: 'plain', label: 'Plain' }, { value: 'caps', label: 'Capitals' }]} onChange={(v) => v && set({ sectionTitleStyle: v as ResumeTemplate['sectionTitleStyle'] })} allowDeselect={false} />
      <SelectField label="Entries" value={t.entryStyle} data={[{ value: 'inline', label: 'Dates beside the title' }, { value: 'stacked', label: 'Dates under the title' }]} onChange={(v) => v && set({ entryStyle: v as ResumeTemplate['entryStyle'] })} allowDeselect={false} />
      <SelectField label="Skills" value={t.skillsStyle} data={[{ value: 'list', label: 'List' }, { value: 'chips', label: 'Chips' }, { value: 'levels', label: 'Levels (1–5)' }]} onChange={(v) => v && set({ skillsStyle: v as ResumeTemplate['skillsStyle'] })} allowDeselect={false} />
    </Stack>
  );

  const sections = (
    <Stack gap="sm">
      <SwitchField label="Set a section order" checked={t.sectionOrder !== null} onChange={(e) => set({ sectionOrder: e.currentTarget.checked ? [...sectionKeys] : null })} />
      {t.sectionOrder === null ? (
        <Text size="sm" c="dimmed">Leave it off to keep each student&apos;s own order.</Text>
      ) : (
        <Stack gap={4} aria-label="Section order">
          {order.map((k, i) => (
            <Group key={k} justify="space-between" wrap="nowrap">
              <Text size="sm">{`${i + 1}. ${defaultHeadings[k]}`}</Text>
              <Group gap={2}>
                <ActionIcon variant="subtle" aria-label={`Move ${defaultHeadings[k]} up`} disabled={i === 0} onClick={() => move(k, -1)}><IconArrowUp size={iconSize.inline} /></ActionIcon>
                <ActionIcon variant="subtle" aria-label={`Move ${defaultHeadings[k]} down`} disabled={i === order.length - 1} onClick={() => move(k, 1)}><IconArrowDown size={iconSize.inline} /></ActionIcon>
              </Group>
            </Group>
          ))}
        </Stack>
      )}
    </Stack>
  );

  const details = (
    <Stack gap="sm">
      <TextField label="Name" required value={t.name} onChange={(e) => set({ name: e.currentTarget.value })} error={shown.name} />
      <SelectField label="Experience level" value={t.experienceLevel || null} data={['Fresher', 'Experienced', 'Any']} onChange={(v) => set({ experienceLevel: v ?? '' })} clearable />
      <SwitchField label="Show to students" checked={t.showToStudents} onChange={(e) => set({ showToStudents: e.currentTarget.checked })} />
    </Stack>
  );

  return (
    <section className="resume-template-designer">
      <PageHeader
        title={editing ? `Edit ${start.name}` : 'New template'}
        description={startText}
        actions={
          <Group gap="xs">
            <Button variant="default" onClick={() => (dirty ? guard.ask('/panel/resume_templates') : void router.push('/panel/resume_templates'))}>
              Cancel
            </Button>
            <Button onClick={() => void save()} loading={saving}>
              Save
            </Button>
          </Group>
        }
      />
      <Grid gutter="lg">
        <Grid.Col span={{ base: 12, md: 5 }}>
          <SectionCard>
            <TabSet
              keepMounted
              tabs={[
                { value: 'layout', label: 'Layout', content: layout },
                { value: 'style', label: 'Style', content: style },
                { value: 'sections', label: 'Sections', content: sections },
                { value: 'details', label: 'Details', content: details },
              ]}
            />
          </SectionCard>
        </Grid.Col>
        <Grid.Col span={{ base: 12, md: 7 }}>
          <Preview template={{ ...t, columnBackgrounds: columns === 1 ? [] : t.columnBackgrounds.map((c) => (/^#[0-9a-f]{6}$/i.test(c) ? c : '')) }} />
        </Grid.Col>
      </Grid>
      <ConfirmDialog
        opened={guard.pending !== null}
        title="Discard changes?"
        message="Your changes to this template are not saved."
        confirmLabel="Discard"
        cancelLabel="Keep editing"
        danger
        onConfirm={() => guard.pending && guard.leave(guard.pending)}
        onCancel={guard.cancel}
      />
    </section>
  );
}

export function TemplateDesignerPage() {
  const router = useRouter();
  const id = queryText(router.query.id);
  const from = queryText(router.query.from);
  const list = useStaffTemplates();
  const builtIn = builtInTemplates.find((b) => b.id === (id || from));
  const own = useQuery({
    queryKey: [...templateKeys.all, 'detail', id || from],
    queryFn: () => fetchStaffTemplate(id || from),
    enabled: router.isReady && Boolean(id || from) && !builtIn,
    retry: false,
  });
  usePageTitle(id ? 'Edit template' : 'New template');
  if (!router.isReady) return <LoadingState label="Loading template…" />;
  if (id && builtIn)
    return (
      <EmptyState
        title="Built-in templates can't be edited"
        message="Start a new template from it instead."
        action={<Button onClick={() => void router.push(designerHref({ from: builtIn.id }))}>{`New template from ${builtIn.name}`}</Button>}
      />
    );
  if (!id && !from) return <Designer key="blank" start={blank} startText="Blank start. Pick the choices you want on the left." />;
  const source = builtIn ? list.data?.builtIn.find((b) => b.id === builtIn.id) ?? builtIn : own.data;
  if (!builtIn && own.isLoading) return <LoadingState label="Loading template…" />;
  if (!builtIn && (own.isError || !own.data))
    return <ErrorState message="Could not load the template." onRetry={() => void own.refetch()} retrying={own.isFetching} />;
  if (!source) return null;
  if (id) return <Designer key={id} start={{ ...source, builtIn: false }} startText="Changes apply to students who pick it from now on." />;
  return (
    <Designer
      key={`from-${from}`}
      start={{ ...source, id: '', builtIn: false, name: '' }}
      startText={`Starting from ${source.name}, with your changes. Saving makes a new template.`}
    />
  );
}
