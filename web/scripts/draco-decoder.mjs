// Copies the mesh decoder of the 3D model viewer into public/draco; the viewer loads it from there.
import { copyIntoPublic } from './public-copy.mjs';

for (const name of ['draco_decoder.js', 'draco_decoder.wasm', 'draco_wasm_wrapper.js']) {
  copyIntoPublic('three', `examples/jsm/libs/draco/${name}`, `draco/${name}`);
}
