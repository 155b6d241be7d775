// The problem's topic pills and the logos of the companies that asked it, as the statements of
// the practice page and the contest layout show them.
import { Badge, Group, Text, Tooltip } from '@mantine/core';
import { companyBadge, companyName } from '@/features/practice';

export function TopicPills({ categories, label }: { categories: readonly string[]; label?: string }) {
  if (!categories.length) return null;
  return (
    <Group gap={6} aria-label={label ? undefined : 'Topics'}>
      {label ? (
        <Text size="sm" fw={600}>
          {label}
        </Text>
      ) : null}
      {categories.map((c) => (
        <Badge key={c} variant="light" color="gray" tt="none" radius="sm">
          {c}
        </Badge>
      ))}
    </Group>
  );
}

/** The first `limit` logos, then "+{n}" (titled "+{n} more" when `moreTitle`). */
export function AskedIn({ companies, limit, label, moreTitle = false }: { companies: readonly string[]; limit: number; label: string; moreTitle?: boolean }) {
  if (!companies.length) return null;
  const rest = companies.length - limit;
  return (
    <Group gap={6} align="center">
      <Text size="sm" fw={600}>
        {label}
      </Text>
      {companies.slice(0, limit).map((c) => (
        <Tooltip key={c} label={companyName(c)}>
          <img src={companyBadge(c)} alt={companyName(c)} width={24} height={24} />
        </Tooltip>
      ))}
      {rest > 0 ? (
        <Text size="sm" c="dimmed" title={moreTitle ? `+${rest} more` : undefined}>{`+${rest}`}</Text>
      ) : null}
    </Group>
  );
}
