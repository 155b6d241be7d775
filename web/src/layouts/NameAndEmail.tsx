import { Text } from '@mantine/core';

/** The user's name over their email, each cut with an ellipsis when too long. */
export default function NameAndEmail({ name, email, className }: { name: string; email: string; className: string }) {
  return (
    <div className={className}>
      <Text size="sm" fw={600} truncate="end">
        {name}
      </Text>
      <Text size="xs" c="dimmed" truncate="end">
        {email}
      </Text>
    </div>
  );
}
