// Where the page's time goes, in Chromium, against qxgpx-convert -j 1 (with its summary) on the
// same generated log, interleaved: the module's start (the page opened until it is ready), the
// press of 開始轉換 until the first slice's progress, the slices, the last slice until the
// worker's result reaches the page (the finish, the report, the Blobs), and the result shown
// (the table and the picture), each the median of the runs; then where one profiled run's
// worker and the page's thread spent their time (WebAssembly, JS, garbage collection, idle).
// Usage: node bench/web/phases.mjs [NATIVE_BUILD [ROWS [RUNS [WEB_BUILD...]]]]
//   (defaults: build/release 1000000 5 build/web/web); several web builds (one from before a
//   change, say, copied elsewhere) are run in turn, run by run, in one session.
import {spawnSync} from 'node:child_process';
import {createReadStream, existsSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {loadavg} from 'node:os';
import {extname, join, resolve} from 'node:path';

const [nativeArg = 'build/release', rowsArg = '1000000', runsArg = '5', ...buildArgs] = process.argv.slice(2);
process.env.QXGPX_NATIVE_BUILD = resolve(nativeArg);
const support = await import('../../tests/web/support.mjs');
const {dropFiles, launchBrowser, temporaryFolder} = support;
const builds = buildArgs.length > 0 ? buildArgs.map((build) => resolve(build)) : [support.webBuild];
const rows = Number(rowsArg);
const runs = Number(runsArg);
const work = temporaryFolder('qxgpx-phases-');
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const log = support.generateLog(work, rows);

function timeNative() {
  const started = process.hrtime.bigint();
  const run = spawnSync(support.convertProgram, ['-f', '-j', '1', log, '-o', join(work, 'native.gpx')]);
  if (run.status !== 0) throw new Error(String(run.stderr));
  return Number(process.hrtime.bigint() - started) / 1e9;
}

// Before the page's scripts: notes when the worker's messages reach the page and how long the
// picture takes (runPage wraps drawTracks, a global the page looks up as it draws).
function watchPhases() {
  const marks = {};
  window.qxgpxMarks = marks;
  const Original = window.Worker;
  window.Worker = function (...args) {
    const worker = new Original(...args);
    worker.addEventListener('message', ({data}) => {
      const now = performance.now();
      if (data.type === 'progress') {
        marks.firstProgress ??= now;
        marks.lastProgress = now;
      } else if (data.type === 'done') {
        marks.done = now;
      }
    });
    return worker;
  };
  window.Worker.prototype = Original.prototype;
}

async function openReady(context, url) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'showSaveFilePicker', {value: undefined, configurable: true});
  });
  await page.evaluateOnNewDocument(watchPhases);
  const opened = Date.now();
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', {timeout: 120000});
  return {page, start: (Date.now() - opened) / 1000};
}

async function runPage(page) {
  await dropFiles(page, [log]);
  return page.evaluate(() => new Promise((done) => {
    const marks = window.qxgpxMarks;
    for (const key of Object.keys(marks)) delete marks[key];
    const draw = window.drawTracks;
    window.drawTracks = (...args) => {
      const begun = performance.now();
      draw(...args);
      marks.picture = performance.now() - begun;
      window.drawTracks = draw;
    };
    const started = performance.now();
    const watch = new MutationObserver(() => {
      if (!document.querySelector('.result[data-state]')) return;
      watch.disconnect();
      const end = performance.now();
      const s = (ms) => ms / 1000;
      done({
        whole: s(end - started),
        firstSlice: s(marks.firstProgress - started),
        slices: s(marks.lastProgress - marks.firstProgress),
        finish: s(marks.done - marks.lastProgress),
        shown: s(end - marks.done),
        picture: s(marks.picture ?? 0),
      });
    });
    watch.observe(document.getElementById('results'), {subtree: true, attributes: true, childList: true});
    document.getElementById('convert').click();
  }));
}

// Self time of a thread's profile by kind: the module's code, each JS function, the collector,
// and idle (waiting for a slice or a message).
function selfTime(profile) {
  const nodes = new Map(profile.nodes.map((node) => [node.id, node.callFrame]));
  const kinds = new Map();
  profile.samples.forEach((id, i) => {
    const frame = nodes.get(id);
    const name = frame.functionName || '(anonymous)';
    const kind = frame.url.includes('wasm') || /^\$|^wasm-function/.test(name) ? 'WebAssembly'
        : name.startsWith('(') ? name : `JS ${name}`;
    kinds.set(kind, (kinds.get(kind) || 0) + profile.timeDeltas[i] / 1e3);
  });
  return [...kinds].sort((a, b) => b[1] - a[1]).slice(0, 12);
}

// Serves one build's dist/ on a free port of 127.0.0.1.
async function serve(build) {
  const dist = join(build, 'dist');
  const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html';
    const file = join(dist, name);
    if (!file.startsWith(dist) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[extname(file)] || 'text/css'});
    createReadStream(file).pipe(response);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}

const browser = await launchBrowser();
const pages = [];
const fmt = (seconds) => `${(seconds * 1000).toFixed(0)} ms`;
try {
  for (const build of builds) {
    const server = await serve(build);
    const context = await browser.createBrowserContext();
    // A run first, untimed, so that the browser has the module compiled, as for a page opened again.
    const {page} = await openReady(context, server.url);
    await runPage(page);
    pages.push({build, server, context, page, runs: []});
  }
  const native = [];
  const loads = [loadavg()[0]];
  for (let i = 0; i < runs; ++i) {
    native.push(timeNative());
    for (const tab of pages) {
      await tab.page.close();
      const opened = await openReady(tab.context, tab.server.url);
      tab.page = opened.page;
      tab.runs.push({...(await runPage(tab.page)), start: opened.start});
    }
    loads.push(loadavg()[0]);
  }
  const nativeSeconds = median(native);
  console.log(`${rows.toLocaleString('en')} rows, median of ${runs}, the builds in turn; ` +
              `load (1 min) ${Math.min(...loads).toFixed(1)}-${Math.max(...loads).toFixed(1)}`);
  console.log(`qxgpx-convert -f -j 1: ${fmt(nativeSeconds)}`);
  const keys = ['start', 'whole', 'firstSlice', 'slices', 'finish', 'shown', 'picture'];
  console.log(`| web build | against -j 1 | ${keys.join(' | ')} |`);
  console.log(`|---|---|${keys.map(() => '---|').join('')}`);
  for (const tab of pages) {
    const whole = median(tab.runs.map((r) => r.whole));
    console.log(`| ${tab.build} | ${(whole / nativeSeconds).toFixed(2)}× | ` +
                `${keys.map((key) => fmt(median(tab.runs.map((r) => r[key])))).join(' | ')} |`);
  }
  for (const tab of pages) {
    await tab.page.close();
    const {page} = await openReady(tab.context, tab.server.url);
    tab.page = page;
    await dropFiles(page, [log]);
    const [worker] = page.workers();
    const threads = {'the worker': worker.client, "the page's thread": await page.createCDPSession()};
    for (const client of Object.values(threads)) {
      await client.send('Profiler.enable');
      await client.send('Profiler.setSamplingInterval', {interval: 200});
      await client.send('Profiler.start');
    }
    await runPage(page);
    for (const [thread, client] of Object.entries(threads)) {
      const {profile} = await client.send('Profiler.stop');
      console.log(`${tab.build}, ${thread}, one profiled run: ` +
                  selfTime(profile).map(([kind, ms]) => `${kind} ${ms.toFixed(0)} ms`).join(', '));
    }
  }
} finally {
  for (const tab of pages) tab.server.close();
  await browser.close();
  rmSync(work, {recursive: true, force: true});
}
