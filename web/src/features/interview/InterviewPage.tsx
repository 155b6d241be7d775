// The AI mock interview: choice, device check and photo, the questions, then the review and save.
// Until the questions start each step has a way back: the program's window has no browser Back.
import { useRouter } from 'next/router';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useQuery } from '@tanstack/react-query';
import { Box, Button, Stack, Text } from '@mantine/core';
import { Dialog, EmptyState, LoadingState, usePageTitle } from '@/ui';
import { IconArrowLeft, iconSize } from '@/ui/icons';
import { backInApp } from '@/lib/routing/inAppBack';
import { useFullScreen } from '@/hooks/useFullScreen';
import { errorText } from '@/lib/api/errorText';
import { storedUser } from '@/lib/auth/currentUser';

import { askInsight, fetchRoundQuestions, rateAnswer, recordRoundResult, saveInterview, transcribe, type InsightResult, type Rating } from '@/features/interview/ai';
import { mockModeOf } from '@/features/interview/modes';
import { insightTopics } from '@/features/interview/scores';
import { appendAnswer, interviewForm, interviewRecord, storeChoice, type StoredChoice } from '@/features/interview/session';
import { clearInterviewStorage } from '@/features/interview/storage';
import { useSignInRequired } from '@/features/resume/useSignInRequired';
import { ChoiceStep, LoadFailure } from './ChoiceStep';
import { DeviceCheck, type Photo } from './DeviceCheck';
import { QuestionRunner } from './QuestionRunner';
import { ReviewProgress, type Progress } from './ReviewProgress';
import { stopStream } from './media';

const one = (v: string | string[] | undefined) => (Array.isArray(v) ? v[0] : v) ?? '';

type Step = 'choice' | 'check' | 'questions' | 'review';

interface Round {
  ctaId: string;
  interviewId: string;
  topicId: string;
}

export function InterviewPage() {
  usePageTitle('AI interview');
  const signedIn = useSignInRequired();
  const router = useRouter();
  if (!signedIn || !router.isReady) return <LoadingState />;
  const q = router.query;
  const round = one(q.selectedPage) === '2' && one(q.cta_attachment_id) ? { ctaId: one(q.cta_id), interviewId: one(q.cta_attachment_id), topicId: one(q.topic_id) } : null;
  return <Interview round={round} kind={one(q.type)} resumeId={one(q.resumeId)} />;
}

function Interview({ round, kind, resumeId }: { round: Round | null; kind: string; resumeId: string }) {
  const router = useRouter();
  const [step, setStep] = useState<Step>(round ? 'check' : 'choice');
  const [choice, setChoice] = useState<StoredChoice | null>(null);
  const stream = useRef<MediaStream | null>(null);
  const photo = useRef<Photo | null>(null);
  const jobs = useRef<Promise<{ answer: string | null; rating: Rating }>[]>([]);
  const chain = useRef<Promise<unknown>>(Promise.resolve());
  const [progress, setProgress] = useState<Progress>({ answersDone: 0, answers: 0, insightsDone: 0, insights: insightTopics.length, building: false, saveError: null });
  const saved = useRef<{ save: () => Promise<void> } | null>(null);
  const [notice, setNotice] = useState(false);
  const stepRef = useRef(step);
  stepRef.current = step;
  const { tryEnterFullScreen, enterFullScreen } = useFullScreen(() => {
    if (stepRef.current === 'questions') setNotice(true);
  });

  const roundQuestions = useQuery({
    queryKey: ['interview', 'round', round?.interviewId],
    queryFn: () => fetchRoundQuestions(round!.interviewId),
    enabled: Boolean(round),
    retry: false,
  });
  useEffect(() => {
    if (!round || !roundQuestions.data?.questions.length) return;
    const c = { questionType: 'PLACEMENT', category: 'PLACEMENT', mockInterviewIndex: 0, mockInterviewTitle: roundQuestions.data.title || 'Placement round', questions: roundQuestions.data.questions };
    storeChoice(c);
    setChoice(c);
  }, [round, roundQuestions.data]);

  // the camera and microphone stop with the page
  useEffect(() => () => stopStream(stream.current), []);

  const onAnswer = useCallback((index: number, recording: Blob | null) => {
    const question = choice?.questions[index] ?? '';
    const transcript = chain.current.then(async () => {
      const t = recording ? await transcribe(recording) : null;
      if (t !== null) appendAnswer(t);
      return t;
    });
    chain.current = transcript;
    const job = transcript.then(async (answer) => {
      const rating = await rateAnswer(question, answer);
      setProgress((p) => ({ ...p, answersDone: p.answersDone + 1 }));
      return { answer, rating };
    });
    jobs.current[index] = job;
  }, [choice]);

  const finish = useCallback(async () => {
    if (!choice) return;
    stopStream(stream.current);
    setStep('review');
    setProgress((p) => ({ ...p, answers: choice.questions.length }));
    const results = await Promise.all(choice.questions.map((_, i) => jobs.current[i] ?? Promise.resolve({ answer: null, rating: { rating: 0, review: "This answer couldn't be transcribed." } })));
    const answers = results.map((r) => r.answer);
    const insights: InsightResult[] = [];
    for (const topic of insightTopics) {
      insights.push(await askInsight(choice.questions, answers.map((a) => a ?? ''), topic));
      setProgress((p) => ({ ...p, insightsDone: insights.length }));
    }
    setProgress((p) => ({ ...p, building: true }));
    const user = storedUser() ?? {};
    const { record, percentage, accuracy } = interviewRecord({
      user,
      form: interviewForm(),
      questions: choice.questions,
      answers,
      ratings: results.map((r) => r.rating),
      photoReview: photo.current?.review ?? null,
      insights,
      photo: photo.current?.dataUrl ?? localStorage.getItem('profile_image'),
      roundInterviewId: round?.interviewId ?? null,
      questionType: choice.questionType,
      category: choice.category,
      now: new Date(),
    });
    const save = async () => {
      setProgress((p) => ({ ...p, saveError: null }));
      try {
        const id = await saveInterview(record);
        if (round) {
          await recordRoundResult({
            ctaa_user_id: user.user_id,
            ctaa_topic_id: Number(round.topicId) || round.topicId,
            ctaa_topic_attachment_id: Number(round.ctaId) || round.ctaId,
            ctaa_attachment_attempt_id: Number(id) || id,
            ctaa_round_type: 'INTERVIEW',
            ctaa_percentage: percentage,
            ctaa_accuracy: accuracy,
            ctaa_campus_id: user.school_id ?? user.campus_id,
          }).catch((e) => console.error('[Interview] the round result was not recorded:', errorText(e)));
        }
        clearInterviewStorage();
        const qs = new URLSearchParams({ id });
        if (round) {
          qs.set('cta_id', round.ctaId);
          qs.set('round_type', 'INTERVIEW');
        }
        void router.replace(`/ai_interview/result?${qs.toString()}`);
      } catch (e) {
        setProgress((p) => ({ ...p, saveError: errorText(e) }));
      }
    };
    saved.current = { save };
    await save();
  }, [choice, round, router]);

  // out of the page: to where the learner came from, else the list the interview belongs to
  const leave = () => backInApp(router, round ? '/app/placement_preparation' : '/app/ai_interview_results');
  const toChoice = () => {
    stopStream(stream.current);
    stream.current = null;
    setChoice(null);
    setStep('choice');
  };
  const back = step === 'choice' || step === 'check' ? (
    <Box>
      <Button variant="subtle" leftSection={<IconArrowLeft size={iconSize.inline} />} onClick={step === 'check' && !round ? toChoice : leave} className="interview-back">
        {step === 'check' && !round ? 'Back to the choice' : round ? 'Back' : 'Back to interviews'}
      </Button>
    </Box>
  ) : null;

  if (round && roundQuestions.isLoading) return <LoadingState label="Preparing your interview questions…" />;
  if (round && roundQuestions.isError) return <Frame>{back}<LoadFailure message={errorText(roundQuestions.error)} /></Frame>;
  if (round && !roundQuestions.data?.questions.length) return <Frame>{back}<EmptyState titleOrder={1} title="No questions found" /></Frame>;

  return (
    <Frame>
      {back}
      {step === 'choice' ? (
        <ChoiceStep
          initialKind={mockModeOf(kind)?.kind ?? 'hr'}
          resumeId={resumeId}
          onChosen={(c) => {
            setChoice(c);
            setStep('check');
          }}
        />
      ) : null}
      {step === 'check' && choice ? (
        <DeviceCheck
          count={choice.questions.length}
          streamRef={stream}
          onReady={(p) => {
            // a photo that finished after the learner went back opens nothing
            if (stepRef.current !== 'check') return;
            photo.current = p;
            setStep('questions');
            void tryEnterFullScreen();
          }}
        />
      ) : null}
      {step === 'questions' && choice ? <QuestionRunner questions={choice.questions} stream={stream.current} onAnswer={onAnswer} onDone={() => void finish()} /> : null}
      {step === 'review' ? <ReviewProgress p={progress} onRetrySave={() => void saved.current?.save()} /> : null}
      <Dialog opened={notice && step === 'questions'} onClose={() => setNotice(false)} title="Full screen" actions={<Button onClick={() => { setNotice(false); void enterFullScreen().catch(() => {}); }}>Continue Interview</Button>}>
        <Text>The interview runs in full screen. Continue where you left off.</Text>
      </Dialog>
    </Frame>
  );
}

function Frame({ children }: { children: React.ReactNode }) {
  return (
    <Box p="md" maw={1200} mx="auto">
      <Stack gap="md">{children}</Stack>
    </Box>
  );
}

