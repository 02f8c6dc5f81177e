// Builds qxgpx.html from dist/: the page with its style, its scripts, the worker and the
// module inlined, so that it works opened from disk with no server.
// Usage: node single_file.mjs DIST_FOLDER OUTPUT_FILE
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';

const [dist, output] = process.argv.slice(2);
const read = (name) => readFileSync(join(dist, name));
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
const workerSource = Buffer.concat([read('qxgpx_engine.js'), Buffer.from('\n'), read('worker.js')]);
replaceOnce('<script src="picture.js"></script>',
            data('qxgpx-worker', workerSource) + '\n' + data('qxgpx-wasm', read('qxgpx_engine.wasm')) +
                '\n' + script('picture.js'));
replaceOnce('<script src="page.js"></script>', script('page.js'));
writeFileSync(output, html);
