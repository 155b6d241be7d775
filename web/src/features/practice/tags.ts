// Problem tags sorted into the companies that asked the problem and its topic categories.
export const companyTags = [
  'amazon', 'apple', 'argusoft india ltd', 'cognizant', 'deutsche bank', 'facebook', 'flipkart', 'google', 'ibm', 'idbi',
  'infibeam', 'infosys', 'meta', 'microsoft', 'netflix', 'oracle', 'samsung', 'tcs', 'uber', 'wipro',
] as const;

export const tagCategories: Readonly<Record<string, readonly string[]>> = {
  'Math & Counting': [
    'math', 'numerical', 'integer', 'enumeration', 'counting', 'boolean', 'calculator', 'roman numbers', 'zeroes', 'missingnumber', 'sum',
    'profit', 'stocks', 'balance',
  ],
  'Arrays & Matrix': ['array', '2d array', '2d grid', 'matrix', 'subarray', 'unsorted array', 'ordered list', 'sequence', 'subsequence'],
  Strings: ['string', 'substring', 'palindrome', 'parenthesis', 'bracket'],
  Hashing: ['hash table', 'hashing'],
  Sorting: ['sorting', 'swap', 'reverse'],
  'Searching & Two Pointers': ['binary search', 'two pointers'],
  'Sliding Window & Prefix': ['sliding window', 'prefix sum'],
  'Linked List': ['linked list'],
  'Stack & Queue': ['stack', 'queue', 'monotonic stack'],
  'Recursion & Backtracking': ['recursion', 'backtracking'],
  Trees: ['tree', 'binary tree', 'binary search tree', 'trie'],
  Heap: ['heap'],
  Graphs: ['graph', 'breadth-first search', 'depth-first search', 'topological sort'],
  Greedy: ['greedy', 'greedy algorithm'],
  'Dynamic Programming': ['dynamic programming'],
  'Divide & Conquer': ['divide and conquer'],
  'Bit Manipulation': ['bit manipulation'],
  'Design & Misc': ['data structures', 'design', 'algorithms', 'stimulation'],
};

const categoryOf = new Map<string, string>(Object.entries(tagCategories).flatMap(([cat, texts]) => texts.map((t) => [t, cat] as const)));
const companies = new Set<string>(companyTags);

export interface TagLike {
  tag?: unknown;
}

export interface TagClasses {
  /** Category names, each once, in the order their first tag appears. */
  categories: string[];
  /** Company keys (trimmed, lower-cased), each once, in tag order. */
  companies: string[];
}

/** Tags are compared by their trimmed, lower-cased text. */
export function classifyTags(tags: readonly (TagLike | string)[] | null | undefined): TagClasses {
  const out: TagClasses = { categories: [], companies: [] };
  for (const t of tags ?? []) {
    const text = typeof t === 'string' ? t : typeof t?.tag === 'string' ? t.tag : '';
    const key = text.trim().toLowerCase();
    if (companies.has(key)) {
      if (!out.companies.includes(key)) out.companies.push(key);
      continue;
    }
    const cat = categoryOf.get(key);
    if (cat && !out.categories.includes(cat)) out.categories.push(cat);
  }
  return out;
}

/** The company's badge picture under the public folder. */
export function companyBadge(key: string): string {
  return `/assets/images/companies/${key.replace(/[^a-z0-9]+/g, '-')}.svg`;
}

/** The company's name as shown: each word capitalised, short names in capitals. */
export function companyName(key: string): string {
  if (['ibm', 'idbi', 'tcs'].includes(key)) return key.toUpperCase();
  return key.replace(/\b[a-z]/g, (c) => c.toUpperCase());
}
