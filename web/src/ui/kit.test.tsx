import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useForm } from 'react-hook-form';
import type { ReactNode } from 'react';
import { ConfirmDialog, DataTable, FormCheckboxField, FormTextField, KitProvider, ProgressBar, TabSet, type DataColumn } from '@/ui';

const wrap = (ui: ReactNode) => render(<KitProvider>{ui}</KitProvider>);

interface Person {
  id: number;
  name: string;
  city: string;
}
const people: Person[] = Array.from({ length: 23 }, (_, i) => ({ id: i + 1, name: `Person ${i + 1}`, city: i % 2 ? 'Oslo' : 'Lima' }));
const columns: DataColumn<Person>[] = [
  { key: 'name', header: 'Name' },
  { key: 'city', header: 'City', render: (p) => <strong>{p.city}</strong> },
];
const bodyRows = () => within(screen.getByRole('table', { name: 'People' })).getAllByRole('row').slice(1);

describe('DataTable', () => {
  it('pages its own rows and searches across columns', () => {
    wrap(<DataTable label="People" columns={columns} rows={people} rowKey={(p) => p.id} searchable pageSize={10} />);
    expect(bodyRows()).toHaveLength(10);
    expect(screen.getByText('1–10 of 23')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '3' }));
    expect(bodyRows().map((r) => r.textContent)).toEqual(['Person 21Lima', 'Person 22Oslo', 'Person 23Lima']);

    // A search goes back to the first page and looks at every column.
    fireEvent.change(screen.getByRole('textbox', { name: 'Search' }), { target: { value: 'oslo' } });
    expect(bodyRows()).toHaveLength(10);
    expect(screen.getByText('1–10 of 11')).toBeTruthy();
    fireEvent.change(screen.getByRole('textbox', { name: 'Search' }), { target: { value: 'person 7' } });
    expect(bodyRows().map((r) => r.textContent)).toEqual(['Person 7Lima']);
    expect(screen.queryByText(/of 1$/)).toBeNull();

    fireEvent.change(screen.getByRole('textbox', { name: 'Search' }), { target: { value: 'nobody' } });
    expect(bodyRows()).toHaveLength(0);
    expect(screen.getByText('No matches')).toBeTruthy();
  });

  it('stays on a real page when the rows shrink under it', () => {
    const view = wrap(<DataTable label="People" columns={columns} rows={people} rowKey={(p) => p.id} pageSize={10} />);
    fireEvent.click(screen.getByRole('button', { name: '3' }));
    view.rerender(<KitProvider><DataTable label="People" columns={columns} rows={people.slice(0, 12)} rowKey={(p) => p.id} pageSize={10} /></KitProvider>);
    expect(bodyRows().map((r) => r.textContent)).toEqual(['Person 11Lima', 'Person 12Oslo']);
  });

  it('hands paging to the server when a total is given', () => {
    const onPageChange = vi.fn();
    wrap(
      <DataTable label="People" columns={columns} rows={people.slice(10, 20)} rowKey={(p) => p.id} total={35} page={2} onPageChange={onPageChange} />,
    );
    expect(bodyRows()).toHaveLength(10);
    expect(screen.getByText('11–20 of 35')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '4' }));
    expect(onPageChange).toHaveBeenCalledWith(4);
  });

  it.each([
    ['loading', { loading: true, rows: undefined }, (): void => {
      expect(screen.getByRole('table', { name: 'People' }).getAttribute('aria-busy')).toBe('true');
      expect(bodyRows().every((r) => r.hasAttribute('data-loading'))).toBe(true);
    }],
    ['empty', { rows: [], emptyTitle: 'No people yet', emptyMessage: 'Add the first one.' }, (): void => {
      expect(screen.getByText('No people yet')).toBeTruthy();
      expect(screen.getByText('Add the first one.')).toBeTruthy();
    }],
    ['failed', { rows: people, error: 'Server said no' }, (): void => {
      expect(bodyRows()).toHaveLength(0);
      expect(within(screen.getByRole('alert')).getByText('Server said no')).toBeTruthy();
    }],
  ] as const)('shows the %s state instead of rows', (_name, extra, check) => {
    wrap(<DataTable label="People" columns={columns} rowKey={(p) => p.id} {...(extra as { rows: Person[] | undefined })} />);
    check();
  });

  it('retries from the error state', () => {
    const onRetry = vi.fn();
    wrap(<DataTable label="People" columns={columns} rows={undefined} rowKey={(p) => p.id} error="Offline" onRetry={onRetry} />);
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(onRetry).toHaveBeenCalledTimes(1);
  });
});

function SignUp({ onValid }: { onValid: (v: { email: string; agree: boolean }) => void }) {
  const { control, handleSubmit } = useForm({ defaultValues: { email: '', agree: false } });
  return (
    <form onSubmit={handleSubmit(onValid)}>
      <FormTextField control={control} name="email" label="Email" rules={{ required: 'Email is required' }} />
      <FormCheckboxField control={control} name="agree" label="I agree" />
      <button type="submit">Send</button>
    </form>
  );
}

describe('form fields on React Hook Form', () => {
  it('labels the control, shows the rule message and focuses the field', async () => {
    const onValid = vi.fn();
    wrap(<SignUp onValid={onValid} />);
    const email = screen.getByLabelText('Email');
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    expect(await screen.findByText('Email is required')).toBeTruthy();
    expect(email.getAttribute('aria-invalid')).toBe('true');
    expect(document.activeElement).toBe(email);
    expect(onValid).not.toHaveBeenCalled();

    fireEvent.change(email, { target: { value: 'a@b.test' } });
    fireEvent.click(screen.getByLabelText('I agree'));
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    await waitFor(() => expect(onValid).toHaveBeenCalled());
    expect(onValid.mock.calls[0][0]).toEqual({ email: 'a@b.test', agree: true });
    expect(screen.queryByText('Email is required')).toBeNull();
  });
});

describe('ConfirmDialog', () => {
  it('is an alert dialog named by its title, focuses cancel, lists its lines and answers Escape with cancel', async () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    wrap(
      <ConfirmDialog opened title="Sign out?" message={['Line one', 'Line two']} confirmLabel="Sign out" cancelLabel="Stay" onConfirm={onConfirm} onCancel={onCancel} />,
    );
    const dialog = await screen.findByRole('alertdialog', { name: 'Sign out?' });
    // its window inside is a dialog of the same name
    expect(within(dialog).getByRole('dialog', { name: 'Sign out?' })).toBeTruthy();
    expect(within(dialog).getByText('Line one')).toBeTruthy();
    expect(within(dialog).getByText('Line two')).toBeTruthy();
    await waitFor(() => expect(document.activeElement).toBe(within(dialog).getByRole('button', { name: 'Stay' })));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(onCancel).toHaveBeenCalledTimes(1);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Sign out' }));
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });
});

describe('indicators and tabs', () => {
  it.each([
    [42.4, '42%', '42.4'],
    [150, '100%', '100'],
    [-3, '0%', '0'],
    [Number.NaN, '0%', '0'],
  ])('progress %s reads %s', (value, text, now) => {
    wrap(<ProgressBar value={value} label="Downloading" />);
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.getByRole('progressbar', { name: 'Downloading' }).getAttribute('aria-valuenow')).toBe(now);
  });

  it('switches tab panels', () => {
    wrap(<TabSet tabs={[{ value: 'a', label: 'Alpha', content: 'first panel' }, { value: 'b', label: 'Beta', content: 'second panel' }]} />);
    expect(screen.getByText('first panel')).toBeTruthy();
    fireEvent.click(screen.getByRole('tab', { name: 'Beta' }));
    expect(screen.getByText('second panel')).toBeTruthy();
    expect(screen.queryByText('first panel')).toBeNull();
  });

  it('ties each tab to its panel by a valid id, whatever text its value holds; a controlled set hands back the value', () => {
    const onChange = vi.fn();
    const tabs = ['Resume Builder', 'index.html'].map((value) => ({ value, label: value, content: `${value} panel` }));
    wrap(<TabSet tabs={tabs} value="Resume Builder" onChange={onChange} />);
    const tab = screen.getByRole('tab', { name: 'Resume Builder', selected: true });
    const controls = tab.getAttribute('aria-controls') ?? '';
    expect(controls).not.toMatch(/\s/);
    expect(document.getElementById(controls)?.textContent).toBe('Resume Builder panel');
    fireEvent.click(screen.getByRole('tab', { name: 'index.html' }));
    expect(onChange).toHaveBeenCalledWith('index.html');
  });

  it('End opens the last tab and Home the first', () => {
    const tabs = ['Alpha', 'Beta', 'Gamma'].map((label) => ({ value: label, label, content: `${label} panel` }));
    wrap(<TabSet tabs={tabs} />);
    fireEvent.keyDown(screen.getByRole('tab', { name: 'Alpha' }), { key: 'End' });
    expect(screen.getByText('Gamma panel')).toBeTruthy();
    fireEvent.keyDown(screen.getByRole('tab', { name: 'Gamma' }), { key: 'Home' });
    expect(screen.getByText('Alpha panel')).toBeTruthy();
  });
});

describe('KitProvider', () => {
  it('follows the display settings for colour scheme and direction', async () => {
    const view = render(<KitProvider dark dir="rtl">x</KitProvider>);
    await waitFor(() => expect(document.documentElement.getAttribute('dir')).toBe('rtl'));
    expect(document.documentElement.getAttribute('data-mantine-color-scheme')).toBe('dark');
    act(() => view.rerender(<KitProvider dir="ltr">x</KitProvider>));
    await waitFor(() => expect(document.documentElement.getAttribute('dir')).toBe('ltr'));
    expect(document.documentElement.getAttribute('data-mantine-color-scheme')).toBe('light');
  });
});
