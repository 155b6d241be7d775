// What a viewer shows instead of its content: offline, or a load that failed with a way to retry.
import { Button } from '@mantine/core';
import { EmptyState, SectionCard } from '@/ui';
import { IconAlertTriangle, IconRefresh, IconWifiOff, iconSize } from '@/ui/icons';

export const defaultOfflineHint = "Reconnect to load it — it'll be available offline afterwards.";

export interface OfflineNoticeProps {
  /** What could not be shown: "video", "PDF", "quiz"… */
  subject: string;
  online: boolean;
  hint?: string;
  /** The failure text of an online load. */
  error?: string;
  onRetry?: () => void;
}

export function OfflineNotice({ subject, online, hint = defaultOfflineHint, error, onRetry }: OfflineNoticeProps) {
  const retry = onRetry ? (
    <Button variant="light" leftSection={<IconRefresh size={iconSize.inline} />} onClick={onRetry}>
      Retry
    </Button>
  ) : null;
  return (
    <SectionCard className="offline-notice" data-state={online ? 'failed' : 'offline'}>
      {online ? (
        <EmptyState icon={<IconAlertTriangle size={iconSize.state} stroke={1.5} />} title={`Couldn't load this ${subject}`} message={error} action={retry} />
      ) : (
        <EmptyState
          icon={<IconWifiOff size={iconSize.state} stroke={1.5} />}
          title="You're offline"
          message={
            <>
              {`This ${subject} hasn't been downloaded yet, so it isn't available offline.`}
              <br />
              {hint}
            </>
          }
          action={retry}
        />
      )}
    </SectionCard>
  );
}
