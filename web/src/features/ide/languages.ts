// The IDE's languages, in the order the page shows them. `id` is the platform's language id.
import { canonicalLanguageId } from '@/components/editor/languageId';

export interface IdeLanguage {
  id: number;
  name: string;
  ext: string;
  icon: string;
  nativeKey: string;
  compile?: 'typescript';
  template: string;
}

const cTemplate = `#include <stdio.h>

int main() {
    printf("Hello Everyone\\n");
    return 0;
}
`;

const cppTemplate = `#include <iostream>
using namespace std;

int main() {
    cout << "Hello Everyone";
    return 0;
}
`;

const pythonTemplate = `# Write your Python code here
print("Hello World")
`;

const javaTemplate = `public class Main {
    public static void main(String[] args) {
        System.out.println("Hello Everyone");
    }
}
`;

const jsTemplate = `// Write your JavaScript code here
console.log("Hello, Hello World!");
`;

const tsTemplate = `// Write your TypeScript code here
console.log("Hello, Hello World!");
`;

const phpTemplate = `<?php
echo "Hello Everyone";
?>
`;

const mlTemplate = `import numpy as np

data = np.array([1, 2, 3, 4, 5])
print("Array:", data)
print("Mean:", data.mean())
print("Sum:", data.sum())
print("Max:", data.max())

matrix = np.arange(1, 10).reshape(3, 3)
print("Matrix:")
print(matrix)
print("Shape:", matrix.shape)
`;

export const ideLanguages: readonly IdeLanguage[] = [
  { id: 1, name: 'C', ext: '.c', icon: '/assets/images/c.png', nativeKey: 'c', template: cTemplate },
  { id: 2, name: 'C++', ext: '.cpp', icon: '/assets/images/cpp.png', nativeKey: 'cpp', template: cppTemplate },
  { id: 71, name: 'Python', ext: '.py', icon: '/assets/images/python.png', nativeKey: 'python', template: pythonTemplate },
  { id: 4, name: 'Java', ext: '.java', icon: '/assets/images/java.png', nativeKey: 'java', template: javaTemplate },
  { id: 63, name: 'JavaScript', ext: '.js', icon: '/assets/images/js.png', nativeKey: 'javascript', template: jsTemplate },
  {
    id: 74, name: 'TypeScript', ext: '.ts', icon: '/assets/images/ide/typescript.svg', nativeKey: 'javascript',
    compile: 'typescript', template: tsTemplate,
  },
  { id: 68, name: 'PHP', ext: '.php', icon: '/assets/images/php.png', nativeKey: 'php', template: phpTemplate },
  { id: 72, name: 'Python ML', ext: '.py', icon: '/assets/images/ml.png', nativeKey: 'pythonml', template: mlTemplate },
];

export { canonicalLanguageId };

export function findLanguage(id: number): IdeLanguage | undefined {
  const want = canonicalLanguageId(Number(id));
  return ideLanguages.find((l) => l.id === want);
}

export interface LanguageLookup {
  id: number;
  name: string;
  /** The name as messages use it. */
  displayName: string;
  ext: string;
  nativeKey: string;
  template: string;
  openable: boolean;
  language?: IdeLanguage;
}

export function lookupLanguage(id: number): LanguageLookup {
  const l = findLanguage(id);
  if (l) return { id: l.id, name: l.name, displayName: l.name, ext: l.ext, nativeKey: l.nativeKey, template: l.template, openable: true, language: l };
  return { id: Number(id), name: 'Unknown', displayName: 'this language', ext: '.txt', nativeKey: 'unknown', template: '', openable: false };
}

export const templateFor = (id: number): string => findLanguage(id)?.template ?? '';

/** The text shown when a project's language cannot be opened here. */
export function unopenableMessage(projectName: string, languageId: number): string {
  return `"${projectName}" is a ${lookupLanguage(languageId).displayName} project, which the desktop app can't open. Open it on the website.`;
}
