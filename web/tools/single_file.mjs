// Builds qxgpx.html from dist/: the page with its style, its scripts, the worker and both
// modules inlined, so that it works opened from disk with no server. Checks first that the
// SIMD module's own loader is dist/'s but for the module's name, so that one serves both.
// Usage: node single_file.mjs DIST_FOLDER OUTPUT_FILE SIMD_LOADER
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [dist, output, simdLoader] = process.argv.slice(2);
const read = (name) => readFileSync(join(dist, name));
const loader = read('qxgpx_engine.js').toString('utf8');
if (readFileSync(simdLoader, 'utf8').replaceAll('qxgpx_engine_simd.wasm', 'qxgpx_engine.wasm') !== loader) {
  throw new Error(`${simdLoader} is not qxgpx_engine.js with the SIMD module's name`);
}
let html = read('index.html').toString('utf8');

const replaceOnce = (pattern, text) => {
  if (!html.includes(pattern)) throw new Error(`index.html has no ${pattern}`);
  html = html.replace(pattern, () => text);
};
const script = (name) => {
  const code = read(name).toString('utf8');
  if (/<\/script/i.test(code)) throw new Error(`${name} holds a script end tag`);
  return `<script>\n${code}</script>`;
};
// The worker's source and the module travel as base64, which no HTML parser can cut short.
const data = (id, bytes) =>
  `<script type="application/octet-stream" id="${id}">${Buffer.from(bytes).toString('base64')}</script>`;

replaceOnce('<link rel="stylesheet" href="page.css">', `<style>\n${read('page.css')}</style>`);
const workerSource = Buffer.concat([Buffer.from(loader), Buffer.from('\n'), read('worker.js')]);
replaceOnce('<script src="picture.js"></script>',
            [data('qxgpx-worker', workerSource), data('qxgpx-wasm', read('qxgpx_engine.wasm')),
             data('qxgpx-wasm-simd', read('qxgpx_engine_simd.wasm')), script('picture.js')].join('\n'));
replaceOnce('<script src="page.js"></script>', script('page.js'));
writeFileSync(output, html);
