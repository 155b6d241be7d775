// Camera, microphone, recording and the interviewer's clip, through the page's standard media APIs.
import { useEffect, useState } from 'react';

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
