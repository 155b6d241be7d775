// Project packages (".ovx"): a ZIP of the four files. Only entries named exactly like one of the
// four files are read; no entry name is ever used as a path.
import JSZip from 'jszip';
import { type FileName, type ProjectFiles, fileNames, isFileName, textsOf } from './files';

export interface PackageContents {
  texts: Partial<Record<FileName, string>>;
  /** The matched entries, in the archive's order. */
  entries: FileName[];
}

export const isPackageName = (fileName: string) => /\.ovx$/i.test(fileName);

/** The part of an entry's name before its first ".". */
export const baseName = (entryName: string) => entryName.split('.')[0];

/** Reads a package; rejects when the data is no readable ZIP. */
export async function readPackage(data: Blob | ArrayBuffer | Uint8Array): Promise<PackageContents> {
  const zip = await JSZip.loadAsync(data);
  const texts: Partial<Record<FileName, string>> = {};
  const entries: FileName[] = [];
  for (const entry of Object.values(zip.files)) {
    // JSZip folds "../index.html" into "index.html"; only the name as written in the archive counts.
    const written = (entry as { unsafeOriginalName?: string }).unsafeOriginalName ?? entry.name;
    if (entry.dir || !isFileName(written) || entries.includes(written)) continue;
    texts[written] = await entry.async('string');
    entries.push(written);
  }
  return { texts, entries };
}

/** The package of `files`: the four entries, DEFLATE at level 9. */
export function writePackage(files: ProjectFiles): Promise<Blob> {
  const zip = new JSZip();
  const texts = textsOf(files);
  for (const name of fileNames) zip.file(name, texts[name]);
  return zip.generateAsync({ type: 'blob', compression: 'DEFLATE', compressionOptions: { level: 9 } });
}

export const packageFileName = (projectName: string) => `${projectName}.ovx`;
