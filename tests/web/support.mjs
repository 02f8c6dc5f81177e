// Shared by the browser tests and the benchmark: Debian's chromium and firefox-esr driven by
// puppeteer-core (firefox over WebDriver BiDi), the page served from the web build, files
// dropped on it and its saved GPX collected.
import {spawnSync, execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {
  createReadStream, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, statSync,
} from 'node:fs';
import {createRequire} from 'node:module';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {dirname, extname, join, resolve} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

import puppeteer from 'puppeteer-core';

export const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const env = process.env;
export const webBuild = resolve(env.QXGPX_WEB_BUILD || join(root, 'build/web/web'));
export const nativeBuild = resolve(env.QXGPX_NATIVE_BUILD || join(root, 'build/dev'));
export const convertProgram = join(nativeBuild, 'cli/qxgpx-convert');
export const generatorProgram = join(nativeBuild, 'bench/qxgpx-genlog');

// The browsers the tests run in, each through the same cases: QXGPX_BROWSERS, comma-separated,
// else both.
export const browserKinds = () => (env.QXGPX_BROWSERS || 'chromium,firefox').split(',').filter(Boolean);

const browsers = {
  chromium: {variable: 'QXGPX_CHROMIUM', names: ['chromium', 'chromium-browser'], package: 'chromium'},
  firefox: {variable: 'QXGPX_FIREFOX', names: ['firefox-esr', 'firefox'], package: 'firefox-esr'},
};

// Finds a browser's binary: its variable (QXGPX_CHROMIUM, QXGPX_FIREFOX), else the first of its
// usual names on PATH.
export function browserPath(kind) {
  const known = browsers[kind];
  if (!known) throw new Error(`no browser called ${kind}: chromium or firefox`);
  if (env[known.variable]) return env[known.variable];
  for (const folder of (env.PATH || '').split(':')) {
    for (const name of known.names) {
      const candidate = join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error(`${kind} is not installed (apt-get install ${known.package}), or set ${known.variable}`);
}

export const chromiumPath = () => browserPath('chromium');

export function temporaryFolder(prefix = 'qxgpx-web-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

// The UTF-8 locale a desktop session gives its browser, whatever the shell that runs the tests
// has (a fresh system's `su -` sets none): chromium in the C locale saves a download whose
// name it cannot encode as "download".
const browserEnvironment = () => ({...process.env, LC_ALL: 'C.UTF-8'});

export async function launchBrowser(kind = 'chromium') {
  if (kind === 'firefox') {
    // puppeteer-core makes the profile, with the preferences WebDriver BiDi needs, and removes it.
    const browser = await puppeteer.launch({browser: 'firefox', executablePath: browserPath(kind), headless: true,
                                            env: browserEnvironment()});
    browser.kind = kind;
    return browser;
  }
  const profile = temporaryFolder('qxgpx-chromium-');
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // The sandbox cannot start as root; every other user keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args,
                                          userDataDir: profile, env: browserEnvironment()});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, {recursive: true, force: true});
  };
  browser.kind = kind;
  return browser;
}

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm'};

// Serves dist/ on a free port of 127.0.0.1; returns {url, close, served}, served the names
// asked for so far.
export async function serveDist() {
  const dist = join(webBuild, 'dist');
  const served = [];
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    served.push(name);
    const file = join(dist, name);
    if (!file.startsWith(dist) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream'});
    createReadStream(file).pipe(response);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close(), served};
}

export const singleFileUrl = () => pathToFileURL(join(webBuild, 'qxgpx.html')).href;
export const distFileUrl = () => pathToFileURL(join(webBuild, 'dist/index.html')).href;

const guardMilliseconds = 120000;

// Opens the page in a context of its own whose downloads go to a fresh folder, and waits until
// it is ready unless told not to; returns {page, downloads}. `picker`, run before the page's
// scripts, stands in for the browser's save dialog; without it the page has none. `init`, when
// given, runs before the page's scripts too (holdRunEnds, say).
export async function openPage(browser, url, {picker = null, init = null, ready = true} = {}) {
  const downloads = new Downloads();
  const context = await browser.createBrowserContext(
      {downloadBehavior: {policy: 'allow', downloadPath: downloads.folder}});
  const page = await context.newPage();
  // Every wait of puppeteer's, unless a test gives its own, only guards against a page that
  // never gets there: far above what a loaded machine needs.
  page.setDefaultTimeout(guardMilliseconds);
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  // Without the save picker the page holds the GPX and offers a save link.
  await page.evaluateOnNewDocument(picker || (() => {
    Object.defineProperty(window, 'showSaveFilePicker', {value: undefined, configurable: true});
  }));
  if (init) await page.evaluateOnNewDocument(init);
  await page.goto(url);
  if (ready) await page.waitForSelector('body[data-ready="true"]');
  page.problems = problems;
  return {page, downloads};
}

// For openPage's `init`: the page hears of a run's end ("done", "failed", "stopped") only once
// the test calls window.releaseRunEnds(), so that the run is still under way for the page
// whatever the worker's pace; the worker's other messages reach it as they come.
export function holdRunEnds() {
  const held = [];
  let holding = true;
  window.releaseRunEnds = () => {
    holding = false;
    for (const deliver of held.splice(0)) deliver();
  };
  window.Worker = class extends window.Worker {
    set onmessage(handler) {
      super.onmessage = (event) => {
        if (holding && ['done', 'failed', 'stopped'].includes(event.data.type)) held.push(() => handler(event));
        else handler(event);
      };
    }
  };
}

// For openPage's `init`: the last quarter of a log is read only once the page has asked the
// worker to stop, as from a disk that slow, so that a run cannot end before a stop made on the
// way.
export function readsWaitForStop() {
  let stopAsked;
  const asked = new Promise((resolve) => { stopAsked = resolve; });
  const post = Worker.prototype.postMessage;
  Worker.prototype.postMessage = function (message, ...rest) {
    if (message?.type === 'stop') stopAsked();
    return post.call(this, message, ...rest);
  };
  const slice = Blob.prototype.slice;
  Blob.prototype.slice = function (start = 0, ...rest) {
    const part = slice.call(this, start, ...rest);
    part.lastQuarter = start >= this.size * 0.75;
    return part;
  };
  const read = Blob.prototype.arrayBuffer;
  Blob.prototype.arrayBuffer = function () {
    return this.lastQuarter ? asked.then(() => read.call(this)) : read.call(this);
  };
}

// Collects the files the page's save links save, named as the browser names them. Each browser
// writes a download under a name of its own (chromium's "….crdownload", firefox's "….part")
// and gives it its name when it is complete; each file is moved out of the folder once saved,
// so that a second save of the same name is not renamed.
const unfinished = (name) => name.startsWith('.') || /\.(crdownload|part)$/.test(name);

class Downloads {
  constructor() {
    this.folder = temporaryFolder('qxgpx-downloads-');
    this.kept = join(this.folder, '.kept');
    mkdirSync(this.kept);
    this.saved = 0;
  }
  // Clicks the link and returns {name, path} of the saved file.
  async save(link) {
    await link.click();
    const started = Date.now();
    let clickedAgain = false;
    for (;;) {
      const names = readdirSync(this.folder).filter((name) => name !== '.kept');
      const done = names.filter((name) => !unfinished(name));
      if (done.length > 0 && names.every((name) => !unfinished(name)) &&
          statSync(join(this.folder, done[0])).size > 0) {
        if (done.length > 1) throw new Error(`one save link saved ${done.join(', ')}`);
        const path = join(this.kept, String(++this.saved));
        renameSync(join(this.folder, done[0]), path);
        return {name: done[0], path};
      }
      // Chromium now and then drops a download begun right after another finished; a second
      // click saves it, and a click that saved twice fails above.
      if (!clickedAgain && names.length === 0 && Date.now() - started > 5000) {
        clickedAgain = true;
        await link.click();
      }
      if (Date.now() - started > 60000) throw new Error('the save link saved no file');
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }
  remove() {
    rmSync(this.folder, {recursive: true, force: true});
  }
}

// Drops files on the page's drop zone, as a user dragging them from a file manager does;
// `names`, when given, are the names the files are dropped under (a name no disk here can hold).
export async function dropFiles(page, paths, names = []) {
  const input = await page.evaluateHandle(() => {
    const element = document.createElement('input');
    element.type = 'file';
    element.multiple = true;
    element.hidden = true;
    document.body.append(element);
    return element;
  });
  await input.uploadFile(...paths);
  await page.evaluate((element, names) => {
    const transfer = new DataTransfer();
    [...element.files].forEach((file, i) => {
      transfer.items.add(names[i] === undefined ? file : new File([file], names[i], {type: file.type}));
    });
    element.remove();
    const zone = document.getElementById('drop');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      zone.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: transfer}));
    }
  }, input, names);
}

// Sets the form as a user would; absent fields keep their value.
export async function setSettings(page, {step, zone, filter, min, max, speedExtension, shift, maxJump,
                                          repeatedTimes, emptyTracks, format} = {}) {
  await page.evaluate((settings) => {
    const set = (id, value) => {
      if (value === undefined) return;
      const field = document.getElementById(id);
      if (field.type === 'checkbox') field.checked = value;
      else field.value = value;
      field.dispatchEvent(new Event('input', {bubbles: true}));
      field.dispatchEvent(new Event('change', {bubbles: true}));
    };
    set('step', settings.step);
    // A zone the list lacks (a name, an offset beyond the labels) is typed in the name field,
    // which otherwise stays empty.
    if (settings.zone !== undefined) {
      const listed = [...document.getElementById('zone').options].some((o) => o.value === settings.zone);
      if (listed) set('zone', settings.zone);
      set('zone-name', listed ? '' : settings.zone);
    }
    set('filter', settings.filter);
    set('min', settings.min);
    set('max', settings.max);
    set('speed-extension', settings.speedExtension);
    set('shift', settings.shift);
    // A jump limit checks its box; '' leaves it unchecked.
    if (settings.maxJump !== undefined) {
      set('jump', settings.maxJump !== '');
      if (settings.maxJump !== '') set('max-jump', settings.maxJump);
    }
    set('repeated-times', settings.repeatedTimes);
    set('empty-tracks', settings.emptyTracks);
    set('format', settings.format);
  }, {step, zone, filter, min, max, speedExtension, shift, maxJump, repeatedTimes, emptyTracks, format});
}

// Presses 開始轉換 and waits until the page is idle again with `count` more results; returns
// those results, which the page lists first, in the order the files were chosen.
export async function convert(page, count, timeout = guardMilliseconds) {
  const before = await page.$$eval('.result', (items) => items.length);
  await page.click('#convert');
  await waitUntilIdle(page, before + count, timeout);
  const results = await page.$$('.result');
  return results.slice(0, count);
}

// Waits until the page has `count` results in all and its conversion has ended.
export async function waitUntilIdle(page, count, timeout = guardMilliseconds) {
  await page.waitForFunction(
      (n) => document.querySelectorAll('.result[data-state]:not([data-state="queued"])').length >= n &&
             !document.getElementById('convert').disabled,
      {timeout, polling: 50}, count);
}

// Runs axe-core in the page as it stands; returns its violations as "rule: element" lines.
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
export async function accessibilityViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const {violations} = await window.axe.run(document, {resultTypes: ['violations']});
    return violations.flatMap((v) => v.nodes.map((node) => `${v.id}: ${node.target.join(' ')}`));
  });
}

// What one result shows: its state, status line, save link, table rows and picture.
export function describe(result) {
  return result.evaluate((item) => ({
    name: item.querySelector('.result-name').textContent,
    state: item.dataset.state,
    status: item.querySelector('.result-status').textContent,
    saveName: item.querySelector('a.save')?.download ?? null,
    rows: [...item.querySelectorAll('.tracks tbody tr')].map((row) => [...row.cells].map((c) => c.textContent)),
    totals: [...item.querySelectorAll('.tracks tfoot td')].map((c) => c.textContent),
    passedOver: [...item.querySelectorAll('.passed tbody tr')].map((row) => [...row.cells].map((c) => c.textContent)),
    passedSummary: item.querySelector('.passed-over summary')?.textContent ?? null,
    reportName: item.querySelector('a.save-report')?.download ?? null,
    more: item.querySelector('.more:not([hidden])')?.textContent ?? null,
    note: item.querySelector('.save-note')?.textContent ?? null,
    lines: item.querySelectorAll('svg polyline').length,
    starts: item.querySelectorAll('svg circle.start').length,
    ends: item.querySelectorAll('svg rect.end').length,
    wasmMemory: Number(item.dataset.wasmMemory || 0),
  }));
}

// Runs qxgpx-convert on one log with the page's settings and --report; returns {status, bytes,
// report, stderr}.
export function convertNatively(source, settings = {}) {
  const folder = temporaryFolder();
  const target = join(folder, 'out.gpx');
  const reportFile = join(folder, 'out.report.csv');
  const args = ['-q', '-f', '-o', target, '--report', reportFile];
  // The command line takes a number; the window and the page read the number a text begins with.
  if (settings.step !== undefined) args.push(`--step=${leadingNumberText(settings.step)}`);
  if (settings.zone !== undefined) args.push(`--zone=${settings.zone}`);
  if (settings.filter === false) args.push('--no-filter');
  if (settings.min !== undefined) args.push(`--min=${settings.min}`);
  if (settings.max !== undefined) args.push(`--max=${settings.max}`);
  if (settings.speedExtension) args.push('--speed-extension');
  // The page's empty field is no shift.
  if (settings.shift) args.push(`--shift=${settings.shift}`);
  if (settings.maxJump) args.push(`--max-jump=${settings.maxJump}`);
  if (settings.repeatedTimes) args.push('--drop-repeated-times');
  if (settings.emptyTracks) args.push('--drop-empty-tracks');
  // The option wins over the target's name, out.gpx.
  if (settings.format !== undefined) args.push(`--format=${settings.format}`);
  args.push('--', source);
  const run = spawnSync(convertProgram, args, {encoding: 'buffer'});
  const bytes = existsSync(target) ? readFileSync(target) : null;
  const report = existsSync(reportFile) ? readFileSync(reportFile) : null;
  rmSync(folder, {recursive: true, force: true});
  return {status: run.status, bytes, report, stderr: run.stderr.toString('utf8')};
}

function leadingNumberText(text) {
  const match = /^[ \t]*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)/.exec(text);
  return match ? match[1] : text;
}

export function sha256(path) {
  return new Promise((done, failed) => {
    const hash = createHash('sha256');
    createReadStream(path).on('data', (data) => hash.update(data)).on('end', () => done(hash.digest('hex')))
        .on('error', failed);
  });
}

// Writes a generated log of `rows` rows with qxgpx-genlog; returns its path.
export function generateLog(folder, rows, seed = 1) {
  const path = join(folder, `generated_${rows}.csv`);
  execFileSync(generatorProgram, ['-n', String(rows), '-s', String(seed), '-o', path]);
  return path;
}

export function filesIn(folder) {
  return readdirSync(folder).sort().map((name) => join(folder, name));
}

// Reads qxgpx-convert's report: the lines passed over as [number, reason, text] and the tracks
// as [name, first, last, points, distance, duration, highest speed], each field as the CSV
// gives it, and the totals by label.
export function parseReport(bytes) {
  const text = bytes.toString('utf8').replace(/^\uFEFF/, '');
  const lines = text.split('\r\n');
  const field = (value) => value.startsWith('"') ? value.slice(1, -1).replace(/""/g, '"') : value;
  const passedOver = [];
  let i = 1;
  for (; lines[i] !== ''; ++i) {
    const first = lines[i].indexOf(',');
    const second = lines[i].indexOf(',', first + 1);
    passedOver.push([lines[i].slice(0, first), lines[i].slice(first + 1, second), field(lines[i].slice(second + 1))]);
  }
  const totals = {};
  for (++i; lines[i] !== ''; ++i) {
    const comma = lines[i].lastIndexOf(',');
    totals[lines[i].slice(0, comma)] = lines[i].slice(comma + 1);
  }
  const tracks = [];
  for (i += 2; i < lines.length && lines[i] !== ''; ++i) tracks.push(lines[i].split(','));
  return {passedOver, totals, tracks};
}
