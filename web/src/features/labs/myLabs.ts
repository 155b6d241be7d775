// My Labs' rules: the labs a course tree attaches, unit by unit; which of them this computer
// can describe; the canvas scale; the remembered view.
import { byPosition, type TreeNode } from '@/features/courses/records';
import { builtInLab, labFromCopy, type LabRecord, type LabStoreState } from '@/features/labs';

export interface LabHit {
  /** The attaching node's id as the tree gives it. */
  nodeId: string | number;
  nodeTitle: string;
  labId: number;
  exampleId: string | null;
}

export interface LabUnit {
  /** The top-level node's id. */
  id: string;
  title: string;
  hits: LabHit[];
}

const present = (v: unknown) => v !== undefined && v !== null && v !== '';

function hitsOf(node: TreeNode): LabHit[] {
  const own: LabHit[] = [];
  for (const a of Array.isArray(node.attachments) ? node.attachments : []) {
    const at = a as { lab_id?: unknown; lab_example_id?: unknown } | null;
    const id = Number(at?.lab_id);
    if (!present(at?.lab_id) || !Number.isFinite(id) || id === 0) continue;
    own.push({
      nodeId: node.id,
      nodeTitle: String(node.title ?? ''),
      labId: id,
      exampleId: present(at?.lab_example_id) ? String(at?.lab_example_id) : null,
    });
  }
  return [...own, ...byPosition(node.children).flatMap(hitsOf)];
}

/** One unit per top-level node that attaches labs, in position order; its labs depth-first. */
export function labUnitsOf(tree: unknown): LabUnit[] {
  return byPosition((Array.isArray(tree) ? tree : []).filter((n) => n && typeof n === 'object') as TreeNode[])
    .map((n) => ({ id: String(n.id), title: n.kind === 'SECTION' ? String(n.title ?? '') : 'General', hits: hitsOf(n) }))
    .filter((u) => u.hits.length > 0);
}

/** What this computer knows of a lab: the catalogue, a server row (or its snapshot), a downloaded copy. */
export function labRecordFor(labId: number, rows: ReadonlyMap<number, LabRecord>, state: LabStoreState): LabRecord | null {
  const copy = state.labs[labId];
  return builtInLab(labId) ?? rows.get(labId) ?? (copy ? labFromCopy(copy) : null);
}

export function needsInternetText(count: number): string {
  return count === 1 ? '1 lab here needs an internet connection.' : `${count} labs here need an internet connection.`;
}

export const canvasWidth = 1180;
export const minCanvasScale = 0.55;

/** The canvas is laid out 1,180 px wide and shrunk to a narrower panel, but never below 55 %. */
export function canvasScale(panelWidth: number): number {
  if (!(panelWidth > 0)) return 1;
  const ratio = panelWidth / canvasWidth;
  return ratio >= 1 || ratio < minCanvasScale ? 1 : ratio;
}

export type LabsView = 'list' | 'split';
export const viewStorageKey = 'my-labs-view-v2';

export function readView(): LabsView {
  try {
    return localStorage.getItem(viewStorageKey) === 'split' ? 'split' : 'list';
  } catch {
    return 'list';
  }
}

export function storeView(view: LabsView): void {
  try {
    localStorage.setItem(viewStorageKey, view);
  } catch {
    // the view is only remembered for convenience
  }
}
