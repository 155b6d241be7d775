import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installTestBridge, type TestBridge } from '../support/bridge';
import { ExportRefused, exportFile, reportFileName, reportSlug, safeFileName } from '@/lib/native/fileExport';
import { makePdf } from '@/lib/pdf/fonts';
import { servedFonts } from '../pdf/readBack';

describe('report file names', () => {
  it.each([
    ['Campus Drive 2026', 'campus-drive-2026'],
    ['  Spaces   inside  ', 'spaces-inside'],
    ['A/B: C & D!', 'ab-c-d'],
    ['keep_under-score', 'keep_under-score'],
    ['Élève Ünïcode', 'élève-ünïcode'],
    ['?!*', 'report'],
    ['', 'report'],
  ])('%j -> %j', (title, slug) => {
    expect(reportSlug(title)).toBe(slug);
  });

  it('joins prefix, slug, date and extension', () => {
    expect(reportFileName('Q3 Review', 'pdf', new Date(2026, 0, 5))).toBe('placement-report-q3-review-2026-01-05.pdf');
  });
});

describe('file names with "/"', () => {
  it.each([
    ['HTML/CSS basics.ovx', 'HTML-CSS basics.ovx'],
    ['sales/2026_2026-03-01.db', 'sales-2026_2026-03-01.db'],
    ['a\\b\\c.pdf', 'a-b-c.pdf'],
    ['/leading and trailing/.png', '-leading and trailing-.png'],
    ['plain name.pdf', 'plain name.pdf'],
  ])('%j keeps its text as %j', (wanted, safe) => {
    expect(safeFileName(wanted)).toBe(safe);
  });
});

describe('export inside the shell', () => {
  let bridge: TestBridge;
  let notify: ReturnType<typeof vi.fn>;
  beforeEach(async () => {
    notify = vi.fn();
    bridge = await installTestBridge(
      {
        save_to_downloads: ({ fileName }: any) => `/home/u/Downloads/${fileName.replace('.pdf', ' (2).pdf')}`,
        show_in_folder: () => null,
      },
      { sql: false },
    );
  });

  it('sends the bytes as bare base64 and offers to show the folder', async () => {
    const bytes = new Uint8Array([0, 1, 2, 250, 255]);
    const saved = await exportFile(new Blob([bytes], { type: 'application/pdf' }), 'r.pdf', notify);
    expect(saved).toBe('/home/u/Downloads/r (2).pdf');
    const { args } = bridge.callsOf('save_to_downloads')[0];
    expect(args).toEqual({ fileName: 'r.pdf', base64Data: Buffer.from(bytes).toString('base64') });
    expect(notify).toHaveBeenCalledTimes(1);
    const [type, message, options] = notify.mock.calls[0];
    expect([type, message, options.action.label]).toEqual(['success', 'Saved r (2).pdf to Downloads.', 'Show in folder']);
    options.action.onClick();
    await vi.waitFor(() => expect(bridge.callsOf('show_in_folder')).toHaveLength(1));
    expect(bridge.callsOf('show_in_folder')[0].args).toEqual({ path: '/home/u/Downloads/r (2).pdf' });
  });

  it('a folder that cannot be shown is reported', async () => {
    bridge.commands.show_in_folder = () => {
      throw 'no opener';
    };
    await exportFile(new Blob(['x']), 'r.pdf', notify);
    notify.mock.calls[0][2].action.onClick();
    await vi.waitFor(() => expect(notify).toHaveBeenCalledWith('error', "Couldn't open the Downloads folder."));
  });

  it('a refused save is shown once and rejects as refused', async () => {
    bridge.commands.save_to_downloads = () => {
      throw "That kind of file can't be saved.";
    };
    const refusal = exportFile(new Blob(['x']), 'r.exe', notify, 'Whiteboard exported successfully');
    await expect(refusal).rejects.toBeInstanceOf(ExportRefused);
    await expect(refusal).rejects.toThrow("That kind of file can't be saved.");
    expect(notify.mock.calls).toEqual([['error', "That kind of file can't be saved."]]);
  });

  it.each([
    ['the page\'s text', 'Whiteboard exported successfully', ['success', 'Whiteboard exported successfully']],
    ['a warning of the page', { type: 'warning', text: 'Saved 2 of 3 resources' }, ['warning', 'Saved 2 of 3 resources']],
  ] as const)('one toast with %s and "Show in folder"', async (_name, done, [type, text]) => {
    await exportFile(new Blob(['x']), 'w.png', notify, done);
    expect(notify).toHaveBeenCalledTimes(1);
    const [t, m, options] = notify.mock.calls[0];
    expect([t, m, options.action.label]).toEqual([type, text, 'Show in folder']);
  });

  it('the page\'s word is given the name the file was saved as', async () => {
    await exportFile(new Blob(['x']), 'resources.pdf', notify, (saved) => ({ type: 'success', text: `Saved 2 resources as ${saved}` }));
    expect(notify.mock.calls.map(([t, m]) => [t, m])).toEqual([['success', 'Saved 2 resources as resources (2).pdf']]);
  });

  it('a PDF that left characters out warns in its one toast', async () => {
    bridge.commands.find_system_fonts = () => ({ fonts: [], missing: '\u0378' });
    const blob = await makePdf({ unit: 'pt', format: 'a4' }, (doc) => void doc.text('Ravi \u0378', 40, 60), servedFonts);
    await exportFile(blob, 'r.pdf', notify, 'PDF exported successfully');
    expect(notify.mock.calls.map(([t, m]) => [t, m])).toEqual([['warning', 'PDF exported successfully No font on this computer writes \u0378, so the PDF leaves it out.']]);
    expect(bridge.callsOf('find_system_fonts').map((c) => c.args)).toEqual([{ characters: '\u0378' }]);
  });

  it('a name with "/" reaches the shell whole', async () => {
    await exportFile(new Blob(['x']), 'HTML/CSS basics.ovx', notify);
    expect(bridge.callsOf('save_to_downloads')[0].args.fileName).toBe('HTML-CSS basics.ovx');
  });
});
