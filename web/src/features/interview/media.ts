// Camera, microphone, recording and the interviewer's clip, through the page's standard media APIs.
import { useEffect, useState } from 'react';
import { wavBlob } from '@/features/interview/wav';

export async function openCamera(): Promise<MediaStream> {
  if (!navigator.mediaDevices?.getUserMedia) throw new DOMException('No media devices', 'NotFoundError');
  return navigator.mediaDevices.getUserMedia({ video: { width: { ideal: 640 }, height: { ideal: 480 }, facingMode: 'user' }, audio: true });
}

export const stopStream = (s: MediaStream | null) => s?.getTracks().forEach((t) => t.stop());

/** Both the camera and the microphone are live in the stream. */
export const streamLive = (s: MediaStream | null) =>
  Boolean(s && s.getVideoTracks().some((t) => t.readyState === 'live') && s.getAudioTracks().some((t) => t.readyState === 'live'));

const recordingTypes = ['audio/webm;codecs=opus', 'audio/webm', 'audio/mp4', 'audio/ogg;codecs=opus'];

/** The first audio type this web view records; '' leaves the choice to the recorder. */
export function recordingType(): string {
  if (typeof MediaRecorder === 'undefined' || typeof MediaRecorder.isTypeSupported !== 'function') return '';
  return recordingTypes.find((t) => MediaRecorder.isTypeSupported(t)) ?? '';
}

export interface AnswerRecorder {
  /** The recording; null when nothing was captured. */
  stop: () => Promise<Blob | null>;
  cancel: () => void;
}

function mediaRecorder(tracks: MediaStreamTrack[]): AnswerRecorder {
  const type = recordingType();
  const r = new MediaRecorder(new MediaStream(tracks), type ? { mimeType: type } : undefined);
  const chunks: Blob[] = [];
  r.ondataavailable = (e) => {
    if (e.data.size) chunks.push(e.data);
  };
  r.start();
  return {
    stop: () =>
      new Promise((resolve) => {
        if (r.state === 'inactive') return resolve(null);
        r.onstop = () => resolve(chunks.length ? new Blob(chunks, { type: r.mimeType || chunks[0].type || 'audio/webm' }) : null);
        r.stop();
      }),
    cancel: () => {
      if (r.state !== 'inactive') r.stop();
    },
  };
}

/** Samples taken through Web Audio, kept as WAV. */
function sampleRecorder(tracks: MediaStreamTrack[]): AnswerRecorder | null {
  const Ctx = window.AudioContext ?? (window as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
  if (!Ctx) return null;
  const ctx = new Ctx();
  const source = ctx.createMediaStreamSource(new MediaStream(tracks));
  const node = ctx.createScriptProcessor(4096, 1, 1);
  const silent = ctx.createGain();
  silent.gain.value = 0;
  const chunks: Float32Array[] = [];
  node.onaudioprocess = (e) => chunks.push(new Float32Array(e.inputBuffer.getChannelData(0)));
  source.connect(node);
  node.connect(silent);
  silent.connect(ctx.destination);
  void ctx.resume().catch(() => {});
  const end = () => {
    node.onaudioprocess = null;
    source.disconnect();
    node.disconnect();
    void ctx.close().catch(() => {});
  };
  return {
    stop: async () => {
      end();
      return chunks.length ? wavBlob(chunks, ctx.sampleRate) : null;
    },
    cancel: end,
  };
}

/** Records the stream's microphone: MediaRecorder where the web view supports it, else WAV. */
export function startAnswerRecorder(stream: MediaStream | null): AnswerRecorder | null {
  const tracks = stream?.getAudioTracks() ?? [];
  if (!tracks.length) return null;
  if (typeof MediaRecorder !== 'undefined') {
    try {
      return mediaRecorder(tracks);
    } catch {
      // this web view cannot record that way
    }
  }
  try {
    return sampleRecorder(tracks);
  } catch {
    return null;
  }
}

/** One JPEG frame of the camera as a data URL. */
export function captureJpeg(video: HTMLVideoElement): string {
  const canvas = document.createElement('canvas');
  canvas.width = video.videoWidth || 640;
  canvas.height = video.videoHeight || 480;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('No canvas');
  ctx.drawImage(video, 0, 0, canvas.width, canvas.height);
  return canvas.toDataURL('image/jpeg', 0.85);
}

/** The interviewer's looping clip as a blob address: the web view plays no media from the app scheme. */
export function useInterviewerClip(): string | null {
  const [address, setAddress] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    let made: string | null = null;
    fetch('/media/interviewer.webm')
      .then((r) => (r.ok ? r.blob() : Promise.reject(new Error(`clip ${r.status}`))))
      .then((b) => {
        if (!live) return;
        made = URL.createObjectURL(new Blob([b], { type: 'video/webm' }));
        setAddress(made);
      })
      .catch(() => {
        // the questions go on without the clip
      });
    return () => {
      live = false;
      if (made) URL.revokeObjectURL(made);
    };
  }, []);
  return address;
}

export type System = 'windows' | 'mac' | 'linux';

export function currentSystem(): System {
  const p = `${navigator.platform} ${navigator.userAgent}`;
  if (/win/i.test(p)) return 'windows';
  if (/mac/i.test(p)) return 'mac';
  return 'linux';
}

export const cameraHints: Record<System, string> = {
  windows: 'Settings → Privacy & security → Camera (and Microphone)',
  mac: 'System Settings → Privacy & Security → Camera (and Microphone)',
  linux: 'Make sure no other app is using the camera',
};
