// Times the page, with its SIMD module and with the plain one, against qxgpx-convert -j 1 on the
// same generated log, interleaved in one run, and watches the worker's memory while it converts.
// Usage: node bench/web/compare.mjs [NATIVE_BUILD [ROWS [RUNS]]]   (defaults: build/release 1000000 3)
// Needs the web build (cmake --preset web && cmake --build --preset web; QXGPX_WEB_BUILD names
// another, such as one from before a change) and the npm packages of tests/web (npm ci
// --prefix tests/web).
import {spawnSync} from 'node:child_process';
import {existsSync, readFileSync, rmSync, statSync} from 'node:fs';
import {join, resolve} from 'node:path';
import {gzipSync} from 'node:zlib';

const [nativeArg = 'build/release', rowsArg = '1000000', runsArg = '3'] = process.argv.slice(2);
process.env.QXGPX_NATIVE_BUILD = resolve(nativeArg);
const support = await import('../../tests/web/support.mjs');
const {describe, dropFiles, launchBrowser, openPage, serveDist, temporaryFolder, webBuild} = support;
const rows = Number(rowsArg);
const runs = Number(runsArg);
const work = temporaryFolder('qxgpx-bench-');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mb = (bytes) => (bytes / 1e6).toFixed(1);

const log = support.generateLog(work, rows);
const logBytes = statSync(log).size;

// qxgpx-convert -j 1, whole process, through /usr/bin/time -v, three ways: as a user runs it,
// with the summary, which measures every track as the page does; with --report, which writes
// the report the page offers; and with -q, which measures nothing.
const nativeWays = {
  'qxgpx-convert -f -j 1': [],
  'qxgpx-convert -f -j 1 --report FILE': ['--report', join(work, 'native.csv')],
  'qxgpx-convert -q -f -j 1': ['-q'],
};
const native = Object.fromEntries(Object.keys(nativeWays).map((way) => [way, []]));
const out = join(work, 'native.gpx');
let gpxBytes = 0;
function timeNative(way) {
  const run = spawnSync('/usr/bin/time', ['-v', support.convertProgram, ...nativeWays[way], '-f', '-j', '1', log, '-o', out],
                        {encoding: 'utf8'});
  if (run.status !== 0) throw new Error(run.stderr);
  gpxBytes = statSync(out).size;
  const field = (name) => run.stderr.match(new RegExp(`${name}: (.*)`))[1];
  const [m, s] = field('Elapsed \\(wall clock\\) time \\(h:mm:ss or m:ss\\)').split(':').map(Number);
  return {seconds: m * 60 + s, rssKb: Number(field('Maximum resident set size \\(kbytes\\)'))};
}

// The page: from the press of 開始轉換 to the save link, with the worker's heap sampled meanwhile;
// with the SIMD module, and with the plain one a browser without SIMD gets.
const browser = await launchBrowser();
const server = await serveDist();
const withoutSimd = () => {
  WebAssembly.validate = () => false;
};
// A build from before the SIMD module has the plain one only.
const hasSimd = existsSync(join(webBuild, 'dist/qxgpx_engine_simd.wasm'));
const timed = hasSimd ? {simd: [], plain: []} : {plain: []};
try {
  // A page run first in each context, untimed, so that the browser has the module compiled
  // whole, as for a page opened again; then interleaved, so that all three see the machine
  // alike, each page run in a page of its own, which the GPX of the runs before does not fill.
  const contexts = {};
  for (const kind of Object.keys(timed)) {
    contexts[kind] = await openPage(browser, server.url, {init: kind === 'plain' ? withoutSimd : null});
    await timePage(contexts[kind].page);
  }
  for (let i = 0; i < runs; ++i) {
    for (const way of Object.keys(nativeWays)) native[way].push(timeNative(way));
    for (const kind of Object.keys(timed)) {
      const {page: before} = contexts[kind];
      const page = await before.browserContext().newPage();
      if (kind === 'plain') await page.evaluateOnNewDocument(withoutSimd);
      await page.evaluateOnNewDocument(() => {
        Object.defineProperty(window, 'showSaveFilePicker', {value: undefined, configurable: true});
      });
      await page.goto(server.url);
      await page.waitForSelector('body[data-ready="true"]', {timeout: 20000});
      await before.close();
      contexts[kind].page = page;
      const engine = await page.$eval('body', (body) => body.dataset.engine || 'plain');
      if (engine !== kind) throw new Error(`the page took the ${engine} module, not the ${kind} one`);
      timed[kind].push(await timePage(page));
    }
  }
  for (const {downloads} of Object.values(contexts)) downloads.remove();
} finally {
  server.close();
  await browser.close();
  rmSync(work, {recursive: true, force: true});
}

async function timePage(tab) {
  await dropFiles(tab, [log]);
  const [worker] = tab.workers();
  let heapPeak = 0;
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      const {usedSize} = await worker.client.send('Runtime.getHeapUsage');
      heapPeak = Math.max(heapPeak, usedSize);
      await new Promise((done) => setTimeout(done, 25));
    }
  })();
  const seconds = await tab.evaluate(() => new Promise((done) => {
    const before = document.querySelectorAll('.result[data-state]').length;
    const started = performance.now();
    const watch = new MutationObserver(() => {
      if (document.querySelectorAll('.result[data-state]').length > before) {
        watch.disconnect();
        done((performance.now() - started) / 1000);
      }
    });
    watch.observe(document.getElementById('results'), {subtree: true, attributes: true, childList: true});
    document.getElementById('convert').click();
  }));
  sampling = false;
  await sampler;
  const shown = await describe((await tab.$$('.result'))[0]);
  if (shown.state !== 'done') throw new Error(shown.status);
  return {seconds, heapPeak, wasmMemory: shown.wasmMemory};
}

const single = readFileSync(join(webBuild, 'qxgpx.html'));
const nativeSeconds = Object.fromEntries(Object.entries(native).map(([way, r]) => [way, median(r.map((x) => x.seconds))]));
const ways = Object.keys(nativeWays);
console.log(`log: ${rows.toLocaleString('en')} rows, ${mb(logBytes)} MB; GPX ${mb(gpxBytes)} MB; median of ${runs}`);
console.log(`| | time | MB/s of source | peak memory | ${ways.map((way) => `against ${way.replace(' FILE', '')}`).join(' | ')} |`);
console.log(`|---|---|---|---|${ways.map(() => '---|').join('')}`);
for (const way of ways) {
  console.log(`| ${way} | ${nativeSeconds[way].toFixed(2)} s | ${mb(logBytes / nativeSeconds[way])} | ` +
              `${mb(Math.max(...native[way].map((r) => r.rssKb)) * 1024)} MB (RSS) |${ways.map(() => ' |').join('')}`);
}
for (const [kind, page] of Object.entries(timed)) {
  const seconds = median(page.map((r) => r.seconds));
  console.log(`| the page (worker, chromium), ${kind} module | ${seconds.toFixed(2)} s | ${mb(logBytes / seconds)} | ` +
              `JS heap ${mb(Math.max(...page.map((r) => r.heapPeak)))} MB + WebAssembly memory ` +
              `${mb(Math.max(...page.map((r) => r.wasmMemory)))} MB | ` +
              `${ways.map((way) => `${(seconds / nativeSeconds[way]).toFixed(2)}×`).join(' | ')} |`);
}
const size = (name) => {
  const bytes = readFileSync(join(webBuild, 'dist', name));
  return `${name}: ${bytes.length.toLocaleString('en')} bytes (${gzipSync(bytes).length.toLocaleString('en')} gzipped)`;
};
console.log([size('qxgpx_engine.wasm'), ...(hasSimd ? [size('qxgpx_engine_simd.wasm')] : []),
             `qxgpx.html: ${single.length.toLocaleString('en')} bytes`].join('; '));
