import { describe, expect, it } from 'vitest';
import { act, render } from '@testing-library/react';
import { EditorView } from '@codemirror/view';
import { language } from '@codemirror/language';
import { CodeMirrorEditor } from '@/components/editor/CodeMirrorEditor';
import { languageSupportNow, loadLanguageSupport } from '@/components/editor/languageSupport';

const viewIn = (root: HTMLElement) => EditorView.findFromDOM(root.querySelector('.cm-editor') as HTMLElement)!;
const languageName = (root: HTMLElement) => viewIn(root).state.facet(language)?.name;
const settle = () => act(() => Promise.all([71, 4, 2, 63, 74, 68].map((id) => loadLanguageSupport(id))).then(() => {}));

describe('language packs fetched when an editor shows the language', () => {
  it('a language without support is plain at once; one with support is given once fetched', async () => {
    expect(languageSupportNow(0)).toEqual([]);
    expect(languageSupportNow(50)).toEqual([]);
    await loadLanguageSupport(3);
    // the older id of C++ shares its pack
    expect(languageSupportNow(2)).toBeDefined();
    expect(languageSupportNow(3)).toBeDefined();
  });

  it('switching before the first pack arrives ends on the language chosen last, keeping the code', async () => {
    const onChange = () => {};
    const { container, rerender } = render(<CodeMirrorEditor value="x = 1" languageId={71} fontSize={14} onChange={onChange} />);
    // plain text (no pack) chosen while Python's is still on its way
    rerender(<CodeMirrorEditor value="x = 1" languageId={0} fontSize={14} onChange={onChange} />);
    await settle();
    expect(languageName(container)).toBeUndefined();
    rerender(<CodeMirrorEditor value="x = 1" languageId={4} fontSize={14} onChange={onChange} />);
    // fetched before: given in the same render
    expect(languageName(container)).toBe('java');
    rerender(<CodeMirrorEditor value="x = 1" languageId={72} fontSize={14} onChange={onChange} />);
    expect(languageName(container)).toBe('python');
    expect(viewIn(container).state.doc.toString()).toBe('x = 1');
  });

  it('read-only follows the prop', async () => {
    const { container, rerender } = render(<CodeMirrorEditor value="" fontSize={14} onChange={() => {}} readOnly />);
    expect(viewIn(container).state.readOnly).toBe(true);
    rerender(<CodeMirrorEditor value="" fontSize={14} onChange={() => {}} />);
    expect(viewIn(container).state.readOnly).toBe(false);
  });
});
