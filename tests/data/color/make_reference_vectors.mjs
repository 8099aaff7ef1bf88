// Generates reference_vectors.json: the same colours converted by an
// independent library (culori), so our conversions are checked against
// arithmetic we did not write.
//
//   npm install culori@4      (into any scratch folder)
//   NODE_PATH=<folder>/node_modules node make_reference_vectors.mjs > reference_vectors.json
//
// Inputs are gamma-encoded sRGB triples, a few of them outside [0, 1] (wide-gamut
// colours), plus Display P3 triples. HSL and HSV are computed on the clipped
// colour, as ours are.
import { createRequire } from 'node:module';
const require = createRequire(import.meta.url);
const culori = require('culori');

const srgbInputs = [
  [0, 0, 0], [1, 1, 1], [0.5, 0.5, 0.5], [1, 0, 0], [0, 1, 0], [0, 0, 1],
  [1, 1, 0], [0, 1, 1], [1, 0, 1], [13 / 255, 117 / 255, 238 / 255],
  [0.2, 0.4, 0.6], [0.9, 0.1, 0.3], [0.04, 0.03, 0.02], [0.75, 0.6, 0.2],
  [0.12, 0.55, 0.33], [0.98, 0.97, 0.99], [0.3, 0.3, 0.31], [0.6, 0.2, 0.8],
  [0.01, 0.5, 0.99], [0.333, 0.666, 0.999],
  // Outside the sRGB gamut: conversions must keep the sign.
  [1.2, 0.5, -0.1], [-0.2, 0.8, 0.4], [1.1, 1.05, 1.3],
];
const p3Inputs = [
  [1, 0, 0], [0, 1, 0], [0, 0, 1], [0.5, 0.25, 0.75], [0.9, 0.8, 0.1], [1, 1, 1],
];

const clip = (v) => Math.min(1, Math.max(0, v));
const num = (v) => (v === undefined || Number.isNaN(v) ? 0 : v);

function describe(rgb) {
  const linear = culori.converter('lrgb')(rgb);
  const oklab = culori.converter('oklab')(rgb);
  const oklch = culori.converter('oklch')(rgb);
  const lab = culori.converter('lab')(rgb);     // CIE Lab, D50 (Bradford)
  const lch = culori.converter('lch')(rgb);     // from D50 Lab
  const p3 = culori.converter('p3')(rgb);
  const xyz = culori.converter('xyz65')(rgb);
  const clipped = { mode: 'rgb', r: clip(rgb.r), g: clip(rgb.g), b: clip(rgb.b) };
  const hsl = culori.converter('hsl')(clipped);
  const hsv = culori.converter('hsv')(clipped);
  return {
    srgb: [rgb.r, rgb.g, rgb.b],
    linear: [linear.r, linear.g, linear.b],
    oklab: [oklab.l, oklab.a, oklab.b],
    oklch: [oklch.l, oklch.c, num(oklch.h)],
    lab: [lab.l, lab.a, lab.b],
    lch: [lch.l, lch.c, num(lch.h)],
    displayP3: [p3.r, p3.g, p3.b],
    xyz: [xyz.x, xyz.y, xyz.z],
    hsl: [num(hsl.h), num(hsl.s), num(hsl.l)],
    hsb: [num(hsv.h), num(hsv.s), num(hsv.v)],
  };
}

const colors = [
  ...srgbInputs.map(([r, g, b]) => ({ from: 'sRGB', ...describe({ mode: 'rgb', r, g, b }) })),
  ...p3Inputs.map(([r, g, b]) => {
    const asSRGB = culori.converter('rgb')({ mode: 'p3', r, g, b });
    return { from: 'displayP3', p3Input: [r, g, b], ...describe(asSRGB) };
  }),
];

// One colour a line keeps the file readable in a diff.
const generator = `culori ${require('culori/package.json').version}`;
process.stdout.write(`{"generator": ${JSON.stringify(generator)}, "colors": [\n` +
  colors.map((c) => JSON.stringify(c)).join(',\n') + '\n]}\n');
