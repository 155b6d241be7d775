import { useEffect, useMemo, useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Avatar, Button, FileButton, Group, Image, List, MultiSelect, Stack, Text } from '@mantine/core';
import {
  CheckboxField, CropDialog, DataTable, Dialog, EmptyState, ErrorState, LoadingState, PageHeader, SelectField,
  TextField, TextareaField, usePageTitle, type DataColumn,
} from '@/ui';
import { IconCopy, IconListCheck, IconPencil, IconPlus, IconReceipt, IconUpload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { authorisedHttpClient } from '@/lib/api/clients';
import { apiUrl } from '@/lib/api/inventory';
import { errorText } from '@/lib/api/errorText';
import { httpUrl } from '@/lib/httpUrl';
import { can, type PermissionUser, type StaffAction } from '@/features/staff/kit/permissions';
import { fetchSemesters, type ScopeOption } from '@/features/staff/kit/scopes';
import { onlineOnly } from '@/features/staff/kit/writes';
import { DeleteAction } from '../rowActions';
import { reportWrite, useInstituteOptions, useStaffUser } from '../organisation/common';
import {
  addCategory, cloneSemester, deleteCategory, fetchBatch, fetchCategories, fetchPrice, saveBatch, schoolIdsOf, updateCategory, updatePrice,
  type Category,
} from './categoriesApi';
import { categoryFormErrors, cloneSemesterError, priceError, type CategoryErrors, type CategoryFields } from './logic';

type Right = StaffAction<'categories'>;

/** Institute administrators of a university see no category actions, as their menu has no entry. */
export function categoryRight(user: PermissionUser & { is_univ?: unknown }, action: Right): boolean {
  if (Number(user.role_id) === 4) return Number(user.is_univ) !== 1;
  return can(user, 'categories', action);
}

const categoriesKey = ['staff', 'catalogue', 'categories'] as const;
const thumbnailSize = { width: 400, height: 255 };
const iconOutput = { width: 256, height: 256 };

/** A picture field: the current picture, a chooser, and the crop step before it is kept. */
function PictureField({ label, current, aspect, output, error, onPicked, square }: {
  label: string; current: string | null; aspect: number; output: { width: number; height: number }; error?: string;
  onPicked: (b: Blob) => void; square?: boolean;
}) {
  const [choosing, setChoosing] = useState<File | null>(null);
  return (
    <Stack gap={4}>
      <Text size="sm" fw={500}>{label}</Text>
      <Group gap="sm">
        {current ? (
          square ? <Avatar src={current} size={56} radius="sm" alt={label} /> : <Image src={current} w={120} h={76} radius="sm" alt={label} />
        ) : null}
        <FileButton onChange={setChoosing} accept="image/png,image/jpeg,image/webp">
          {(props) => (
            <Button {...props} variant="light" size="xs" leftSection={<IconUpload size={iconSize.inline} />}>
              {current ? `Change ${label.toLowerCase()}` : `Choose ${label.toLowerCase()}`}
            </Button>
          )}
        </FileButton>
      </Group>
      {error ? <Text size="xs" c="red" role="alert">{error}</Text> : null}
      <CropDialog file={choosing} aspect={aspect} output={output} type={square ? 'image/png' : 'image/jpeg'} onCancel={() => setChoosing(null)} onCropped={(b) => {
        onPicked(b);
        setChoosing(null);
      }} />
    </Stack>
  );
}

/** An object URL for a picked picture, released when it changes. */
function useBlobUrl(blob: Blob | null) {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!blob) return setUrl(null);
    const u = URL.createObjectURL(blob);
    setUrl(u);
    return () => URL.revokeObjectURL(u);
  }, [blob]);
  return url;
}

const emptyFields: CategoryFields = { code: '', class_name: '', name: '', parent: null, schools: [], is_b2c: false, order_for_sort: '', product_id: '' };

const fieldsOf = (c: Category): CategoryFields => ({
  code: c.code ?? '',
  class_name: c.class_name ?? '',
  name: c.name ?? '',
  parent: c.parent === undefined || c.parent === null || c.parent === '' || Number(c.parent) === 0 ? null : String(c.parent),
  schools: schoolIdsOf(c.school_id),
  is_b2c: Number(c.is_b2c) === 1 || c.is_b2c === true,
  order_for_sort: c.order_for_sort === undefined || c.order_for_sort === null ? '' : String(c.order_for_sort),
  product_id: c.product_id ?? '',
});

function CategoryDialog({ category, categories, opened, onClose, onSaved }: {
  category: Category | null; categories: Category[]; opened: boolean; onClose: () => void; onSaved: () => void;
}) {
  const { showToast } = useToast();
  const schools = useInstituteOptions(opened);
  const [v, setV] = useState<CategoryFields>(emptyFields);
  const [errors, setErrors] = useState<CategoryErrors>({});
  const [thumbnail, setThumbnail] = useState<Blob | null>(null);
  const [icon, setIcon] = useState<Blob | null>(null);
  const [busy, setBusy] = useState(false);
  const thumbUrl = useBlobUrl(thumbnail);
  const iconUrl = useBlobUrl(icon);
  useEffect(() => {
    if (!opened) return;
    setV(category ? fieldsOf(category) : emptyFields);
    setErrors({});
    setThumbnail(null);
    setIcon(null);
  }, [opened, category]);
  const storedThumb = category ? httpUrl(category.thumbnail) : null;
  const storedIcon = category ? httpUrl(category.icon) : null;
  const set = <K extends keyof CategoryFields>(k: K, value: CategoryFields[K]) => setV((old) => ({ ...old, [k]: value }));

  const submit = async () => {
    const found = categoryFormErrors(v, { thumbnail: Boolean(thumbnail || storedThumb), icon: Boolean(icon || storedIcon) });
    setErrors(found);
    if (Object.keys(found).length) return;
    setBusy(true);
    const out = await onlineOnly(
      () =>
        reportWrite(
          showToast,
          () => (category ? updateCategory(category.id, v, { thumbnail, icon }) : addCategory(v, { thumbnail, icon })),
          category ? 'Category updated successfully' : 'Category added successfully',
        ),
      showToast,
    );
    setBusy(false);
    if (out && out !== 'failed') {
      onSaved();
      onClose();
    }
  };

  const parents = categories.filter((c) => String(c.id) !== String(category?.id)).map((c) => ({ value: String(c.id), label: c.class_name || c.name || String(c.id) }));
  return (
    <Dialog
      opened={opened}
      onClose={onClose}
      title={category ? 'Edit category' : 'Add new category'}
      size="lg"
      actions={
        <>
          <Button variant="default" onClick={onClose}>Cancel</Button>
          <Button onClick={() => void submit()} loading={busy}>{category ? 'Update Category' : 'Add Category'}</Button>
        </>
      }
    >
      <form onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}>
        <Stack gap="sm">
          <TextField label="Code" value={v.code} onChange={(e) => set('code', e.currentTarget.value)} />
          <Group grow align="flex-start">
            <TextField label="Category title" required value={v.class_name} error={errors.class_name} onChange={(e) => set('class_name', e.currentTarget.value)} />
            <TextField label="Category name" required value={v.name} error={errors.name} onChange={(e) => set('name', e.currentTarget.value)} />
          </Group>
          <SelectField label="Parent" placeholder="None" data={parents} value={v.parent} onChange={(x) => set('parent', x)} clearable allowDeselect searchable />
          <MultiSelect label="Institutes" data={schools.data ?? []} value={v.schools} onChange={(x) => set('schools', x)} searchable placeholder={schools.isLoading ? 'Loading…' : 'Choose institutes'} />
          <CheckboxField label="Retail category" checked={v.is_b2c} onChange={(e) => set('is_b2c', e.currentTarget.checked)} />
          <Group grow align="flex-start">
            <TextField label="Order For Sort (integer only)" required inputMode="numeric" value={v.order_for_sort} error={errors.order_for_sort} onChange={(e) => set('order_for_sort', e.currentTarget.value)} />
            <TextField label="Product ID (In App Purchases)" value={v.product_id} onChange={(e) => set('product_id', e.currentTarget.value)} />
          </Group>
          <Group grow align="flex-start">
            <PictureField label="Thumbnail" current={thumbUrl ?? storedThumb} aspect={400 / 255} output={thumbnailSize} error={errors.thumbnail} onPicked={setThumbnail} />
            <PictureField label="Icon" current={iconUrl ?? storedIcon} aspect={1} output={iconOutput} error={errors.icon} onPicked={setIcon} square />
          </Group>
        </Stack>
        <button type="submit" hidden />
      </form>
    </Dialog>
  );
}

function PriceDialog({ category, onClose }: { category: Category | null; onClose: () => void }) {
  const { showToast } = useToast();
  const schools = useInstituteOptions(Boolean(category));
  const [school, setSchool] = useState<string | null>(null);
  const [price, setPrice] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const current = useQuery({
    queryKey: ['staff', 'catalogue', 'price', category?.id, school],
    queryFn: () => fetchPrice(category!.id, school!),
    enabled: Boolean(category && school),
    retry: false,
  });
  useEffect(() => {
    if (current.data !== undefined) setPrice(current.data);
  }, [current.data]);
  useEffect(() => {
    setSchool(null);
    setPrice('');
    setError(null);
  }, [category]);
  const save = async () => {
    if (!school) return setError('Please select an institute');
    const fault = priceError(price);
    setError(fault);
    if (fault) return;
    setBusy(true);
    const out = await reportWrite(showToast, () => updatePrice(category!.id, school, price), 'Price  updated successfully');
    setBusy(false);
    if (out !== 'failed') void current.refetch();
  };
  return (
    <Dialog
      opened={Boolean(category)}
      onClose={onClose}
      title="Update Category Price"
      actions={
        <>
          <Button variant="default" onClick={onClose}>Close</Button>
          <Button onClick={() => void save()} loading={busy}>Update Price</Button>
        </>
      }
    >
      <Text size="sm" c="dimmed">{category?.class_name || category?.name}</Text>
      <SelectField label="Institute" data={schools.data ?? []} value={school} onChange={setSchool} searchable placeholder="Choose an institute" />
      <TextField label="Monthly price" required inputMode="decimal" value={price} error={error ?? undefined} onChange={(e) => setPrice(e.currentTarget.value)} disabled={!school || current.isFetching} />
    </Dialog>
  );
}

async function fetchClasses(): Promise<ScopeOption[]> {
  const res = await authorisedHttpClient.get(apiUrl('GET /classes'));
  const body = res.data as { classes?: unknown; data?: unknown } | null;
  const list = Array.isArray(body?.classes) ? body!.classes : Array.isArray(body?.data) ? body!.data : [];
  return (list as Record<string, unknown>[])
    .map((c) => ({ value: String(c.id ?? c.class_id ?? ''), label: String(c.name ?? c.class_name ?? c.id ?? '') }))
    .filter((o) => o.value);
}

function SubjectPicker({ legend, value, onChange, classes }: {
  legend: string; classes: ScopeOption[]; value: { course: string | null; semester: string | null }; onChange: (v: { course: string | null; semester: string | null }) => void;
}) {
  const semesters = useQuery({ queryKey: ['staff', 'scope', 'semester', value.course], queryFn: () => fetchSemesters(value.course!), enabled: Boolean(value.course) });
  return (
    <Stack gap="xs" component="fieldset" style={{ border: 0, padding: 0, margin: 0 }}>
      <Text component="legend" fw={600} size="sm">{legend}</Text>
      <Group grow align="flex-start">
        <SelectField label={`${legend} course`} data={classes} value={value.course} onChange={(c) => onChange({ course: c, semester: null })} searchable />
        <SelectField label={`${legend} semester`} data={semesters.data ?? []} value={value.semester} onChange={(s) => onChange({ ...value, semester: s })} disabled={!value.course} searchable />
      </Group>
    </Stack>
  );
}

function CloneSemesterDialog({ opened, onClose }: { opened: boolean; onClose: () => void }) {
  const { showToast } = useToast();
  const classes = useQuery({ queryKey: ['staff', 'catalogue', 'classes'], queryFn: fetchClasses, enabled: opened });
  const none = { course: null, semester: null };
  const [from, setFrom] = useState<{ course: string | null; semester: string | null }>(none);
  const [to, setTo] = useState<{ course: string | null; semester: string | null }>(none);
  const [busy, setBusy] = useState(false);
  const close = () => {
    setFrom(none);
    setTo(none);
    onClose();
  };
  const copy = async () => {
    const fault = cloneSemesterError({ from: from.semester, to: to.semester });
    if (fault) return showToast('error', fault);
    setBusy(true);
    const out = await reportWrite(showToast, () => cloneSemester(from.semester!, to.semester!), 'Content copied successfully', 'Failed to copy content. Please try again.');
    setBusy(false);
    if (out !== 'failed') close();
  };
  return (
    <Dialog
      opened={opened}
      onClose={close}
      title="Clone Semester"
      size="lg"
      actions={
        <>
          <Button variant="default" onClick={close}>Cancel</Button>
          <Button onClick={() => void copy()} loading={busy}>Clone</Button>
        </>
      }
    >
      <SubjectPicker legend="Copy From" classes={classes.data ?? []} value={from} onChange={setFrom} />
      <SubjectPicker legend="Copy To" classes={classes.data ?? []} value={to} onChange={setTo} />
    </Dialog>
  );
}

function BatchDialog({ category, onClose }: { category: Category | null; onClose: () => void }) {
  const { showToast } = useToast();
  const batch = useQuery({ queryKey: ['staff', 'catalogue', 'batch', category?.id], queryFn: () => fetchBatch(category!.id), enabled: Boolean(category), retry: false });
  const [v, setV] = useState({ description: '', requirements: '', learnings: '' });
  const [errors, setErrors] = useState<Partial<Record<keyof typeof v, string>>>({});
  const [thumbnail, setThumbnail] = useState<Blob | null>(null);
  const [busy, setBusy] = useState(false);
  const thumbUrl = useBlobUrl(thumbnail);
  useEffect(() => {
    if (batch.data) setV({ description: batch.data.description, requirements: batch.data.requirements, learnings: batch.data.learnings });
  }, [batch.data]);
  useEffect(() => {
    setThumbnail(null);
    setErrors({});
  }, [category]);
  const save = async () => {
    const found: typeof errors = {};
    if (!v.description.trim()) found.description = 'Description is required';
    if (!v.requirements.trim()) found.requirements = 'Requirements is required';
    if (!v.learnings.trim()) found.learnings = 'Learnings is required';
    setErrors(found);
    if (Object.keys(found).length) return;
    setBusy(true);
    const out = await onlineOnly(() => reportWrite(showToast, () => saveBatch(category!.id, v, thumbnail), 'Batch updated successfully'), showToast);
    setBusy(false);
    if (out && out !== 'failed') onClose();
  };
  let body;
  if (batch.isError) body = <ErrorState message={errorText(batch.error)} onRetry={() => void batch.refetch()} />;
  else if (batch.isLoading) body = <LoadingState />;
  else
    body = (
      <Stack gap="sm">
        <TextareaField label="Description" required value={v.description} error={errors.description} onChange={(e) => setV({ ...v, description: e.currentTarget.value })} />
        <TextareaField label="Requirements" required value={v.requirements} error={errors.requirements} onChange={(e) => setV({ ...v, requirements: e.currentTarget.value })} />
        <TextareaField label="What will i learn?" required value={v.learnings} error={errors.learnings} onChange={(e) => setV({ ...v, learnings: e.currentTarget.value })} />
        <PictureField label="Batch thumbnail" current={thumbUrl ?? httpUrl(batch.data?.thumbnail)} aspect={400 / 255} output={thumbnailSize} onPicked={setThumbnail} />
      </Stack>
    );
  return (
    <Dialog
      opened={Boolean(category)}
      onClose={onClose}
      title="Edit batch details"
      size="lg"
      actions={
        <>
          <Button variant="default" onClick={onClose}>Cancel</Button>
          <Button onClick={() => void save()} loading={busy} disabled={!batch.data}>Save</Button>
        </>
      }
    >
      {body}
    </Dialog>
  );
}

function SemestersDialog({ category, onClose }: { category: Category | null; onClose: () => void }) {
  const list = useQuery({ queryKey: ['staff', 'scope', 'semester', category ? String(category.id) : null], queryFn: () => fetchSemesters(String(category!.id)), enabled: Boolean(category) });
  let body;
  if (list.isError) body = <ErrorState message={errorText(list.error)} onRetry={() => void list.refetch()} />;
  else if (list.isLoading) body = <LoadingState />;
  else if (!list.data?.length) body = <EmptyState title="No semesters yet" />;
  else body = <List size="sm">{list.data.map((s) => <List.Item key={s.value}>{s.label}</List.Item>)}</List>;
  return (
    <Dialog opened={Boolean(category)} onClose={onClose} title={`Semesters of ${category?.class_name || category?.name || ''}`}>
      {body}
    </Dialog>
  );
}

/** "/panel/categories": the categories (courses of study) with their prices, semesters and batch details. */
export function CategoriesPage() {
  usePageTitle('Categories');
  const user = useStaffUser();
  const queries = useQueryClient();
  const list = useQuery({ queryKey: categoriesKey, queryFn: fetchCategories });
  const [editing, setEditing] = useState<Category | null | 'new'>(null);
  const [pricing, setPricing] = useState<Category | null>(null);
  const [batch, setBatch] = useState<Category | null>(null);
  const [semesters, setSemesters] = useState<Category | null>(null);
  const [cloning, setCloning] = useState(false);
  const refresh = () => void queries.invalidateQueries({ queryKey: categoriesKey });
  const may = (a: Right) => categoryRight(user, a);

  const columns = useMemo<DataColumn<Category>[]>(
    () => [
      { key: 'thumbnail', header: '', width: 64, render: (c) => <Avatar src={httpUrl(c.icon) ?? httpUrl(c.thumbnail)} size="sm" radius="sm" alt="" /> },
      { key: 'code', header: 'Code', render: (c) => c.code || '—', searchText: (c) => c.code ?? '' },
      { key: 'title', header: 'Title', render: (c) => c.class_name || '—', searchText: (c) => c.class_name ?? '' },
      { key: 'name', header: 'Name', render: (c) => c.name || '—', searchText: (c) => c.name ?? '' },
      { key: 'order', header: 'Order', render: (c) => String(c.order_for_sort ?? '') },
      {
        key: 'actions',
        header: 'Actions',
        render: (c) => {
          const label = c.class_name || c.name || String(c.id);
          return (
            <Group gap={6} wrap="wrap">
              <Button size="compact-xs" variant="light" leftSection={<IconListCheck size={iconSize.inline} />} onClick={() => setSemesters(c)} aria-label={`Semesters of ${label}`}>Semesters</Button>
              {may('update') ? (
                <>
                  <Button size="compact-xs" variant="light" leftSection={<IconPencil size={iconSize.inline} />} onClick={() => setEditing(c)} aria-label={`Edit ${label}`}>Edit</Button>
                  <Button size="compact-xs" variant="light" leftSection={<IconReceipt size={iconSize.inline} />} onClick={() => setPricing(c)} aria-label={`Edit Price of ${label}`}>Edit Price</Button>
                  <Button size="compact-xs" variant="light" onClick={() => setBatch(c)} aria-label={`Edit batch details of ${label}`}>Edit batch details</Button>
                </>
              ) : null}
              {may('delete') ? (
                <DeleteAction thing="category" onDelete={() => deleteCategory(c.id)} successText="Category deleted successfully." onDone={refresh} />
              ) : null}
            </Group>
          );
        },
      },
    ],
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [user],
  );

  return (
    <Stack gap="md">
      <PageHeader
        title="CATEGORIES"
        actions={
          <Group gap="sm">
            {may('clone') ? <Button variant="default" leftSection={<IconCopy size={iconSize.inline} />} onClick={() => setCloning(true)}>Clone Semester</Button> : null}
            {may('add') ? <Button leftSection={<IconPlus size={iconSize.inline} />} onClick={() => setEditing('new')}>Add new category</Button> : null}
          </Group>
        }
      />
      <DataTable
        label="Categories"
        columns={columns}
        rows={list.data}
        rowKey={(c) => String(c.id)}
        loading={list.isLoading}
        error={list.isError ? errorText(list.error) : undefined}
        onRetry={() => void list.refetch()}
        emptyTitle="No categories yet"
        searchable
        pageSize={20}
      />
      <CategoryDialog
        category={editing === 'new' ? null : editing}
        categories={list.data ?? []}
        opened={editing !== null}
        onClose={() => setEditing(null)}
        onSaved={refresh}
      />
      <PriceDialog category={pricing} onClose={() => setPricing(null)} />
      <BatchDialog category={batch} onClose={() => setBatch(null)} />
      <SemestersDialog category={semesters} onClose={() => setSemesters(null)} />
      <CloneSemesterDialog opened={cloning} onClose={() => setCloning(false)} />
    </Stack>
  );
}
