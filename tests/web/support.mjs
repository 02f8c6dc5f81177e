// Shared by the browser tests and the benchmark: Debian's chromium driven by puppeteer-core,
// the page served from the web build, files dropped on it and its saved GPX collected.
import {spawnSync, execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {createReadStream, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync} from 'node:fs';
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

// Finds chromium: QXGPX_CHROMIUM, else the first of its usual names on PATH.
export function chromiumPath() {
  if (env.QXGPX_CHROMIUM) return env.QXGPX_CHROMIUM;
  for (const folder of (env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('chromium is not installed (apt-get install chromium), or set QXGPX_CHROMIUM');
}

export function temporaryFolder(prefix = 'qxgpx-web-') {
  return mkdtempSync(join(tmpdir(), prefix));
}

export async function launchBrowser() {
  const profile = temporaryFolder('qxgpx-chromium-');
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // The sandbox cannot start as root; every other user keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args,
                                          userDataDir: profile});
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm'};

// Serves dist/ on a free port of 127.0.0.1; returns {url, close}.
export async function serveDist() {
  const dist = join(webBuild, 'dist');
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = join(dist, name);
    if (!file.startsWith(dist) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream'});
    createReadStream(file).pipe(response);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}

export const singleFileUrl = () => pathToFileURL(join(webBuild, 'qxgpx.html')).href;

// Opens the page with its downloads going to a fresh folder; returns {page, downloads}.
export async function openPage(browser, url, {streaming = false} = {}) {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  if (!streaming) {
    // Without the save picker the page holds the GPX and offers a save link.
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'showSaveFilePicker', {value: undefined, configurable: true});
    });
  }
  const downloads = new Downloads(await browser.target().createCDPSession());
  await downloads.start();
  await page.goto(url);
  await page.waitForSelector('body[data-ready="true"]', {timeout: 20000});
  page.problems = problems;
  return {page, downloads};
}

// Collects the files the page's save links save, named as the browser would name them.
class Downloads {
  constructor(session) {
    this.session = session;
    this.folder = temporaryFolder('qxgpx-downloads-');
    this.waiting = new Map();
    this.names = new Map();
  }
  async start() {
    this.session.on('Browser.downloadWillBegin', ({guid, suggestedFilename}) => {
      this.names.set(guid, suggestedFilename);
    });
    this.session.on('Browser.downloadProgress', ({guid, state}) => {
      if (state !== 'completed' && state !== 'canceled') return;
      const done = this.waiting.get(guid) || [];
      this.waiting.set(guid, state);
      for (const resolve of done) resolve();
    });
    await this.session.send('Browser.setDownloadBehavior',
                            {behavior: 'allowAndName', downloadPath: this.folder, eventsEnabled: true});
  }
  // Clicks the link and returns {name, path} of the saved file.
  async save(link) {
    const before = new Set(this.names.keys());
    await link.click();
    const started = Date.now();
    let guid;
    while (!guid) {
      guid = [...this.names.keys()].find((key) => !before.has(key));
      if (!guid) {
        if (Date.now() - started > 30000) throw new Error('the save link started no download');
        await new Promise((done) => setTimeout(done, 20));
      }
    }
    const state = this.waiting.get(guid);
    if (typeof state !== 'string') {
      await new Promise((done) => this.waiting.set(guid, [...(state || []), done]));
    }
    if (this.waiting.get(guid) !== 'completed') throw new Error('the download was cancelled');
    return {name: this.names.get(guid), path: join(this.folder, guid)};
  }
  remove() {
    rmSync(this.folder, {recursive: true, force: true});
  }
}

// Drops files on the page's drop zone, as a user dragging them from a file manager does.
export async function dropFiles(page, paths) {
  const input = await page.evaluateHandle(() => {
    const element = document.createElement('input');
    element.type = 'file';
    element.multiple = true;
    element.hidden = true;
    document.body.append(element);
    return element;
  });
  await input.uploadFile(...paths);
  await page.evaluate((element) => {
    const transfer = new DataTransfer();
    for (const file of element.files) transfer.items.add(file);
    element.remove();
    const zone = document.getElementById('drop');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      zone.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: transfer}));
    }
  }, input);
}

// Sets the form as a user would; absent fields keep their value.
export async function setSettings(page, {step, zone, filter, min, max} = {}) {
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
    set('zone', settings.zone);
    set('filter', settings.filter);
    set('min', settings.min);
    set('max', settings.max);
  }, {step, zone, filter, min, max});
}

// Presses 開始轉換 and waits until the page is idle again with `count` more results; returns
// those results in the order they were converted.
export async function convert(page, count, timeout = 120000) {
  const before = await page.$$eval('.result', (items) => items.length);
  await page.click('#convert');
  await page.waitForFunction(
      (n) => document.querySelectorAll('.result[data-state]').length >= n &&
             !document.getElementById('convert').disabled,
      {timeout, polling: 50}, before + count);
  const results = await page.$$('.result');
  return results.slice(0, count).reverse();
}

// What one result shows: its state, status line, save link, table rows and picture.
export function describe(result) {
  return result.evaluate((item) => ({
    name: item.querySelector('.result-name').textContent,
    state: item.dataset.state,
    status: item.querySelector('.result-status').textContent,
    saveName: item.querySelector('a.save')?.download ?? null,
    rows: [...item.querySelectorAll('tbody tr')].map((row) => [...row.cells].map((c) => c.textContent)),
    totals: [...item.querySelectorAll('tfoot td')].map((c) => c.textContent),
    lines: item.querySelectorAll('svg polyline').length,
    starts: item.querySelectorAll('svg circle.start').length,
    ends: item.querySelectorAll('svg rect.end').length,
    wasmMemory: Number(item.dataset.wasmMemory || 0),
  }));
}

// Runs qxgpx-convert on one log with the page's settings; returns {status, bytes, stderr}.
export function convertNatively(source, settings = {}) {
  const folder = temporaryFolder();
  const target = join(folder, 'out.gpx');
  const args = ['-q', '-f', '-o', target];
  // The command line takes a number; the window and the page read the number a text begins with.
  if (settings.step !== undefined) args.push(`--step=${leadingNumberText(settings.step)}`);
  if (settings.zone !== undefined) args.push(`--zone=${settings.zone}`);
  if (settings.filter === false) args.push('--no-filter');
  if (settings.min !== undefined) args.push(`--min=${settings.min}`);
  if (settings.max !== undefined) args.push(`--max=${settings.max}`);
  args.push('--', source);
  const run = spawnSync(convertProgram, args, {encoding: 'buffer'});
  const bytes = existsSync(target) ? readFileSync(target) : null;
  rmSync(folder, {recursive: true, force: true});
  return {status: run.status, bytes, stderr: run.stderr.toString('utf8')};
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
