import { Button } from '@mantine/core';

export function DownloadExcelButton({ disabled }: { disabled: boolean }) {
  return (
    <Button variant="light" disabled={disabled}>
      Download Excel
    </Button>
  );
}

export default DownloadExcelButton;
