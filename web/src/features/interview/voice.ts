// Which of the browser's voices reads the questions, and how.

export interface VoiceChoice {
  voice: SpeechSynthesisVoice;
  rate: number;
  pitch: number;
}

type VoiceLike = Pick<SpeechSynthesisVoice, 'name' | 'lang'>;

const ukFemale = (v: VoiceLike) => /UK English Female/i.test(v.name);

/**
 * The preferred voice: "HiuGaai", then the browser's own UK English female voice (slower), then
 * "Zira", then any female voice, else the first one. Null without voices.
 */
export function chooseVoice<V extends VoiceLike>(voices: readonly V[]): { voice: V; rate: number; pitch: number } | null {
  if (!voices.length) return null;
  const hiu = voices.find((v) => v.name.includes('HiuGaai'));
  if (hiu) return { voice: hiu, rate: 1, pitch: 1.05 };
  const uk = voices.find(ukFemale);
  if (uk) return { voice: uk, rate: 0.8, pitch: 1 };
  const other = voices.find((v) => v.name.includes('Zira')) ?? voices.find((v) => /female/i.test(v.name)) ?? voices[0];
  return { voice: other, rate: 1, pitch: 1.05 };
}

/** The voice list, waiting at most `ms` for it to arrive. */
export function loadVoices(synth: SpeechSynthesis, ms = 2000): Promise<SpeechSynthesisVoice[]> {
  const now = synth.getVoices();
  if (now.length) return Promise.resolve(now);
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      synth.removeEventListener('voiceschanged', done);
      resolve(synth.getVoices());
    };
    const timer = setTimeout(done, ms);
    synth.addEventListener('voiceschanged', done);
  });
}
