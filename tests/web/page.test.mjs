// The page in Debian's chromium: files dropped on it are converted in its worker, and every
// GPX it saves is compared byte for byte with qxgpx-convert's for the same log and settings.
import assert from 'node:assert/strict';
import {readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, describe as suite, test} from 'node:test';

import {
  convert, convertNatively, describe, dropFiles, generateLog, launchBrowser, openPage, root,
  serveDist, setSettings, sha256, singleFileUrl, temporaryFolder,
} from './support.mjs';

const corpusFolder = join(root, 'tests/fuzz_corpus/run');
const exampleLog = join(root, 'tests/data/example.csv');
const workedExample = join(root, 'tests/data/worked_example.csv');

let browser;
let server;
let work;
const opened = [];

before(async () => {
  browser = await launchBrowser();
  server = await serveDist();
  work = temporaryFolder();
});

after(async () => {
  for (const {downloads} of opened) downloads.remove();
  server?.close();
  await browser?.close();
  if (work) rmSync(work, {recursive: true, force: true});
});

async function open(url = server.url, options) {
  const session = await openPage(browser, url, options);
  opened.push(session);
  return session;
}

// A log of the run corpus: its first line holds the settings, "filter|min|max|step|zone|...";
// only the first group is used, since the page's form is locked during a run.
function corpusCase(name) {
  const text = readFileSync(join(corpusFolder, name));
  const end = text.indexOf(0x0a);
  const [filter, min, max, step, zone] = text.subarray(0, end).toString('latin1').replace(/\r$/, '').split('|');
  const log = join(work, `${name}.csv`);
  writeFileSync(log, text.subarray(end + 1));
  return {name, log, settings: {filter: filter !== '0', min, max, step, zone}};
}

// Checks one result of the page against qxgpx-convert for the same log and settings.
async function expectSameAsCommandLine(downloads, result, log, settings) {
  const shown = await describe(result);
  const native = convertNatively(log, settings);
  if (native.status === 2) {
    // A setting the command line refuses: the page names it and saves nothing.
    assert.equal(shown.state, 'failed', `${log}: ${shown.status}`);
    assert.equal(shown.saveName, null);
    return shown;
  }
  assert.equal(native.status, 0, native.stderr);
  if (shown.state === 'failed' && /不是 QX-318K 的軌跡記錄/.test(shown.status)) {
    // No row of the log is a point: the command line writes an empty GPX, the page says so.
    assert.equal(shown.rows.length, 0);
    assert.doesNotMatch(native.bytes.toString('latin1'), /<trk>/);
    return shown;
  }
  assert.equal(shown.state, 'done', `${log}: ${shown.status}`);
  const saved = await downloads.save(await result.$('a.save'));
  assert.equal(saved.name, shown.saveName);
  assert.ok(readFileSync(saved.path).equals(native.bytes), `${log}: the saved GPX differs`);
  return shown;
}

suite('the form', () => {
  test('opens with the window\'s defaults, zones and labels', async () => {
    const {page} = await open();
    const form = await page.evaluate(() => ({
      direct: getComputedStyle(document.getElementById('direct-row')).display,
      caption: document.getElementById('caption').textContent,
      step: document.getElementById('step').value,
      zone: document.getElementById('zone').value,
      zones: [...document.getElementById('zone').options].map((o) => o.value),
      filter: document.getElementById('filter').checked,
      min: document.getElementById('min').value,
      max: document.getElementById('max').value,
      labels: [...document.querySelectorAll('#settings label, #settings span')].map((l) => l.textContent),
      button: document.getElementById('convert').textContent,
    }));
    assert.equal(form.caption, 'GPS資料轉檔 for QX-318K  Version 0.6.9');
    assert.deepEqual([form.step, form.zone, form.filter, form.min, form.max], ['60', '+08:00', true, '2', '80']);
    assert.equal(form.zones.length, 52);
    assert.deepEqual([form.zones[0], form.zones[1], form.zones[24], form.zones[40], form.zones[51]],
                     ['-12:00', '-12:30', '+00:00', '+08:00', '+13:30']);
    assert.ok(!form.zones.includes('-00:30'));
    for (const label of ['相隔多久(分鐘)以上視為不同航段', '軌跡所在時區', '自動忽略: 小於',
                         'km/h   或   大於', 'km/h 的航點資料']) {
      assert.ok(form.labels.includes(label), label);
    }
    assert.equal(form.button, '開始轉換');
    // Without a save picker the choice to write while converting is not offered.
    assert.equal(form.direct, 'none');
  });

  test('puts 60 back for a step of 0 or less, as the window does', async () => {
    const {page} = await open();
    for (const [text, shown] of [['0', '60'], ['-5', '60'], ['', '60'], ['abc', '60'],
                                 ['12abc', '12abc'], ['0.5', '0.5'], [' 15', ' 15']]) {
      await setSettings(page, {step: text});
      assert.equal(await page.$eval('#step', (field) => field.value), shown, text);
    }
    // Typed key by key, the text is checked at every change.
    await page.$eval('#step', (field) => { field.value = ''; });
    await page.type('#step', '-5');
    assert.equal(await page.$eval('#step', (field) => field.value), '605');
  });
});

suite('conversions, compared with qxgpx-convert', () => {
  test('the worked example: file, table and picture', async () => {
    const {page, downloads} = await open();
    await dropFiles(page, [workedExample]);
    const [result] = await convert(page, 1);
    const shown = await expectSameAsCommandLine(downloads, result, workedExample, {});
    const saved = await downloads.save(await result.$('a.save'));
    assert.ok(readFileSync(saved.path).equals(readFileSync(join(root, 'tests/data/worked_example.gpx'))));
    assert.equal(shown.status, '轉換完成!!!');
    assert.equal(shown.saveName, 'worked_example.gpx');
    assert.deepEqual(shown.rows, [
      ['ZUVLOG_2008012801', '2008-01-28 07:00:00', '2008-01-28 07:01:00', '2'],
      ['ZUVLOG_2008012802', '2008-01-28 09:30:00', '2008-01-28 09:30:00', '1'],
    ]);
    assert.deepEqual(shown.totals, ['共 2 條軌跡', '略過 1 行', '3']);
    assert.deepEqual([shown.lines, shown.starts, shown.ends], [2, 2, 2]);
    assert.equal(await page.$eval('#status', (e) => e.textContent), '轉換完成!!!');
    assert.deepEqual(page.problems, []);
  });

  test('every log of the run corpus, several dropped at once', async () => {
    const {page, downloads} = await open();
    const zones = await page.$$eval('#zone option', (options) => options.map((o) => o.value));
    const groups = new Map();
    for (const name of readdirSync(corpusFolder).sort()) {
      const entry = corpusCase(name);
      // The zone is chosen from the list; a zone outside it is the command line's to refuse.
      if (!zones.includes(entry.settings.zone)) continue;
      const key = JSON.stringify(entry.settings);
      groups.set(key, [...(groups.get(key) || []), entry]);
    }
    let compared = 0;
    for (const entries of groups.values()) {
      await setSettings(page, entries[0].settings);
      await dropFiles(page, entries.map((entry) => entry.log));
      const results = await convert(page, entries.length);
      for (const [i, entry] of entries.entries()) {
        const shown = await expectSameAsCommandLine(downloads, results[i], entry.log, entry.settings);
        assert.equal(shown.name, `${entry.name}.csv`);
        ++compared;
      }
    }
    assert.ok(compared >= readdirSync(corpusFolder).length - 1);
  });

  test('other settings: zone, step, filter off and limits', async () => {
    const {page, downloads} = await open();
    const logs = [exampleLog, corpusCase('realistic').log, corpusCase('year_ends').log];
    for (const settings of [{zone: '-03:30', step: '5', filter: false},
                            {zone: '+13:30', step: '1', filter: true, min: '5', max: '50'},
                            {zone: '-12:00', step: '0.4', filter: true, min: '2.5', max: '1e2'}]) {
      await setSettings(page, settings);
      await dropFiles(page, logs);
      const results = await convert(page, logs.length);
      for (const [i, log] of logs.entries()) {
        await expectSameAsCommandLine(downloads, results[i], log, settings);
      }
    }
  });

  test('the table and the picture agree with the file', async () => {
    const log = generateLog(work, 20000, 3);
    const settings = {zone: '-03:30'};
    const {page, downloads} = await open();
    await setSettings(page, settings);
    await dropFiles(page, [log]);
    const [result] = await convert(page, 1);
    await expectSameAsCommandLine(downloads, result, log, settings);
    // Each track of the file: its name, points and first and last times, shown in the zone.
    const gpx = convertNatively(log, settings).bytes.toString('latin1');
    const local = (utc) => new Date(Date.parse(utc) - 3.5 * 3600e3).toISOString().slice(0, 19).replace('T', ' ');
    const expected = gpx.split('<trk>').slice(1).map((track) => {
      const times = [...track.matchAll(/<time>([^<]*)<\/time>/g)].map((m) => m[1]);
      return [/<name>([^<]*)<\/name>/.exec(track)[1], times.length ? local(times[0]) : '',
              times.length ? local(times.at(-1)) : '', times.length.toLocaleString('en')];
    });
    const shown = await describe(result);
    assert.ok(expected.some((row) => Number(row[3].replace(/,/g, '')) > 256), 'a track longer than its samples');
    assert.deepEqual(shown.rows, expected);
    const drawn = await result.$$eval('svg polyline', (lines) => lines.map((line) => line.points.numberOfItems));
    assert.equal(drawn.length, expected.filter((row) => row[3] !== '0').length);
    assert.ok(drawn.every((count) => count >= 1 && count <= 257), drawn.join(' '));
  });

  test('a generated log of 1,000,000 rows', async () => {
    const log = generateLog(work, 1000000);
    const {page, downloads} = await open();
    await dropFiles(page, [log]);
    const [result] = await convert(page, 1, 300000);
    const shown = await describe(result);
    assert.equal(shown.state, 'done', shown.status);
    const saved = await downloads.save(await result.$('a.save'));
    const native = join(work, 'generated.gpx');
    writeFileSync(native, convertNatively(log).bytes);
    assert.equal(await sha256(saved.path), await sha256(native));
    rmSync(saved.path);
  });
});

suite('stopping and failures', () => {
  test('Stop halfway ends the run and saves nothing', async () => {
    const log = generateLog(work, 300000, 2);
    const {page} = await open(`${server.url}?slice=65536`);
    await dropFiles(page, [log, exampleLog]);
    await page.evaluate(() => {
      const progress = document.getElementById('progress');
      new MutationObserver(() => {
        if (progress.value >= 0.5 && !document.getElementById('stop').disabled) {
          window.liveAtStop = [document.getElementById('status').textContent,
                               document.getElementById('points').textContent];
          document.getElementById('stop').click();
        }
      }).observe(progress, {attributes: true});
    });
    const results = await convert(page, 2);
    const [stopped, queued] = await Promise.all(results.map(describe));
    assert.equal(stopped.state, 'stopped');
    assert.equal(queued.state, 'stopped');
    assert.equal(stopped.saveName, null);
    assert.equal(queued.saveName, null);
    const share = await page.$eval('#progress', (progress) => progress.value);
    assert.ok(share >= 0.5 && share < 1, `stopped at ${share}`);
    assert.equal(await page.$eval('#status', (e) => e.textContent), '已停止');
    // The live line showed the track being written and its points.
    const [track, points] = await page.evaluate(() => window.liveAtStop);
    assert.match(track, /^正在產生航段:ZUVLOG_\d{10}$/);
    assert.match(points, /^\d+ 航點$/);
  });

  test('says what failed, in Chinese, and saves nothing', async () => {
    const {page} = await open();
    await page.click('#convert');
    assert.match(await page.$eval('#status', (e) => e.textContent), /請先把來源檔/);

    await setSettings(page, {max: 'fast'});
    await dropFiles(page, [exampleLog]);
    let [result] = await convert(page, 1);
    let shown = await describe(result);
    assert.equal(shown.state, 'failed');
    assert.match(shown.status, /fast/);
    assert.equal(shown.saveName, null);

    await setSettings(page, {max: '80'});
    const gone = join(work, 'gone.csv');
    writeFileSync(gone, readFileSync(exampleLog));
    await dropFiles(page, [gone]);
    rmSync(gone);
    [result] = await convert(page, 1);
    shown = await describe(result);
    assert.equal(shown.state, 'failed');
    assert.equal(shown.status, '讀取來源檔「gone.csv」時發生錯誤');
    assert.equal(shown.saveName, null);

    await dropFiles(page, [join(root, 'packaging/qxgpx.png')]);
    [result] = await convert(page, 1);
    shown = await describe(result);
    assert.equal(shown.state, 'failed');
    assert.equal(shown.status, '來源檔「qxgpx.png」不是 QX-318K 的軌跡記錄(沒有任何一行是航點資料)');
    assert.equal(shown.saveName, null);
  });
});

suite('other ways to open and save', () => {
  test('the single file works opened from disk', async () => {
    const {page, downloads} = await open(singleFileUrl());
    assert.ok(page.url().startsWith('file://'));
    await dropFiles(page, [workedExample, exampleLog]);
    const results = await convert(page, 2);
    await expectSameAsCommandLine(downloads, results[0], workedExample, {});
    await expectSameAsCommandLine(downloads, results[1], exampleLog, {});
    assert.deepEqual(page.problems, []);
  });

  test('the file chooser, and the GPX streamed to the file chosen where the browser can', async () => {
    const {page} = await open(server.url, {streaming: true});
    // The save dialog stands in as a file of the page's private storage, written the same way.
    await page.evaluate(() => {
      window.showSaveFilePicker = async ({suggestedName}) => {
        window.pickedName = suggestedName;
        const folder = await navigator.storage.getDirectory();
        return folder.getFileHandle(suggestedName, {create: true});
      };
    });
    assert.notEqual(await page.$eval('#direct-row', (row) => getComputedStyle(row).display), 'none');
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#drop')]);
    await chooser.accept([exampleLog]);
    const [result] = await convert(page, 1);
    const shown = await describe(result);
    assert.equal(shown.state, 'done', shown.status);
    assert.equal(shown.saveName, null);
    assert.equal(await page.evaluate(() => window.pickedName), 'example.gpx');
    const written = await page.evaluate(async () => {
      const folder = await navigator.storage.getDirectory();
      const file = await (await folder.getFileHandle('example.gpx')).getFile();
      return Array.from(new Uint8Array(await file.arrayBuffer()));
    });
    assert.ok(Buffer.from(written).equals(convertNatively(exampleLog).bytes));
  });
});
