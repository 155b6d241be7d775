// The code editor for pages whose first screen comes before it: CodeMirror and the language
// packs are fetched once the page is up, with a loading state in the editor's place meanwhile.
import dynamic from 'next/dynamic';
import { LoadingState } from '@/ui/states';
import type { CodeEditorProps } from './editorProps';

export { leaveHint, type CodeEditorHandle, type CodeEditorProps } from './editorProps';

function EditorLoading() {
  return (
    <div style={{ height: '100%', display: 'flex', flexDirection: 'column', justifyContent: 'center', minHeight: 0 }}>
      <LoadingState label="Loading the editor" />
    </div>
  );
}

export const CodeEditor = dynamic<CodeEditorProps>(() => import('./CodeMirrorEditor').then((m) => m.CodeMirrorEditor), { ssr: false, loading: EditorLoading });
