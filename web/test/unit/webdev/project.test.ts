import { beforeEach, describe, expect, it, vi } from 'vitest';
import { projectFrom, serverCode, textsOf } from '@/features/webdev/files';
import { LabProject } from '@/features/webdev/project';
import { keys } from '@/features/webdev/storage';

const a = projectFrom({ 'index.html': '<p>A</p>', 'style.css': 'p{}' });
const other = projectFrom({ 'index.html': '<p>package</p>' });
const stored = () => ({
  html: JSON.parse(localStorage.getItem(keys.code)!)['index.html'].value as string,
  id: localStorage.getItem(keys.id),
  name: localStorage.getItem(keys.name),
});

beforeEach(() => localStorage.clear());

describe('the open project of the web lab', () => {
  it('keeps the files map and the id in their keys and formats', () => {
    const p = new LabProject({ files: a, serverId: 'wd7', name: 'A' }, () => localStorage);
    p.edit(projectFrom({ ...textsOf(a), 'script.js': 'go()' }));
    expect(JSON.parse(localStorage.getItem(keys.code)!)).toEqual({
      'index.html': { name: 'index.html', language: 'xml', value: '<p>A</p>' },
      'style.css': { name: 'style.css', language: 'css', value: 'p{}' },
      'style.scss': { name: 'style.scss', language: 'scss', value: '' },
      'script.js': { name: 'script.js', language: 'javascript', value: 'go()' },
    });
    expect(localStorage.getItem(keys.id)).toBe('wd7');
  });

  it.each<[string, { serverId: string | null; name: string; storedName: string | null; byAddress?: boolean }, { id: string | null; name: string | null; keptId?: null }]>([
    ['a package or an example: no server id, its name', { serverId: null, name: 'site', storedName: 'site' }, { id: null, name: 'site' }],
    ['a reset: no server id, the stored name removed', { serverId: null, name: 'Project Name', storedName: null }, { id: null, name: null }],
    ['a server project: its id and title', { serverId: 'wd9', name: 'B', storedName: 'B' }, { id: 'wd9', name: 'B' }],
    // someone's shared project: the next start must not take its id for one of the user's own
    ['a project opened by its address: its title, its id not stored', { serverId: 'wd9', name: 'B', storedName: 'B', byAddress: true }, { id: 'wd9', name: 'B', keptId: null }],
  ])('another project replaces the open one whole: %s', (_n, next, { keptId, ...want }) => {
    localStorage.setItem(keys.name, 'A');
    const p = new LabProject({ files: a, serverId: 'wd7', name: 'A' }, () => localStorage);
    const before = p.generation;
    p.replace({ files: other, ...next });
    expect(stored()).toEqual({ html: '<p>package</p>', ...want, id: keptId === undefined ? want.id : keptId });
    expect(p.state).toEqual({ files: other, serverId: want.id, name: next.name, byAddress: next.byAddress ?? false });
    expect(p.generation).not.toBe(before);
    // the edits that follow belong to the new project
    p.edit(projectFrom({ 'index.html': '<p>typed</p>' }));
    expect(stored()).toEqual({ html: '<p>typed</p>', ...want, id: keptId === undefined ? want.id : keptId });
  });

  it('a first save makes the files as they are now that project', () => {
    const p = new LabProject({ files: a, serverId: null, name: null }, () => localStorage);
    p.edit(other);
    p.saved('wd3', 'Home');
    expect(stored()).toEqual({ html: '<p>package</p>', id: 'wd3', name: 'Home' });
    expect(p.state).toMatchObject({ serverId: 'wd3', name: 'Home', byAddress: false });
  });

  it('a store too full for the new files keeps the old files without any id, never under another id', () => {
    let full = false;
    const store = {
      getItem: (k: string) => localStorage.getItem(k),
      removeItem: (k: string) => localStorage.removeItem(k),
      setItem(k: string, v: string) {
        if (full && k === keys.code) throw new DOMException('full', 'QuotaExceededError');
        localStorage.setItem(k, v);
      },
    };
    const p = new LabProject({ files: a, serverId: 'wd7', name: 'A' }, () => store);
    p.edit(a);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    full = true;
    p.replace({ files: other, serverId: 'wd9', name: 'B', storedName: null });
    expect(warn).toHaveBeenCalled();
    warn.mockRestore();
    expect(JSON.parse(localStorage.getItem(keys.code)!)['index.html'].value).toBe('<p>A</p>');
    expect(localStorage.getItem(keys.id)).toBeNull();
    // the work stays in memory
    expect(p.state).toMatchObject({ files: other, serverId: 'wd9' });
  });

  it('keeps the saved files of the open server project as the base of its next save', () => {
    const p = new LabProject({ files: a, serverId: null, name: null }, () => localStorage);
    expect(p.base).toBeNull();
    p.replace({ files: a, serverId: 'wd7', name: 'A', storedName: 'A' });
    p.edit(projectFrom({ ...textsOf(a), 'index.html': '<p>A2</p>' }));
    expect(p.base).toEqual({ value: a, version: serverCode(a) });
    // kept across a new start of the lab, for that project only
    const again = new LabProject({ files: p.files, serverId: 'wd7', name: 'A' }, () => localStorage);
    expect(again.base?.value).toEqual(a);
    const another = new LabProject({ files: p.files, serverId: 'wd8', name: 'B' }, () => localStorage);
    // not known: every file both hold differently is the user's to choose
    expect(another.base?.version).toBeNull();
    expect(another.base?.value['index.html'].value).toBeNull();
    p.saved('wd7', 'A', p.files);
    expect(p.base?.value['index.html'].value).toBe('<p>A2</p>');
  });

  it('deleting the open project keeps its files without an id or a name; opening another drops a first save on its way', () => {
    const p = new LabProject({ files: a, serverId: 'wd7', name: 'A' }, () => localStorage);
    p.forget();
    expect(stored()).toEqual({ html: '<p>A</p>', id: null, name: null });
    expect([p.serverId, p.state.name, p.base]).toEqual([null, null, null]);
    p.markCreating({ title: 'A', code: serverCode(a) });
    expect(p.creating).toEqual({ title: 'A', code: serverCode(a) });
    p.replace({ files: other, serverId: null, name: 'site', storedName: 'site' });
    expect(p.creating).toBeNull();
  });
});
