// The product area a route belongs to, as analytics reports it.
const named: Record<string, string> = {
  virtual_labs: 'virtual-labs',
  test: 'online-tests',
  placement_preparation: 'placement-prep',
};

export function moduleOfPath(path: string): string | null {
  const segments = path.split('?')[0].split('#')[0].split('/').filter(Boolean);
  if (!segments.length) return null;
  const [first, second] = segments;
  if ((first === 'app' || first === 'panel') && second !== undefined) return second.replace(/_/g, '-');
  return named[first] ?? first.replace(/_/g, '-');
}
