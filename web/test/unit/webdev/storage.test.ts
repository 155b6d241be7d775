import { beforeEach, describe, expect, it } from 'vitest';
import { demoProject } from '@/features/webdev/demo';
import { projectFrom } from '@/features/webdev/files';
import { defaultSettings, keys, labStorage, readSettings, start, writeSettings } from '@/features/webdev/storage';

const mine = projectFrom({ 'index.html': '<p>mine</p>', 'script.js': 'go()' });
const demoHtml = demoProject()['index.html'].value;

beforeEach(() => localStorage.clear());

describe('start of the web lab', () => {
  it.each<[string, Record<string, string>, { html: string; name: string | null; id: string | null; keptId: string | null; keptName: string | null; restored?: boolean }]>([
    ['nothing stored: the demo, no name', {}, { html: demoHtml, name: null, id: null, keptId: null, keptName: null }],
    ['autosave off, a server project as last saved: the demo, the stored id and name removed',
      { [keys.autosave]: 'false', [keys.code]: JSON.stringify(mine), [keys.id]: '7', [keys.name]: 'Mine', [keys.saved]: JSON.stringify({ id: '7', files: mine }) },
      { html: demoHtml, name: null, id: null, keptId: null, keptName: null }],
    ['autosave off, a server project with unsaved edits: it comes back with its id and name',
      { [keys.autosave]: 'false', [keys.code]: JSON.stringify(mine), [keys.id]: '7', [keys.name]: 'Mine', [keys.saved]: JSON.stringify({ id: '7', files: demoProject() }) },
      { html: '<p>mine</p>', name: 'Mine', id: '7', keptId: '7', keptName: 'Mine', restored: true }],
    ["autosave off, the saved files another project's: unsaved, it comes back",
      { [keys.autosave]: 'false', [keys.code]: JSON.stringify(mine), [keys.id]: '7', [keys.name]: 'Mine', [keys.saved]: JSON.stringify({ id: '8', files: mine }) },
      { html: '<p>mine</p>', name: 'Mine', id: '7', keptId: '7', keptName: 'Mine', restored: true }],
    ['autosave off, typed files without an id: they come back with their name', { [keys.autosave]: 'false', [keys.code]: JSON.stringify(mine), [keys.name]: 'Mine' },
      { html: '<p>mine</p>', name: 'Mine', id: null, keptId: null, keptName: 'Mine', restored: true }],
    ['autosave off, the demo untouched: the demo, the name removed', { [keys.autosave]: 'false', [keys.code]: JSON.stringify(demoProject()), [keys.name]: 'Demo' },
      { html: demoHtml, name: null, id: null, keptId: null, keptName: null }],
    ['autosave off, the empty project: the demo', { [keys.autosave]: 'false', [keys.code]: JSON.stringify(projectFrom({})), [keys.name]: 'Project Name' },
      { html: demoHtml, name: null, id: null, keptId: null, keptName: null }],
    ['autosave on: the stored files, name and id come back', { [keys.autosave]: 'true', [keys.code]: JSON.stringify(mine), [keys.id]: '7', [keys.name]: 'Mine' },
      { html: '<p>mine</p>', name: 'Mine', id: '7', keptId: '7', keptName: 'Mine' }],
    ['autosave on, no files stored: the demo is stored and the name removed', { [keys.autosave]: 'true', [keys.name]: 'Mine' },
      { html: demoHtml, name: null, id: null, keptId: null, keptName: null }],
    ['autosave on, unreadable files: as if none were stored', { [keys.autosave]: 'true', [keys.code]: '{not json', [keys.name]: 'Mine' },
      { html: demoHtml, name: null, id: null, keptId: null, keptName: null }],
  ])('%s', (_name, stored, want) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    const s = start(localStorage, demoProject);
    expect(s.files['index.html'].value).toBe(want.html);
    expect(s.name).toBe(want.name);
    expect(s.id).toBe(want.id);
    expect(Boolean(s.restored)).toBe(Boolean(want.restored));
    expect(localStorage.getItem(keys.id)).toBe(want.keptId);
    expect(localStorage.getItem(keys.name)).toBe(want.keptName);
    // whatever is shown is what is stored
    expect(JSON.parse(localStorage.getItem(keys.code)!)['index.html'].value).toBe(want.html);
  });

  it('fills in missing settings with their defaults and keeps stored ones', () => {
    localStorage.setItem(keys.fontSize, '22');
    localStorage.setItem(keys.textWrap, 'true');
    const s = start(localStorage, demoProject);
    expect(s.settings).toEqual({ ...defaultSettings, fontSize: 22, textWrap: true });
    expect([keys.autosave, keys.theme, keys.autoComplete].map((k) => localStorage.getItem(k))).toEqual(['false', 'dracula', 'true']);
  });
});

describe('the project of each user', () => {
  it("one user's project is neither shown to another nor taken over; an unkeyed one goes to its first reader", () => {
    localStorage.setItem(keys.code, JSON.stringify(mine));
    localStorage.setItem(keys.id, '7');
    localStorage.setItem(keys.name, 'Mine');
    const a = start(labStorage(localStorage, 301), demoProject);
    expect([a.id, a.name, a.files['index.html'].value]).toEqual(['7', 'Mine', '<p>mine</p>']);
    expect([keys.code, keys.id, keys.name].map((k) => localStorage.getItem(k))).toEqual([null, null, null]);
    expect(localStorage.getItem(`${keys.id}:301`)).toBe('7');
    const b = start(labStorage(localStorage, 302), demoProject);
    expect([b.id, b.name, b.files['index.html'].value]).toEqual([null, null, demoHtml]);
    // the other user's start left the first one's project as it was
    expect(start(labStorage(localStorage, 301), demoProject).id).toBe('7');
  });
});

describe('settings', () => {
  it.each<[string, string, number]>([
    ['below the range', '3', 15],
    ['above the range', '90', 37],
    ['not a number', 'big', 16],
  ])('a stored font size %s is read as %i', (_n, stored, size) => {
    localStorage.setItem(keys.fontSize, stored);
    expect(readSettings(localStorage).fontSize).toBe(size);
  });

  it('"Default Settings" are autosave off, dracula, 16, no wrap, auto closing on', () => {
    writeSettings(localStorage, { autosave: true, theme: 'default', fontSize: 30, textWrap: true, autoComplete: false });
    writeSettings(localStorage, defaultSettings);
    expect(readSettings(localStorage)).toEqual({ autosave: false, theme: 'dracula', fontSize: 16, textWrap: false, autoComplete: true });
  });
});
