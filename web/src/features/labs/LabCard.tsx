// One lab in the library and in My Labs: picture, availability, title and the way in; for
// downloadable labs the device copy's state and its download, update and remove buttons.
import { ActionIcon, Button, Card, Group, Image, Stack, Text, Tooltip } from '@mantine/core';
import { ProgressBar, StatusBadge, type Tone } from '@/ui';
import { IconDownload, IconRefresh, IconTrash, iconSize } from '@/ui/icons';
import { useCachedImage } from '@/lib/precache/useCachedImage';
import { availabilityOf, availabilityText, flag, isBuiltIn, percentOf, sizeText, type Availability, type LabRecord, type LabStoreState } from '@/features/labs';

export const labThumbFallback = '/assets/images/v_lab_thumb.png';

const tones: Record<Availability, Tone> = {
  downloading: 'info',
  update: 'warning',
  downloaded: 'success',
  'built-in': 'success',
  downloadable: 'info',
  unavailable: 'neutral',
};

/** Web pictures go through the image cache; paths of the interface are used as they are. */
function Thumbnail({ url }: { url: unknown }) {
  const web = typeof url === 'string' && /^https?:\/\//i.test(url) ? url : null;
  const cached = useCachedImage(web);
  const path = typeof url === 'string' && /^\/(?![/\\])/.test(url) ? url : null;
  const src = web ? cached.src : path;
  return <Image src={src ?? labThumbFallback} fallbackSrc={labThumbFallback} onError={web ? cached.onError : undefined} alt="" h={120} fit="contain" bg="var(--mantine-color-default-hover)" p="xs" />;
}

const dateText = (v: string) => {
  const t = Date.parse(v);
  return Number.isFinite(t) ? new Date(t).toLocaleDateString() : '';
};

export interface LabCardProps {
  lab: LabRecord;
  state: LabStoreState;
  online: boolean;
  /** A title of its own (e.g. a course attachment's); the lab name shows beside it when different. */
  title?: string;
  actionLabel?: string;
  onOpen(): void;
  onDownload?(): void;
  onRemove?(): void;
}

export function LabCard({ lab, state, online, title, actionLabel = 'Open', onOpen, onDownload, onRemove }: LabCardProps) {
  const availability = availabilityOf(lab, state);
  const copy = state.labs[lab.id];
  const progress = state.progress[lab.id];
  const downloadable = flag(lab.is_downloadable);
  const usableOffline = Boolean(copy) || isBuiltIn(lab);
  const heading = title || lab.name;

  let action = { label: actionLabel, disabled: false };
  if (progress) action = { label: 'Downloading…', disabled: true };
  else if (state.ready && !copy && !downloadable && !isBuiltIn(lab)) action = { label: 'Unavailable', disabled: true };
  else if (!online && !usableOffline) action = { label: 'Needs internet', disabled: true };
  else if (state.ready && downloadable && !copy) action = { label: 'Download & open', disabled: false };

  return (
    <Card className="lab-card" data-lab={lab.id} withBorder>
      <Card.Section>
        <Thumbnail url={lab.thumbnail} />
      </Card.Section>
      <Stack gap="xs" mt="sm">
        {availability ? (
          <Tooltip label={availabilityText[availability].hint}>
            <span className="lab-availability">
              <StatusBadge tone={tones[availability]}>{availabilityText[availability].label}</StatusBadge>
            </span>
          </Tooltip>
        ) : null}
        <div>
          <Text fw={600} lineClamp={2} className="lab-title">
            {heading}
          </Text>
          {title && title !== lab.name ? (
            <Text size="sm" c="dimmed">
              {lab.name}
            </Text>
          ) : null}
        </div>
        <Button size="xs" onClick={onOpen} disabled={action.disabled} className="lab-open">
          {action.label}
        </Button>
        {downloadable && state.ready ? (
          <div className="lab-duzivev">
            {progress ? (
              <ProgressBar value={percentOf(progress)} label={`${copy ? 'Updating…' : 'Downloading…'} ${percentOf(progress)}%`} showValue={false} active />
            ) : copy ? (
              <Group justify="space-between" gap="xs" wrap="nowrap">
                <Text size="xs" c="dimmed" className="lab-size">
                  {sizeText(copy.total_size)} · {dateText(copy.downloaded_at)}
                </Text>
                <Group gap={4} wrap="nowrap">
                  {online && availability === 'update' ? (
                    <Button size="compact-xs" variant="light" leftSection={<IconRefresh size={iconSize.inline} />} onClick={onDownload}>
                      Update
                    </Button>
                  ) : null}
                  <ActionIcon variant="subtle" color="red" aria-label="Remove download" title="Remove download" onClick={onRemove}>
                    <IconTrash size={iconSize.inline} />
                  </ActionIcon>
                </Group>
              </Group>
            ) : online ? (
              <Button size="compact-xs" variant="default" leftSection={<IconDownload size={iconSize.inline} />} onClick={onDownload}>
                Download for offline
              </Button>
            ) : (
              <Button size="compact-xs" variant="default" disabled>
                Connect to download
              </Button>
            )}
            {state.errors[lab.id] ? (
              <Text size="xs" c="red" role="alert" mt={4}>
                {state.errors[lab.id]}
              </Text>
            ) : null}
          </div>
        ) : null}
      </Stack>
    </Card>
  );
}
