// The language rail and the editor: the left and middle of the IDE's row.
import { CodeMirrorEditor } from '@/components/editor/CodeMirrorEditor';
import { ideLanguages, type IdeLanguage } from './languages';

export interface EditorPaneProps {
  languageId: number;
  code: string;
  fontSize: number;
  onLanguage(l: IdeLanguage): void;
  onEdit(next: string): void;
}

export function EditorPane({ languageId, code, fontSize, onLanguage, onEdit }: EditorPaneProps) {
  return (
    <>
      <nav aria-label="Languages" style={{ display: 'flex', flexDirection: 'column', gap: 4, padding: 6, borderRight: '1px solid #e5e7eb' }}>
        {ideLanguages.map((l) => (
          <button
            key={l.id}
            type="button"
            title={l.name}
            aria-label={l.name}
            aria-pressed={l.id === languageId}
            onClick={() => onLanguage(l)}
            style={{ background: l.id === languageId ? '#dbeafe' : 'transparent', border: '1px solid #e5e7eb', borderRadius: 6, padding: 4, minWidth: 44 }}
          >
            <img src={l.icon} alt="" width={24} height={24} onError={(e) => ((e.target as HTMLImageElement).style.display = 'none')} />
            <span style={{ fontSize: 10, display: 'block' }}>{l.name}</span>
          </button>
        ))}
      </nav>
      <div style={{ flex: 1, minWidth: 0 }}>
        <CodeMirrorEditor value={code} languageId={languageId} fontSize={fontSize} onChange={onEdit} />
      </div>
    </>
  );
}
