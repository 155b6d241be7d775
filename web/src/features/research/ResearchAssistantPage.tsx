import { useState } from 'react';
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Button, FileInput, Group, Stack, Text } from '@mantine/core';
import { Dialog, NumberField, PageHeader, SectionCard, TextareaField, usePageTitle } from '@/ui';
import { IconUpload, iconSize } from '@/ui/icons';
import { useToast } from '@/components/Toast';
import { analytics } from '@/lib/analytics/analytics';
import { serverMessageOr } from '@/lib/api/errorText';
import { extractText } from '@/features/research/extract';
import {
  charCountText, creditPrice, fetchCredits, maxChars, minChars, orderCredits, runFreeCheck, runPremiumCheck, tooShortText, type Report,
} from '@/features/research/plagiarism';
import { drawReport, reportFileName } from '@/features/research/reportPdf';
import { savePdf } from '@/features/staff/kit/exports';
import { ExportRefused } from '@/lib/native/fileExport';
import { onlineOnly } from '@/features/staff/kit/writes';
import { openCheckout } from '@/lib/payments/checkout';
import { useAppSelector } from '@/store/hooks';
import { ReportView } from './ReportView';
import { SavedReports } from './SavedReports';

const creditsKey = ['plag-credits'] as const;

function BuyCredits({ onClose, onBought }: { onClose: () => void; onBought: () => void }) {
  const { showToast } = useToast();
  const [credits, setCredits] = useState<number>(1);
  const [busy, setBusy] = useState(false);
  const buy = async () => {
    setBusy(true);
    try {
      await onlineOnly(async () => {
        const order = await orderCredits(credits);
        const outcome = await openCheckout({ amount: order.amount, currency: order.currency, orderId: order.id, description: 'Credit Purchase for Plagiarism Check' });
        if ('paid' in outcome) {
          showToast('success', 'Credit purchase successful!');
          onClose();
        } else if (outcome.reason === 'unavailable') showToast('error', 'Payment failed. Please try again.');
        else showToast('info', 'Payment cancelled');
      }, showToast);
    } catch (e) {
      showToast('error', serverMessageOr(e, 'An error occurred during payment'));
    } finally {
      setBusy(false);
      onBought();
    }
  };
  return (
    <Dialog
      opened
      onClose={onClose}
      title="Buy Credits"
      actions={
        <>
          <Button variant="default" onClick={onClose}>Cancel</Button>
          <Button loading={busy} disabled={!(credits >= 1)} onClick={() => void buy()}>Purchase Credits</Button>
        </>
      }
    >
      <Stack gap="sm">
        <Text size="sm">{`Price per credit: Rs.${creditPrice}`}</Text>
        <NumberField label="Credits" min={1} allowDecimal={false} value={credits} onChange={(v) => setCredits(Number(v) || 0)} />
        <Text fw={600}>{`Total: Rs.${(credits || 0) * creditPrice}`}</Text>
      </Stack>
    </Dialog>
  );
}

export default function ResearchAssistantPage() {
  usePageTitle('Research Assistant');
  const { showToast } = useToast();
  const queryClient = useQueryClient();
  const role = Number((useAppSelector((s) => s.userData) as { role_id?: unknown }).role_id);
  const showCredits = role !== 1;
  const credits = useQuery({ queryKey: creditsKey, queryFn: fetchCredits, enabled: showCredits });
  const [text, setText] = useState('');
  const [file, setFile] = useState<File | null>(null);
  const [tooShort, setTooShort] = useState(false);
  const [running, setRunning] = useState<'free' | 'premium' | null>(null);
  const [report, setReport] = useState<Report | null>(null);
  const [buying, setBuying] = useState(false);
  const [saving, setSaving] = useState(false);

  const pick = async (f: File | null) => {
    setFile(f);
    if (!f) return;
    const got = await extractText(f);
    if (!got.ok) {
      showToast('error', got.message);
      return;
    }
    setText(got.text.slice(0, maxChars));
    setTooShort(false);
    showToast('success', got.notice);
  };

  const check = async (type: 'free' | 'premium') => {
    const body = text.trim();
    if (body.length < minChars) {
      setTooShort(true);
      showToast('error', tooShortText);
      return;
    }
    setRunning(type);
    setReport(null);
    try {
      await onlineOnly(async () => {
        void analytics.capture('research_assistant.check_started', { type });
        if (type === 'free') {
          const outcome = await runFreeCheck(body);
          if (!outcome.ok) {
            if (outcome.message) showToast('error', outcome.message);
            return;
          }
          setReport(outcome.report);
          void analytics.capture('research_assistant.check_completed', { type, score: outcome.report.score });
        } else {
          const r = await runPremiumCheck(body);
          setReport(r);
          showToast('success', 'Premium check completed successfully');
          void analytics.capture('research_assistant.check_completed', { type, score: r.score });
          void queryClient.invalidateQueries(creditsKey);
        }
      }, showToast);
    } catch (e) {
      showToast('error', serverMessageOr(e, 'Plagiarism check failed'));
    } finally {
      setRunning(null);
    }
  };

  const download = async (r: Report) => {
    setSaving(true);
    try {
      await savePdf(reportFileName(), (doc, table) => drawReport(doc, table, r), showToast, 'Report downloaded successfully');
    } catch (e) {
      if (!(e instanceof ExportRefused)) showToast('error', 'Failed to generate report');
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="research-page">
      <PageHeader
        title="Research Assistant"
        actions={
          showCredits ? (
            <Group gap="sm">
              <Text fw={600}>{`Credits: ${credits.data ?? (credits.isError ? '—' : '…')}`}</Text>
              <Button size="xs" variant="light" onClick={() => setBuying(true)}>Buy Credits</Button>
            </Group>
          ) : null
        }
      />
      <Stack gap="md">
        <SectionCard>
          <Stack gap="sm">
            <TextareaField
              label="Text to check"
              value={text}
              maxLength={maxChars}
              autosize
              minRows={8}
              maxRows={20}
              error={tooShort && text.trim().length < minChars ? tooShortText : undefined}
              description={charCountText(text.length)}
              onChange={(e) => {
                setText(e.currentTarget.value);
                setTooShort(false);
              }}
            />
            <FileInput
              label="Or upload a file"
              accept=".txt,.pdf,.docx"
              value={file}
              onChange={(f) => void pick(f)}
              clearable
              leftSection={<IconUpload size={iconSize.inline} />}
              placeholder=".txt, .pdf or .docx"
            />
            <Group>
              <Button loading={running === 'free'} disabled={running !== null} onClick={() => void check('free')}>Check Plagiarism</Button>
              <Button variant="light" loading={running === 'premium'} disabled={running !== null} onClick={() => void check('premium')}>Premium Check</Button>
            </Group>
          </Stack>
        </SectionCard>
        {report ? <ReportView report={report} busy={saving} onDownload={() => void download(report)} /> : null}
        <SavedReports onDownload={(r) => void download(r)} />
      </Stack>
      {buying ? <BuyCredits onClose={() => setBuying(false)} onBought={() => void credits.refetch()} /> : null}
    </section>
  );
}
