// Step 4: each question read out, time to prepare, then the answer recorded from the microphone.
import { useEffect, useRef, useState } from 'react';
import { Box, Button, Group, RingProgress, SimpleGrid, Stack, Text, Title } from '@mantine/core';
import { StatusBadge } from '@/ui';
import { IconMicrophone } from '@/ui/icons';
import { voiceGen } from '@/features/interview/ai';
import { chooseVoice, loadVoices } from '@/features/interview/voice';
import { startAnswerRecorder, useInterviewerClip, type AnswerRecorder } from './media';

export const prepSeconds = 120;
export const answerSeconds = 60;
export const earliestSubmit = 5;

type Phase = 'asking' | 'prep' | 'recording' | 'submitting';

interface Props {
  questions: string[];
  stream: MediaStream | null;
  onAnswer: (index: number, recording: Blob | null) => void;
  onDone: () => void;
}

const playable = (path: string) => /^(https?:|data:audio\/|blob:)/i.test(path);

/** Reads the question: the browser's voice when it has one, else the server's audio. */
async function speak(question: string, live: () => boolean, audioRef: React.MutableRefObject<HTMLAudioElement | null>) {
  const synth = typeof window !== 'undefined' ? window.speechSynthesis : undefined;
  if (synth) {
    const choice = chooseVoice(await loadVoices(synth));
    if (!live()) return;
    if (choice) {
      try {
        await new Promise<void>((resolve, reject) => {
          const u = new SpeechSynthesisUtterance(question);
          u.voice = choice.voice;
          u.rate = choice.rate;
          u.pitch = choice.pitch;
          u.onend = () => resolve();
          u.onerror = (e) => (e.error === 'interrupted' || e.error === 'canceled' ? resolve() : reject(new Error(e.error)));
          synth.speak(u);
        });
        return;
      } catch {
        // the server reads it instead
      }
    }
  }
  let path: string | null = null;
  try {
    path = await voiceGen(question);
  } catch {
    return;
  }
  if (!path || !playable(path) || !live()) return;
  const audio = new Audio(path);
  audioRef.current = audio;
  await new Promise<void>((resolve) => {
    audio.onended = () => resolve();
    audio.onerror = () => resolve();
    audio.play().catch(() => resolve());
  });
}

export function QuestionRunner({ questions, stream, onAnswer, onDone }: Props) {
  const [index, setIndex] = useState(0);
  const [phase, setPhase] = useState<Phase>('asking');
  const [left, setLeft] = useState(prepSeconds);
  const [spoken, setSpoken] = useState(false);
  const recorder = useRef<AnswerRecorder | null>(null);
  const audioRef = useRef<HTMLAudioElement | null>(null);
  const videoRef = useRef<HTMLVideoElement>(null);
  const clip = useInterviewerClip();
  const last = index === questions.length - 1;

  // everything stops when the page goes
  useEffect(
    () => () => {
      window.speechSynthesis?.cancel();
      audioRef.current?.pause();
      recorder.current?.cancel();
    },
    [],
  );

  useEffect(() => {
    if (videoRef.current && stream) videoRef.current.srcObject = stream;
  }, [stream]);

  // a new question: read it out, then prepare
  useEffect(() => {
    let live = true;
    setPhase('asking');
    setSpoken(false);
    setLeft(prepSeconds);
    void speak(questions[index], () => live, audioRef).finally(() => {
      if (!live) return;
      setSpoken(true);
      setPhase((p) => (p === 'asking' ? 'prep' : p));
    });
    return () => {
      live = false;
      window.speechSynthesis?.cancel();
      audioRef.current?.pause();
    };
  }, [index, questions]);

  const startRecording = () => {
    window.speechSynthesis?.cancel();
    audioRef.current?.pause();
    recorder.current = startAnswerRecorder(stream);
    setLeft(answerSeconds);
    setPhase('recording');
  };

  const submit = async () => {
    setPhase('submitting');
    const r = recorder.current;
    recorder.current = null;
    const blob = r ? await r.stop() : null;
    onAnswer(index, blob && blob.size ? blob : null);
    if (last) onDone();
    else setIndex((i) => i + 1);
  };

  // one tick a second for the running countdown
  useEffect(() => {
    if (phase !== 'prep' && phase !== 'recording') return;
    const t = setInterval(() => setLeft((s) => Math.max(0, s - 1)), 1000);
    return () => clearInterval(t);
  }, [phase, index]);

  useEffect(() => {
    if (left > 0) return;
    if (phase === 'prep') startRecording();
    else if (phase === 'recording') void submit();
    // the phase change is what matters here
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [left, phase]);

  const status = phase === 'asking' ? 'Velda is asking' : phase === 'prep' ? 'Prepare' : 'Recording';
  const elapsed = answerSeconds - left;
  const wait = Math.max(0, earliestSubmit - elapsed);
  const total = phase === 'recording' || phase === 'submitting' ? answerSeconds : prepSeconds;
  const amber = phase === 'prep' && left <= 10;

  return (
    <Stack gap="md" className="interview-question">
      <Group justify="space-between">
        <Group gap="sm">
          <Title order={1} fz="h3">{`Question ${index + 1} of ${questions.length}`}</Title>
          <StatusBadge tone={phase === 'recording' ? 'danger' : phase === 'prep' ? 'warning' : 'info'}>{status}</StatusBadge>
        </Group>
        <Group gap={6} aria-hidden>
          {questions.map((_, i) => (
            <Box key={i} w={10} h={10} style={{ borderRadius: '50%', background: i < index ? 'var(--mantine-color-green-6)' : i === index ? 'var(--mantine-primary-color-filled)' : 'var(--mantine-color-gray-4)' }} />
          ))}
        </Group>
      </Group>
      <Text fz="lg" fw={600} className="interview-question-text">{questions[index]}</Text>
      <SimpleGrid cols={{ base: 1, md: 2 }}>
        <Box>
          {clip ? <video className="interviewer-clip" src={clip} autoPlay loop muted playsInline style={{ width: '100%', borderRadius: 8, background: '#e7eefc' }} aria-label="Velda, your interviewer" /> : null}
        </Box>
        <Box>
          <video ref={videoRef} autoPlay muted playsInline style={{ width: '100%', borderRadius: 8, background: '#000', transform: 'scaleX(-1)' }} aria-label="Your camera" />
        </Box>
      </SimpleGrid>
      <Group justify="space-between" align="center">
        <Group gap="md">
          <RingProgress
            size={96}
            thickness={8}
            sections={[{ value: (left / total) * 100, color: phase === 'recording' ? 'red' : amber ? 'orange' : 'blue' }]}
            label={
              <Stack gap={0} align="center">
                <Text fw={700} className="interview-timer">{`${left}s`}</Text>
                <Text size="xs" c="dimmed">{phase === 'recording' || phase === 'submitting' ? 'answer' : 'prep'}</Text>
              </Stack>
            }
          />
          <Text c="dimmed" maw={360}>
            {phase === 'asking' && !spoken
              ? 'Listen to the question…'
              : phase === 'prep'
                ? 'Plan your answer. Recording starts automatically when the timer runs out.'
                : 'Recording your answer. Speak clearly and look at the camera.'}
          </Text>
        </Group>
        {phase === 'asking' || phase === 'prep' ? (
          <Button leftSection={<IconMicrophone size={16} aria-hidden />} onClick={startRecording}>
            Start answering
          </Button>
        ) : (
          <Button color={last ? 'green' : undefined} disabled={phase === 'submitting' || wait > 0} onClick={() => void submit()}>
            {wait > 0 ? `Submit in ${wait}s` : last ? 'Finish interview' : 'Submit and next'}
          </Button>
        )}
      </Group>
    </Stack>
  );
}
