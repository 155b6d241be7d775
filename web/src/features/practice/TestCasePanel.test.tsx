import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { KitProvider } from '@/ui';
import { TestCasePanel, type RunResult, type TestCasePanelProps } from './TestCasePanel';

const cases = JSON.stringify([{ input: { nums: [1, 2], word: 'hi', none: null }, output: 3 }, { input: { nums: [] }, output: 0 }]);

function show(props: Partial<TestCasePanelProps> = {}) {
  const onAction = vi.fn();
  const view = render(
    <KitProvider>
      <TestCasePanel testCases={cases} result={null} running={false} submitting={false} onAction={onAction} {...props} />
    </KitProvider>,
  );
  return { onAction, ...view };
}

describe('test-case panel', () => {
  it('shows the chosen case and calls back with RUN and SUBMIT', () => {
    const { onAction } = show({ show: true, current: false });
    expect(screen.getByText('hi')).toBeTruthy();
    expect(screen.getByText('null')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Case 2' }));
    expect(screen.getByText('[]')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Run' }));
    fireEvent.click(screen.getByRole('button', { name: 'Submit & Next' }));
    expect(onAction.mock.calls).toEqual([['RUN'], ['SUBMIT']]);
  });

  it.each([[null], ['not json'], ['[]']])('reads "Loading test cases..." for %j', (testCases) => {
    show({ testCases });
    expect(screen.getByText('Loading test cases...')).toBeTruthy();
  });

  it.each<[string, RunResult, string[]]>([
    ['passed', { output: { passed: true } }, ['All test cases passed']],
    ['unavailable', { output: { passed: false }, unavailable: true }, ["Run isn't available"]],
    ['an error', { output: { passed: false, error: 'boom' } }, ['A test case failed', 'boom']],
    ['a wrong value', { output: { passed: false, input: { a: 1 }, expected: 2, result: '' } }, ['A test case failed', 'Expected', '—']],
    ['no input', { output: { passed: false } }, ['Syntax error: failed to execute the code.']],
  ])('a result that is %s switches to "Result"', (_, result, texts) => {
    const { rerender } = show();
    rerender(
      <KitProvider>
        <TestCasePanel testCases={cases} result={result} running={false} submitting={false} onAction={() => {}} />
      </KitProvider>,
    );
    for (const t of texts) expect(screen.getAllByText(t).length).toBeGreaterThan(0);
  });

  it('shows "No output yet" before any run and disables both buttons when submitting is disabled', () => {
    show({ submitDisabled: true });
    fireEvent.click(screen.getByRole('tab', { name: 'Result' }));
    expect(screen.getByText('No output yet')).toBeTruthy();
    expect(screen.getByText('Click Run (or press Cmd/Ctrl + Enter) to see your output here.')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Run' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Submit' }) as HTMLButtonElement).disabled).toBe(true);
  });
});
