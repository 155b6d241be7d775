// Loading course trees: from the network while online (stored for later), else from the store.
import type { AxiosInstance } from 'axios';
import { httpClient } from '@/lib/api/clients';
import { connectivity, type ConnectivityMonitor } from '@/lib/cache/connectivity';
import { courseTreeCache as defaultTrees, type CourseTreeCache, type CourseTreeRecord } from './courseTreeCache';

export interface LoadedTree {
  revision: string;
  title: string;
  thumbnail: string;
  tree: unknown[];
  [k: string]: unknown;
}

/** A stored tree shaped like a full course answer, so pages treat both alike. */
export function completeStoredTree(r: CourseTreeRecord): LoadedTree {
  return {
    revision: r.revision,
    title: r.title,
    thumbnail: r.thumbnail,
    tree: r.tree,
    level: '',
    language: '',
    price: 0,
    discounted_price: 0,
    is_free: false,
    is_top: false,
    outcomes: '[]',
    requirements: '[]',
    published_at: '',
    course_id: r.courseId,
  };
}

export interface TreeLoaderDeps {
  client?: AxiosInstance;
  monitor?: ConnectivityMonitor;
  trees?: CourseTreeCache;
  /** A tree fetched but not written to the store is an error rather than a result. */
  mustStore?: boolean;
}

const present = (v: unknown) => v !== undefined && v !== null && v !== '';

/** A course tree fetched for keeping that did not reach the store. */
export class TreeNotStored extends Error {
  constructor(courseId: unknown) {
    super(`the tree of course ${String(courseId)} was not stored`);
  }
}

export async function loadCourseTree(
  courseId: string | number | null | undefined,
  treeUrl: string | null | undefined,
  revision: unknown,
  title: unknown,
  deps: TreeLoaderDeps = {},
): Promise<LoadedTree | null> {
  const client = deps.client ?? httpClient;
  const monitor = deps.monitor ?? connectivity;
  const trees = deps.trees ?? defaultTrees;
  if (!present(courseId)) return null;
  const stored = async () => {
    const r = await trees.get(courseId);
    return r ? completeStoredTree(r) : null;
  };
  if (!monitor.isOnline() || !treeUrl) return stored();
  let a: any;
  try {
    const res = await client.get(treeUrl, { headers: { 'x-skip-auth': 'true' } });
    a = res.data ?? {};
  } catch {
    return stored();
  }
  const tree = Array.isArray(a.tree) ? a.tree : [];
  const record = {
    revision: present(a.revision) ? String(a.revision) : String(revision ?? ''),
    title: present(a.title) ? String(a.title) : String(title ?? ''),
    thumbnail: present(a.thumbnail) ? String(a.thumbnail) : '',
  };
  const kept = await trees.set(courseId, record.revision, record.title, record.thumbnail, tree);
  if (!kept && deps.mustStore) throw new TreeNotStored(courseId);
  return { ...a, ...record, tree };
}

/** Lab ids a tree's attachments refer to: top-level nodes by position, then depth-first. */
export function labIdsOfTree(tree: unknown): number[] {
  const out: number[] = [];
  const seen = new Set<string>();
  const visit = (node: any) => {
    if (!node || typeof node !== 'object') return;
    for (const a of Array.isArray(node.attachments) ? node.attachments : []) {
      const id = a?.lab_id;
      if (id === undefined || id === null || id === '' || id === 0) continue;
      const key = String(id);
      if (!seen.has(key)) {
        seen.add(key);
        out.push(Number(id));
      }
    }
    for (const c of Array.isArray(node.children) ? node.children : []) visit(c);
  };
  const top = Array.isArray(tree) ? [...tree].sort((a: any, b: any) => Number(a?.position ?? 0) - Number(b?.position ?? 0)) : [];
  for (const n of top) visit(n);
  return out;
}
