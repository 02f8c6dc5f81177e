// Times the page against qxgpx-convert on the same generated log, in one run, and watches the
// worker's memory while it converts.
// Usage: node bench/web/compare.mjs [NATIVE_BUILD [ROWS [RUNS]]]   (defaults: build/release 1000000 3)
// Needs the web build (cmake --preset web && cmake --build --preset web) and the npm packages
// of tests/web (npm ci --prefix tests/web).
import {spawnSync} from 'node:child_process';
import {readFileSync, rmSync, statSync} from 'node:fs';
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

// qxgpx-convert, whole process, through /usr/bin/time -v.
const native = [];
for (let i = 0; i < runs; ++i) {
  const out = join(work, 'native.gpx');
  const run = spawnSync('/usr/bin/time', ['-v', support.convertProgram, '-q', '-f', '-j', '1', log, '-o', out],
                        {encoding: 'utf8'});
  if (run.status !== 0) throw new Error(run.stderr);
  const field = (name) => run.stderr.match(new RegExp(`${name}: (.*)`))[1];
  const [m, s] = field('Elapsed \\(wall clock\\) time \\(h:mm:ss or m:ss\\)').split(':').map(Number);
  native.push({seconds: m * 60 + s, rssKb: Number(field('Maximum resident set size \\(kbytes\\)'))});
}
const gpxBytes = statSync(join(work, 'native.gpx')).size;

// The page: from the press of 開始轉換 to the save link, with the worker's heap sampled meanwhile.
const browser = await launchBrowser();
const server = await serveDist();
const page = [];
try {
  const {page: tab, downloads} = await openPage(browser, server.url);
  for (let i = 0; i < runs; ++i) {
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
    page.push({seconds, heapPeak, wasmMemory: shown.wasmMemory});
  }
  downloads.remove();
} finally {
  server.close();
  await browser.close();
  rmSync(work, {recursive: true, force: true});
}

const wasm = readFileSync(join(webBuild, 'dist/qxgpx_engine.wasm'));
const single = readFileSync(join(webBuild, 'qxgpx.html'));
const nativeSeconds = median(native.map((r) => r.seconds));
const pageSeconds = median(page.map((r) => r.seconds));
console.log(`log: ${rows.toLocaleString('en')} rows, ${mb(logBytes)} MB; GPX ${mb(gpxBytes)} MB; median of ${runs}`);
console.log('| | time | MB/s of source | peak memory |');
console.log('|---|---|---|---|');
console.log(`| qxgpx-convert -q -f -j 1 | ${nativeSeconds.toFixed(2)} s | ${mb(logBytes / nativeSeconds)} | ` +
            `${mb(Math.max(...native.map((r) => r.rssKb)) * 1024)} MB (RSS) |`);
console.log(`| the page (worker, chromium) | ${pageSeconds.toFixed(2)} s | ${mb(logBytes / pageSeconds)} | ` +
            `JS heap ${mb(Math.max(...page.map((r) => r.heapPeak)))} MB + WebAssembly memory ` +
            `${mb(Math.max(...page.map((r) => r.wasmMemory)))} MB |`);
console.log(`page / command line: ${(pageSeconds / nativeSeconds).toFixed(2)}×`);
console.log(`qxgpx_engine.wasm: ${wasm.length.toLocaleString('en')} bytes (${gzipSync(wasm).length.toLocaleString('en')} gzipped); ` +
            `qxgpx.html: ${single.length.toLocaleString('en')} bytes`);
