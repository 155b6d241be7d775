import { useEffect, useRef, useState } from 'react';
import { Button, Group, Paper, Text } from '@mantine/core';
import { ProgressBar } from '@/ui';
import type { ModelRecord } from '@/features/models/catalogue';
import {
  adjustShininess,
  adjustStandard,
  autoRotateResumeMs,
  basicReplacement,
  cameraStart,
  clipPlanes,
  controlSettings,
  distanceBounds,
  fieldOfView,
  flightEase,
  flightMs,
  flightOffset,
  keyLightShadowMap,
  lerp3,
  lightIntensities,
  narrowScreenPx,
  parseHotspots,
  zoomStep,
  type Hotspot,
  type Vec3,
} from '@/features/models/viewerMath';

export const dracoDecoderPath = '/draco/';

interface ViewerHandle {
  zoom(direction: 'in' | 'out'): void;
  reset(): void;
  setRotate(on: boolean): void;
  setPlaying(on: boolean): void;
  setLoop(on: boolean): void;
}

/** The interactive viewer of an INTERNAL (glTF) model. */
export function ThreeModelViewer({ model, url, onFailed }: { model: ModelRecord; url: string; onFailed: () => void }) {
  const host = useRef<HTMLDivElement>(null);
  const handle = useRef<ViewerHandle | null>(null);
  const [progress, setProgress] = useState<number | null>(0);
  const [rotating, setRotating] = useState(true);
  const [playing, setPlaying] = useState(true);
  const [loop, setLoop] = useState(true);
  const [label, setLabel] = useState<{ text: string; x: number; y: number } | null>(null);
  const [narrow, setNarrow] = useState(false);
  const failed = useRef(onFailed);
  failed.current = onFailed;

  useEffect(() => {
    const box = host.current;
    if (!box) return;
    let stopped = false;
    const cleanups: (() => void)[] = [];
    setNarrow(window.innerWidth <= narrowScreenPx);

    void (async () => {
      const THREE = await import('three');
      const { GLTFLoader } = await import('three/examples/jsm/loaders/GLTFLoader.js');
      const { DRACOLoader } = await import('three/examples/jsm/loaders/DRACOLoader.js');
      const { OrbitControls } = await import('three/examples/jsm/controls/OrbitControls.js');
      const { RoomEnvironment } = await import('three/examples/jsm/environments/RoomEnvironment.js');
      if (stopped) return;

      const draco = new DRACOLoader();
      draco.setDecoderPath(dracoDecoderPath);
      draco.preload();
      cleanups.push(() => draco.dispose());

      let renderer: import('three').WebGLRenderer;
      try {
        renderer = new THREE.WebGLRenderer({ antialias: true, alpha: true });
      } catch {
        failed.current();
        return;
      }
      renderer.setPixelRatio(window.devicePixelRatio);
      renderer.setSize(box.clientWidth || 1, box.clientHeight || 1);
      renderer.toneMapping = THREE.ACESFilmicToneMapping;
      renderer.toneMappingExposure = model.tone_mapping_exposure ?? 1;
      renderer.shadowMap.enabled = true;
      box.appendChild(renderer.domElement);
      cleanups.push(() => {
        renderer.dispose();
        renderer.domElement.remove();
      });

      const scene = new THREE.Scene();
      const pmrem = new THREE.PMREMGenerator(renderer);
      const room = new RoomEnvironment();
      scene.environment = pmrem.fromScene(room, 0.04).texture;
      cleanups.push(() => {
        scene.environment?.dispose();
        pmrem.dispose();
        room.dispose?.();
      });

      const [keyI, fillI, rimI] = lightIntensities(url);
      const key = new THREE.DirectionalLight(0xffffff, keyI);
      key.position.set(5, 10, 7);
      key.castShadow = true;
      key.shadow.mapSize.set(keyLightShadowMap, keyLightShadowMap);
      const fill = new THREE.DirectionalLight(0xffffff, fillI);
      fill.position.set(-5, 5, -5);
      fill.castShadow = true;
      const rim = new THREE.DirectionalLight(0xffffff, rimI);
      rim.position.set(0, -5, 5);
      rim.castShadow = true;
      scene.add(key, fill, rim);

      const camera = new THREE.PerspectiveCamera(fieldOfView, (box.clientWidth || 1) / (box.clientHeight || 1), 0.01, 1000);
      const controls = new OrbitControls(camera, renderer.domElement);
      controls.enableDamping = true;
      controls.dampingFactor = controlSettings.dampingFactor;
      controls.rotateSpeed = controlSettings.rotateSpeed;
      controls.zoomSpeed = controlSettings.zoomSpeed;
      controls.panSpeed = controlSettings.panSpeed;
      controls.autoRotate = true;
      cleanups.push(() => controls.dispose());

      const loader = new GLTFLoader();
      loader.setDRACOLoader(draco);
      let gltf: Awaited<ReturnType<typeof loader.loadAsync>>;
      try {
        gltf = await loader.loadAsync(url, (e) => {
          if (e.lengthComputable && e.total > 0) setProgress(Math.round((e.loaded / e.total) * 100));
        });
      } catch {
        if (!stopped) failed.current();
        return;
      }
      if (stopped) return;
      setProgress(null);

      const root = gltf.scene;
      root.traverse((o) => {
        const mesh = o as import('three').Mesh;
        if (!mesh.isMesh) return;
        mesh.castShadow = true;
        mesh.receiveShadow = true;
        const adjust = (m: import('three').Material): import('three').Material => {
          if (m instanceof THREE.MeshStandardMaterial) Object.assign(m, adjustStandard(m, url));
          else if (m instanceof THREE.MeshPhongMaterial) m.shininess = adjustShininess(m.shininess);
          else if (m instanceof THREE.MeshBasicMaterial) {
            const replaced = new THREE.MeshStandardMaterial({ color: m.color, map: m.map, ...basicReplacement });
            m.dispose();
            return replaced;
          }
          return m;
        };
        mesh.material = Array.isArray(mesh.material) ? mesh.material.map(adjust) : adjust(mesh.material);
      });
      const bounds = new THREE.Box3().setFromObject(root);
      const centre = bounds.getCenter(new THREE.Vector3());
      root.position.sub(centre);
      const dims = bounds.getSize(new THREE.Vector3());
      const size = Math.max(dims.x, dims.y, dims.z) || 1;
      scene.add(root);

      const start = cameraStart(model, size, url, window.innerWidth);
      const { near, far } = clipPlanes(size);
      camera.near = near;
      camera.far = far;
      camera.position.set(...start);
      camera.updateProjectionMatrix();
      const startDistance = Math.hypot(...start) || size;
      const limits = distanceBounds(size, startDistance);
      controls.minDistance = limits.min;
      controls.maxDistance = limits.max;
      controls.target.set(0, 0, 0);
      controls.update();

      // hotspots: small markers in model units
      const spots: { spot: Hotspot; mesh: import('three').Mesh }[] = [];
      const markerGeometry = new THREE.SphereGeometry(size / 80, 16, 16);
      const markerMaterial = new THREE.MeshBasicMaterial({ color: 0xff5533 });
      for (const spot of parseHotspots(model.hotspots)) {
        const marker = new THREE.Mesh(markerGeometry, markerMaterial);
        marker.position.set(...spot.position).sub(centre);
        scene.add(marker);
        spots.push({ spot, mesh: marker });
      }
      cleanups.push(() => {
        markerGeometry.dispose();
        markerMaterial.dispose();
      });

      let mixer: import('three').AnimationMixer | null = null;
      let action: import('three').AnimationAction | null = null;
      if (model.has_animation && gltf.animations[0]) {
        mixer = new THREE.AnimationMixer(root);
        action = mixer.clipAction(gltf.animations[0]);
        action.timeScale = 2;
        action.play();
      }

      let selected: { spot: Hotspot; mesh: import('three').Mesh } | null = null;
      let flown = false;
      let flight: { from: Vec3; to: Vec3; fromTarget: Vec3; toTarget: Vec3; started: number } | null = null;
      let resume: ReturnType<typeof setTimeout> | null = null;
      let userRotate = true;
      const vec = (v: import('three').Vector3): Vec3 => [v.x, v.y, v.z];

      const onEnd = () => {
        if (resume) clearTimeout(resume);
        resume = setTimeout(() => {
          if (!selected && userRotate) controls.autoRotate = true;
        }, autoRotateResumeMs);
      };
      const onStart = () => {
        controls.autoRotate = false;
        if (resume) clearTimeout(resume);
      };
      controls.addEventListener('start', onStart);
      controls.addEventListener('end', onEnd);
      cleanups.push(() => {
        controls.removeEventListener('start', onStart);
        controls.removeEventListener('end', onEnd);
        if (resume) clearTimeout(resume);
      });

      const ray = new THREE.Raycaster();
      const pointer = new THREE.Vector2();
      const onClick = (e: MouseEvent) => {
        const r = renderer.domElement.getBoundingClientRect();
        pointer.set(((e.clientX - r.left) / r.width) * 2 - 1, -((e.clientY - r.top) / r.height) * 2 + 1);
        ray.setFromCamera(pointer, camera);
        const hit = ray.intersectObjects(spots.map((s) => s.mesh))[0];
        const found = hit ? spots.find((s) => s.mesh === hit.object) ?? null : null;
        selected = found;
        if (!found) {
          setLabel(null);
          return;
        }
        controls.autoRotate = false;
        const target = vec(found.mesh.position);
        const offset = flightOffset(vec(camera.position.clone().sub(controls.target)), !flown);
        flown = true;
        flight = { from: vec(camera.position), to: [target[0] + offset[0], target[1] + offset[1], target[2] + offset[2]], fromTarget: vec(controls.target), toTarget: target, started: performance.now() };
      };
      renderer.domElement.addEventListener('click', onClick);
      cleanups.push(() => renderer.domElement.removeEventListener('click', onClick));

      const onResize = () => {
        const w = box.clientWidth || 1;
        const h = box.clientHeight || 1;
        camera.aspect = w / h;
        camera.updateProjectionMatrix();
        renderer.setSize(w, h);
        setNarrow(window.innerWidth <= narrowScreenPx);
      };
      window.addEventListener('resize', onResize);
      cleanups.push(() => window.removeEventListener('resize', onResize));

      handle.current = {
        zoom(direction) {
          const offset = camera.position.clone().sub(controls.target);
          offset.setLength(zoomStep(offset.length(), direction, limits));
          camera.position.copy(controls.target).add(offset);
        },
        reset() {
          flight = null;
          selected = null;
          flown = false;
          setLabel(null);
          camera.position.set(...start);
          controls.target.set(0, 0, 0);
        },
        setRotate(on) {
          userRotate = on;
          controls.autoRotate = on && !selected;
        },
        setPlaying(on) {
          if (action) action.paused = !on;
        },
        setLoop(on) {
          if (action) action.setLoop(on ? THREE.LoopRepeat : THREE.LoopOnce, on ? Infinity : 1);
        },
      };

      const clock = new THREE.Clock();
      let frame = 0;
      const tick = () => {
        frame = requestAnimationFrame(tick);
        mixer?.update(clock.getDelta());
        if (flight) {
          const elapsed = performance.now() - flight.started;
          const t = flightEase(elapsed);
          camera.position.set(...lerp3(flight.from, flight.to, t));
          controls.target.set(...lerp3(flight.fromTarget, flight.toTarget, t));
          if (elapsed >= flightMs) flight = null;
        }
        controls.update();
        renderer.render(scene, camera);
        if (selected) {
          const p = selected.mesh.position.clone().project(camera);
          setLabel({ text: selected.spot.label, x: ((p.x + 1) / 2) * box.clientWidth, y: ((1 - p.y) / 2) * box.clientHeight });
        }
      };
      tick();
      cleanups.push(() => cancelAnimationFrame(frame));
    })();

    return () => {
      stopped = true;
      handle.current = null;
      for (const c of cleanups.reverse()) c();
    };
  }, [model, url]);

  return (
    <div className="model-viewer" style={{ position: 'relative', width: '100%', height: '100%' }}>
      <div ref={host} style={{ position: 'absolute', inset: 0 }} aria-label={model.name || '3D model'} role="img" />
      {progress !== null ? (
        <Paper p="md" style={{ position: 'absolute', top: '45%', insetInlineStart: '50%', transform: 'translateX(-50%)', minWidth: 240 }}>
          <ProgressBar value={progress} label="Loading model" />
        </Paper>
      ) : null}
      {label ? (
        <Paper shadow="sm" px="xs" py={4} style={{ position: 'absolute', left: label.x + 12, top: label.y - 12, pointerEvents: 'none' }}>
          <Text size="sm">{label.text}</Text>
        </Paper>
      ) : null}
      <Group gap="xs" style={{ position: 'absolute', bottom: 16, insetInlineStart: 16 }}>
        <Button size="xs" variant="default" onClick={() => { const next = !rotating; setRotating(next); handle.current?.setRotate(next); }}>
          {rotating ? 'Stop' : 'Rotate'}
        </Button>
        <Button size="xs" variant="default" aria-label="Zoom in" onClick={() => handle.current?.zoom('in')}>+</Button>
        <Button size="xs" variant="default" aria-label="Zoom out" onClick={() => handle.current?.zoom('out')}>-</Button>
        <Button size="xs" variant="default" onClick={() => handle.current?.reset()}>Reset</Button>
        {model.has_animation ? (
          <>
            <Button size="xs" variant="default" onClick={() => { const next = !playing; setPlaying(next); handle.current?.setPlaying(next); }}>
              {playing ? 'Pause' : 'Play'}
            </Button>
            <Button size="xs" variant="default" onClick={() => { const next = !loop; setLoop(next); handle.current?.setLoop(next); }}>
              {loop ? 'Loop: On' : 'Loop: Off'}
            </Button>
          </>
        ) : null}
      </Group>
      <Text size="xs" c="dimmed" style={{ position: 'absolute', bottom: 20, insetInlineEnd: 16 }}>
        {narrow ? 'Touch to rotate, pinch to zoom' : 'Use mouse to rotate and scroll to zoom'}
      </Text>
    </div>
  );
}
