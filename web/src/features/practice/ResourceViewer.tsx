// The problem's "Video" and "Lesson" resources in a dialog over the page. A lesson file is shown
// by its kind: a PDF, a picture, a video, or a "Download" link for anything else.
import { Box, Button, Stack, Text } from '@mantine/core';
import { Dialog, LoadingState, openWebAddress } from '@/ui';
import { IconDownload, iconSize } from '@/ui/icons';
import { PdfViewer } from '@/features/courses/lesson/PdfViewer';
import { VideoPlayer } from '@/features/courses/lesson/VideoPlayer';
import { fileKind, unpreviewableText, useFileAddress } from '@/features/practice';

export type Resource = { kind: 'video'; url: string } | { kind: 'lesson'; key: string };

function DownloadLink({ url }: { url: string }) {
  return (
    <Button
      component="a"
      href={url}
      rel="noopener noreferrer"
      variant="light"
      leftSection={<IconDownload size={iconSize.inline} />}
      onClick={(e: React.MouseEvent) => {
        e.preventDefault();
        openWebAddress(url);
      }}
    >
      Download
    </Button>
  );
}

function Unavailable() {
  return <Text c="dimmed">This file is unavailable.</Text>;
}

function LessonFile({ fileKey, title }: { fileKey: string; title: string }) {
  const address = useFileAddress(fileKey);
  if (address.isLoading) return <LoadingState label="Loading file..." />;
  const url = address.data;
  if (address.isError || !url) return <Unavailable />;
  switch (fileKind(fileKey)) {
    case 'pdf':
      // the bundled viewer: the document is fetched from its own host and drawn here
      return <PdfViewer url={url} title={title} />;
    case 'image':
      return <img src={url} alt={title} style={{ maxWidth: '100%', maxHeight: '70vh', display: 'block', margin: '0 auto' }} />;
    case 'video':
      return <VideoPlayer url={url} title={title} />;
    default:
      return (
        <Stack gap="sm" align="flex-start">
          <Text>{unpreviewableText(fileKey)}</Text>
          <DownloadLink url={url} />
        </Stack>
      );
  }
}

export function ResourceViewer({ resource, problemName, onClose }: { resource: Resource | null; problemName?: string; onClose: () => void }) {
  const video = resource?.kind === 'video';
  const title = problemName || (video ? 'Video Solution' : 'Lesson');
  return (
    <Dialog opened={resource !== null} onClose={onClose} title={video ? 'Video solution' : 'Lesson'} size="xl" lockScroll className="problem-resource">
      <Text fw={600}>{title}</Text>
      <Box>
        {resource?.kind === 'video' ? <VideoPlayer url={resource.url} title={title} /> : null}
        {resource?.kind === 'lesson' ? <LessonFile fileKey={resource.key} title={title} /> : null}
      </Box>
    </Dialog>
  );
}
