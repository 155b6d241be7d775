// Downloads the open lesson's resources and those of its sections into one zip.
import { useState } from 'react';
import { Button } from '@mantine/core';
import { IconDownload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { exportFile } from '@/lib/native/fileExport';
import { fetchResourceLinks } from '@/features/courses/lessonQueries';
import type { TreeNode } from '@/features/courses/records';
import {
  BundleError, buildBundle, bundleItems, bundleLabel, bundleName, bundleSummary, fetchResource, resourceErrorText,
} from '@/features/courses/resources';

function linksFailure(e: unknown) {
  const r = (e as { response?: { status?: number; data?: { message?: unknown } } } | null)?.response;
  return r ? { status: r.status, message: r.data?.message } : null;
}

export function ResourcesButton({ courseId, tree, nodeId }: { courseId: string; tree: TreeNode[]; nodeId: string }) {
  const { showToast } = useToast();
  const [stage, setStage] = useState<string | null>(null);
  const items = bundleItems(tree, nodeId);
  if (!items.length) return null;

  const run = async () => {
    setStage('Preparing…');
    try {
      let links: Record<string, string>;
      try {
        links = await fetchResourceLinks(courseId);
      } catch (e) {
        throw new BundleError(resourceErrorText(linksFailure(e)));
      }
      const { zip, saved } = await buildBundle(items, links, (p) => setStage(p === 'zipping' ? 'Preparing zip…' : `Downloading ${p.downloading}/${p.of}…`), {
        download: fetchResource,
      });
      await exportFile(zip, bundleName, (type, message, options) => showToast(type, message, options), (savedName) => bundleSummary(saved, items.length, savedName));
    } catch (e) {
      if (e instanceof BundleError) showToast('error', e.message);
    } finally {
      setStage(null);
    }
  };

  return (
    <Button variant="light" fullWidth leftSection={<IconDownload size={iconSize.inline} />} onClick={() => void run()} loading={false} disabled={stage !== null} className="resources-button">
      {stage ?? bundleLabel(items.length)}
    </Button>
  );
}
