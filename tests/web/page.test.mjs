// The page in Debian's chromium and firefox-esr, the same cases in each: files dropped on it
// are converted in its worker, every GPX it saves is compared byte for byte with
// qxgpx-convert's for the same log and settings, and axe-core finds nothing to fault.
import assert from 'node:assert/strict';
import {readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {after, before, describe as suite, test} from 'node:test';

import {
  accessibilityViolations, browserKinds, convert, convertNatively, describe, distFileUrl, dropFiles,
  generateLog, holdRunEnds, launchBrowser, openPage, parseReport, readsWaitForStop, root, serveDist,
  setSettings, sha256, singleFileUrl, temporaryFolder, waitUntilIdle,
} from './support.mjs';

const corpusFolder = join(root, 'tests/fuzz_corpus/run');
const exampleLog = join(root, 'tests/data/example.csv');
const workedExample = join(root, 'tests/data/worked_example.csv');
const picture = join(root, 'packaging/qxgpx.png');

let server;
let work;
const opened = [];

before(async () => {
  server = await serveDist();
  work = temporaryFolder();
});

after(async () => {
  for (const {downloads} of opened) downloads.remove();
  server?.close();
  if (work) rmSync(work, {recursive: true, force: true});
});

// The logs qxgpx-genlog writes, made once for both browsers.
const generatedLogs = new Map();
function generated(rows, seed = 1) {
  const key = `${rows}/${seed}`;
  if (!generatedLogs.has(key)) generatedLogs.set(key, generateLog(work, rows, seed));
  return generatedLogs.get(key);
}

// A log of `count` tracks of three points each, two hours apart, wandering round Taipei.
function manyTracksLog(count) {
  const path = join(work, `tracks_${count}.csv`);
  const lines = ['Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed'];
  let time = Date.parse('2026-03-01T00:00:00Z');
  for (let t = 0; t < count; ++t) {
    const lon = 121.3 + (t % 60) * 0.01;
    const lat = 24.9 + Math.floor(t / 60) * 0.004;
    for (let p = 0; p < 3; ++p) {
      const stamp = new Date(time + p * 30000).toISOString().slice(0, 19).replace('T', ' ');
      lines.push(`${stamp},${(lon + p * 0.002).toFixed(6)},E,${(lat + p * 0.001).toFixed(6)},N,12.0,20.0`);
    }
    time += 2 * 3600e3;
  }
  writeFileSync(path, lines.join('\r\n') + '\r\n');
  return path;
}

// A log of 1,500 lines passed over among 3,000 points, each reason and what the report must
// show with care: quotes, commas, a tab, a formula, bytes that are no UTF-8, Chinese, a CR alone
// and a line longer than 80 bytes.
function passedOverLog() {
  const path = join(work, 'passed_over.csv');
  const parts = [Buffer.from('Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed\r\n')];
  const bad = [
    'say "hi",to,me', '=HYPERLINK("x")', 'tab\there', '2026-03-01 00:00:00,200.0,E,25.0,N,1,1',
    '2026-03-01 00:00:00,121.5,E,95.0,N,1,1', '測試,資料', `2026-03-01 00:00:00,${'9'.repeat(90)}`,
  ];
  for (let i = 0; i < 3000; ++i) {
    const minute = String(i % 60).padStart(2, '0');
    const hour = String(Math.floor(i / 60) % 24).padStart(2, '0');
    parts.push(Buffer.from(`2026-03-01 ${hour}:${minute}:00,${(121.5 + i * 1e-4).toFixed(6)},E,25.000000,N,12.0,20.0\r\n`));
    if (i % 2 === 0) {
      parts.push(i % 14 === 6 ? Buffer.from([0x62, 0x61, 0x64, 0xff, 0xfe, 0x2c, 0xe6, 0xb8, 0x0d])
                              : Buffer.from(bad[(i / 2) % bad.length] + (i % 4 === 0 ? '\r' : '\n')));
    }
  }
  writeFileSync(path, Buffer.concat(parts));
  return path;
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

// Opens the rest of a result's table, when it lists only its first tracks.
async function showAllTracks(result) {
  const more = await result.$('.more:not([hidden])');
  if (more) await more.click();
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
  if (shown.state === 'failed' && /不是 QX-318K 的軌跡記錄/.test(shown.status)) {
    // No row of the log is a point: the page and the command line fail it alike, saving nothing.
    assert.equal(shown.rows.length, 0);
    assert.equal(native.status, 1, native.stderr);
    assert.match(native.stderr, /不是 QX-318K 的軌跡記錄\(沒有任何一行是航點資料\)/);
    assert.equal(native.bytes, null);
    return shown;
  }
  assert.equal(native.status, 0, native.stderr);
  assert.equal(shown.state, 'done', `${log}: ${shown.status}`);
  const saved = await downloads.save(await result.$('a.save'));
  assert.equal(saved.name, shown.saveName);
  assert.ok(readFileSync(saved.path).equals(native.bytes), `${log}: the saved GPX differs`);
  expectSameAsReport(shown, native.report, log);
  // The report's link is among the lines passed over, which 略過的行 opens.
  if (!(await result.$eval('.passed-over', (details) => details.open))) {
    await (await result.$('.passed-over summary')).click();
  }
  const savedReport = await downloads.save(await result.$('a.save-report'));
  assert.equal(savedReport.name, shown.reportName);
  assert.ok(readFileSync(savedReport.path).equals(native.report), `${log}: the saved report differs`);
  return shown;
}

// Checks the table's rows and totals and the list of lines passed over against qxgpx-convert's
// report of the same log.
function expectSameAsReport(shown, reportBytes, log) {
  const report = parseReport(reportBytes);
  const rows = report.tracks.slice(0, shown.rows.length).map(
      ([name, first, last, points, distance, duration, , zone]) =>
        [name, first, last, Number(points).toLocaleString('en'), distance, duration,
         ...(zone === undefined ? [] : [zone])]);
  assert.deepEqual(shown.rows, rows, `${log}: the table`);
  assert.deepEqual(shown.totals.slice(3), [report.totals['距離（公里）'], report.totals['時間']]);
  // The points the cleaning left out are listed with the lines, as in the report.
  const cleaned = ['清掉的點：跳點', '清掉的點：時間與上一點相同', '清掉的點：時間早於上一點']
      .reduce((sum, name) => sum + Number(report.totals[name] || 0), 0);
  const listed = Number(report.totals['略過行數']) + cleaned;
  assert.equal(shown.passedSummary, `略過的行(${listed.toLocaleString('en')} 行)`);
  // The report keeps a formula's text from a spreadsheet with a leading apostrophe.
  const asInReport = (text) => (/^[=+\-@\t]/.test(text) ? `'${text}` : text);
  assert.deepEqual(shown.passedOver.map(([line, reason, text]) => [line, reason, asInReport(text)]),
                   report.passedOver.slice(0, 1000), `${log}: the lines passed over`);
}

for (const kind of browserKinds()) suite(kind, () => {
  let browser;
  before(async () => {
    browser = await launchBrowser(kind);
  });
  after(async () => {
    await browser?.close();
  });

  async function open(url = server.url, options) {
    const session = await openPage(browser, url, options);
    opened.push(session);
    return session;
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

    test('the step keeps what is typed; 60 comes back for 0 or less when the field is left', async () => {
      const {page, downloads} = await open();
      const typeStep = async (text) => {
        await page.$eval('#step', (field) => {
          field.focus();
          field.select();
        });
        await page.keyboard.press('Backspace');
        await page.keyboard.type(text);
      };
      const step = () => page.$eval('#step', (field) => field.value);
      // Key by key, each text stays as typed while the field has the focus, and is checked as
      // focus leaves it.
      for (const [text, left] of [['0.5', '0.5'], ['0', '60'], ['-5', '60'], ['', '60'], ['abc', '60'],
                                  ['12abc', '12abc'], [' 15', ' 15']]) {
        await typeStep(text);
        assert.equal(await step(), text, `${text} while typing`);
        await page.keyboard.press('Tab');
        // The core in the worker checks the text.
        await page.waitForSelector('#step:not([data-checking])');
        assert.equal(await step(), left, `${text} once left`);
      }
      // Enter in the field starts the conversion, which checks the step first.
      await dropFiles(page, [exampleLog]);
      await typeStep('0');
      const before = await page.$$eval('.result', (items) => items.length);
      await page.keyboard.press('Enter');
      await waitUntilIdle(page, before + 1);
      assert.equal(await step(), '60');
      const [result] = await page.$$('.result');
      await expectSameAsCommandLine(downloads, result, exampleLog, {step: '60'});
    });

    test('axe-core finds nothing to fault, before and after a conversion', async () => {
      const {page} = await open();
      assert.deepEqual(await accessibilityViolations(page), []);
      await dropFiles(page, [workedExample, picture]);
      await convert(page, 2);
      assert.deepEqual(await accessibilityViolations(page), []);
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
        ['ZUVLOG_2008012801', '2008-01-28 07:00:00', '2008-01-28 07:01:00', '2', '0.150', '0:01:00'],
        ['ZUVLOG_2008012802', '2008-01-28 09:30:00', '2008-01-28 09:30:00', '1', '0.000', '0:00:00'],
      ]);
      assert.deepEqual(shown.totals, ['共 2 條軌跡', '略過 1 行', '3', '0.150', '0:01:00']);
      assert.equal(shown.passedSummary, '略過的行(1 行)');
      assert.deepEqual(shown.passedOver, [['1', '第一欄不是日期', 'Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed']]);
      assert.deepEqual([shown.lines, shown.starts, shown.ends], [2, 2, 2]);
      assert.equal(await page.$eval('#status', (e) => e.textContent), '轉換完成!!!');
      assert.deepEqual(page.problems, []);
    });

    test('a browser without WebAssembly SIMD gets the plain module, which writes the same bytes', async () => {
      const noSimd = () => {
        WebAssembly.validate = () => false;
      };
      const logs = [workedExample, generated(20000, 3), passedOverLog()];
      for (const url of [server.url, singleFileUrl()]) {
        const asked = server.served.length;
        for (const init of [null, noSimd]) {
          const {page, downloads} = await open(url, {init});
          assert.equal(await page.$eval('body', (body) => body.dataset.engine), init ? 'plain' : 'simd');
          await setSettings(page, {zone: '+05:45'});
          await dropFiles(page, logs);
          const results = await convert(page, logs.length);
          for (const [i, log] of logs.entries()) {
            await expectSameAsCommandLine(downloads, results[i], log, {zone: '+05:45'});
          }
          assert.deepEqual(page.problems, []);
        }
        // Served, the page fetched each module once: the SIMD one first, the plain one without.
        const modules = server.served.slice(asked).filter((name) => name.endsWith('.wasm'));
        assert.deepEqual(modules, url === server.url ? ['qxgpx_engine_simd.wasm', 'qxgpx_engine.wasm'] : []);
      }
    });

    test('every log of the run corpus, several dropped at once', async () => {
      const {page, downloads} = await open();
      const zones = await page.$$eval('#zone option', (options) => options.map((o) => o.value));
      const groups = new Map();
      const outsideTheList = [];
      for (const name of readdirSync(corpusFolder).sort()) {
        const entry = corpusCase(name);
        // The zone is chosen from the list; one outside it is the command line's to refuse, or
        // a zone's name, which the named zones' own test gives the page's other field.
        if (!zones.includes(entry.settings.zone)) {
          outsideTheList.push(name);
          continue;
        }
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
      assert.deepEqual(outsideTheList, ['bad_zone', 'named_zone']);
      assert.equal(compared, readdirSync(corpusFolder).length - outsideTheList.length);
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

    test('the logged speed and a clock shift: the command line\'s bytes, and a wrong shift named', async () => {
      const {page, downloads} = await open();
      const logs = [exampleLog, corpusCase('year_ends').log];
      // Each setting given whole, so that none is left over from the one before.
      for (const settings of [{speedExtension: true, shift: ''},
                              {speedExtension: false, shift: '+00:05:30'},
                              {speedExtension: false, shift: '-1:00:01', zone: 'Europe/Berlin'},
                              {speedExtension: true, shift: '+23:59:59', filter: false, zone: '+08:00'}]) {
        await setSettings(page, settings);
        await dropFiles(page, logs);
        const results = await convert(page, logs.length);
        for (const [i, log] of logs.entries()) {
          await expectSameAsCommandLine(downloads, results[i], log, settings);
        }
        // What the file is compared with holds the setting: the speeds, and times moved.
        const gpx = convertNatively(exampleLog, settings).bytes.toString('latin1');
        assert.equal(gpx.includes('<gpxtpx:speed>'), settings.speedExtension, JSON.stringify(settings));
        const plain = convertNatively(exampleLog, {...settings, shift: ''}).bytes.toString('latin1');
        assert.equal(gpx === plain, !settings.shift, JSON.stringify(settings));
      }
      // A shift the command line refuses: the page says which text and why, and saves nothing.
      for (const [shift, why] of [['5:30', '開頭須是 + 或 -'], ['+00:60:00', '分與秒須在 00 到 59 之間'],
                                  ['+5:30', '須寫成 ±時:分:秒 或 ±分:秒']]) {
        await setSettings(page, {shift});
        await dropFiles(page, [exampleLog]);
        const [result] = await convert(page, 1);
        const shown = await expectSameAsCommandLine(downloads, result, exampleLog, {shift});
        assert.ok(shown.status.includes(`時間平移「${shift}」無法辨識：${why}`), shown.status);
      }
      assert.deepEqual(page.problems, []);
    });

    test('cleaning: spikes, repeated and backward times and empty tracks as the command line cleans them', async () => {
      // A spike, a repeated and a backward time, and a track the filter empties, between rows of
      // a generated log.
      const path = join(work, 'jumpy.csv');
      const lines = ['Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed'];
      const at = (seconds) => new Date(Date.parse('2026-03-01T00:00:00Z') + seconds * 1000)
          .toISOString().slice(0, 19).replace('T', ' ');
      for (const [seconds, lat, speed] of [[0, 25.0, 30], [10, 25.001, 30], [20, 25.2, 30], [30, 25.002, 30],
                                           [30, 25.003, 30], [25, 25.003, 30], [40, 25.004, 30],
                                           [7200, 25.1, 95], [7210, 25.1, 99], [14400, 25.2, 30]]) {
        lines.push(`${at(seconds)},121.500000,E,${lat.toFixed(6)},N,12.0,${speed}`);
      }
      writeFileSync(path, lines.join('\r\n') + '\r\n');
      const {page, downloads} = await open();
      const logs = [path, generated(20000, 5)];
      for (const settings of [{maxJump: '200', repeatedTimes: true, emptyTracks: true},
                              {maxJump: '90', repeatedTimes: false, emptyTracks: false},
                              {maxJump: '', repeatedTimes: true, emptyTracks: true, filter: true, max: '20'},
                              {maxJump: 'fast'}]) {
        await setSettings(page, settings);
        await dropFiles(page, logs);
        const results = await convert(page, logs.length);
        for (const [i, log] of logs.entries()) {
          const shown = await expectSameAsCommandLine(downloads, results[i], log, settings);
          if (i === 0 && settings.maxJump === '200') {
            assert.deepEqual(shown.totals.slice(0, 2), ['共 2 條軌跡', '略過 1 行，清掉 3 點，1 條空軌跡未寫出']);
            assert.deepEqual(shown.passedOver.slice(1).map(([line, reason]) => [line, reason]),
                             [['4', '跳點：與上一點之間的速度超過上限'], ['6', '時間與上一點相同'],
                              ['7', '時間早於上一點']]);
            assert.deepEqual(shown.rows.map(([name]) => name), ['ZUVLOG_2026030101', 'ZUVLOG_2026030103']);
          }
          if (settings.maxJump === 'fast') assert.match(shown.status, /跳點速度上限「fast」/);
        }
      }
      // Unchecked, the cleaning is off: the file is the one without any option.
      await setSettings(page, {maxJump: '', repeatedTimes: false, emptyTracks: false, filter: true, max: '80'});
      await dropFiles(page, [path]);
      const [plain] = await convert(page, 1);
      await expectSameAsCommandLine(downloads, plain, path, {});
    });

    test('KML and GeoJSON: the command line\'s bytes, saved under the format\'s ending and media type', async () => {
      const {page, downloads} = await open();
      const logs = [exampleLog, corpusCase('realistic').log];
      for (const [format, ending, type] of [['kml', '.kml', 'application/vnd.google-earth.kml+xml'],
                                            ['geojson', '.geojson', 'application/geo+json'],
                                            ['gpx', '.gpx', 'application/gpx+xml']]) {
        await setSettings(page, {format});
        await dropFiles(page, logs);
        const results = await convert(page, logs.length);
        for (const [i, log] of logs.entries()) {
          const shown = await expectSameAsCommandLine(downloads, results[i], log, {format});
          assert.ok(shown.saveName.endsWith(ending), shown.saveName);
          assert.equal(await results[i].$eval('a.save', (link) => fetch(link.href).then((r) => r.blob()).then((b) => b.type)),
                       type);
        }
      }
    });

    test('a named zone across its clock changes writes the command line\'s bytes', async () => {
      // Berlin's clock on a steady minute log through both changes of 2008, and one row in the
      // spring gap; then New York's, and Sydney's.
      const berlin = (utc) => utc + (utc >= Date.parse('2008-03-30T01:00:00Z') &&
                                     utc < Date.parse('2008-10-26T01:00:00Z') ? 2 : 1) * 3600e3;
      const path = join(work, 'berlin_changes.csv');
      const lines = [];
      for (const start of ['2008-03-30T00:00:00Z', '2008-10-26T00:00:00Z']) {
        for (let minute = 0; minute < 180; ++minute) {
          const local = new Date(berlin(Date.parse(start) + minute * 60e3));
          lines.push(`${local.toISOString().slice(0, 19).replace('T', ' ')},13.4${minute % 10},E,52.5,N,35,30`);
        }
      }
      lines.push('2008-10-27 02:30:00,13.4,E,52.5,N,35,30', '2008-03-30 02:30:00,13.4,E,52.5,N,35,30');
      writeFileSync(path, lines.join('\r\n') + '\r\n');
      const {page, downloads} = await open();
      const other = await page.$$eval('#zone-names option', (options) => options.map((o) => o.value));
      for (const zone of ['Europe/Berlin', 'America/New_York', 'Australia/Sydney', 'UTC']) {
        assert.ok(other.includes(zone), zone);
      }
      for (const offset of ['+05:45', '+08:45', '+12:45', '+13:45', '+14:00']) {
        assert.ok(other.includes(offset), offset);
      }
      assert.ok(!other.includes('+08:00'), 'the labels stay in the list alone');
      for (const zone of ['Europe/Berlin', 'America/New_York', 'Australia/Sydney']) {
        await setSettings(page, {zone, step: '20'});
        await dropFiles(page, [path]);
        const [result] = await convert(page, 1);
        await expectSameAsCommandLine(downloads, result, path, {zone, step: '20'});
      }
      const gpx = convertNatively(path, {zone: 'Europe/Berlin', step: '20'}).bytes.toString('latin1');
      assert.equal(gpx.split('<trk>').length - 1, 4, 'one track for each steady stretch and for each row after');
      assert.match(gpx, /<time>2008-03-30T01:00:00Z<\/time>/);
      assert.match(await page.$eval('#version', (e) => e.textContent), /時區資料 \d{4}[a-z]/);
      assert.deepEqual(page.problems, []);
    });

    test('the zone told from the place: auto, each track\'s zone in the table, and a wrong zone said', async () => {
      // A day in Taipei, one in Kathmandu and one in Berlin, from 10:00 on each local clock.
      const path = join(work, 'three_countries.csv');
      const lines = [];
      for (const [day, lat, lon] of [['2024-07-10', '25.0330', '121.5654'], ['2024-07-11', '27.7172', '85.3240'],
                                     ['2024-07-12', '52.5200', '13.4050']]) {
        for (let minute = 0; minute < 5; ++minute) lines.push(`${day} 10:0${minute}:00,${lon},E,${lat},N,35,30`);
      }
      writeFileSync(path, lines.join('\r\n') + '\r\n');
      const {page, downloads} = await open();
      const other = await page.$$eval('#zone-names option', (options) => options.map((o) => o.value));
      assert.ok(other.includes('auto'), 'auto is offered');
      await setSettings(page, {zone: 'auto'});
      await dropFiles(page, [path]);
      const [automatic] = await convert(page, 1);
      const shown = await expectSameAsCommandLine(downloads, automatic, path, {zone: 'auto'});
      assert.deepEqual(shown.rows.map((row) => row[6]),
                       ['Asia/Taipei（UTC+08:00）', 'Asia/Kathmandu（UTC+05:45）', 'Europe/Berlin（UTC+02:00）']);
      assert.equal(await automatic.$('.zone-warning'), null, 'no warning when each zone is the place\'s');
      await setSettings(page, {zone: '+08:00'});
      await dropFiles(page, [path]);
      const [fixed] = (await convert(page, 1));
      const fixedShown = await expectSameAsCommandLine(downloads, fixed, path, {zone: '+08:00'});
      assert.equal(fixedShown.rows[0].length, 6, 'an offset keeps the table as it was');
      assert.equal(await fixed.$eval('.zone-warning', (p) => p.textContent),
                   '軌跡位於 Asia/Kathmandu（當時 UTC+05:45），與所選時區 +08:00 不同，時間可能差 2 小時 15 分');
      assert.deepEqual(page.problems, []);
    });

    test('the table and the picture agree with the file', async () => {
      const log = generated(20000, 3);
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
      await showAllTracks(result);
      const shown = await describe(result);
      assert.ok(expected.some((row) => Number(row[3].replace(/,/g, '')) > 256), 'a track longer than its samples');
      assert.deepEqual(shown.rows.map((row) => row.slice(0, 4)), expected);
      expectSameAsReport(shown, convertNatively(log, settings).report, log);
      const drawn = await result.$$eval('svg polyline', (lines) => lines.map((line) => line.points.numberOfItems));
      assert.equal(drawn.length, expected.filter((row) => row[3] !== '0').length);
      assert.ok(drawn.every((count) => count >= 1 && count <= 257), drawn.join(' '));
    });

    test('the lines passed over: the first 1,000 listed with their reasons, the whole report saved', async () => {
      const log = passedOverLog();
      const {page, downloads} = await open();
      await dropFiles(page, [log]);
      const [result] = await convert(page, 1);
      const shown = await expectSameAsCommandLine(downloads, result, log, {});
      assert.equal(shown.passedSummary, '略過的行(1,501 行)');
      assert.equal(shown.passedOver.length, 1000);
      assert.deepEqual(shown.passedOver.slice(0, 4), [
        ['1', '第一欄不是日期', 'Date Time,Longitude,E/W,Latitude,N/S,Altitude,Speed'],
        ['3', '欄位不到七個', 'say "hi",to,me'],
        ['6', '欄位不到七個', '=HYPERLINK("x")'],
        ['9', '欄位不到七個', 'tab\there'],
      ]);
      assert.ok(shown.passedOver.some(([, , text]) => text === 'bad\\xFF\\xFE,\\xE6\\xB8'));
      assert.ok(shown.passedOver.some(([, , text]) => text.length === 80 && text.endsWith('9')));
      // Opened to save the report, and closed again by its summary.
      assert.equal(await result.$eval('.passed-over', (details) => details.open), true);
      assert.match(await result.$eval('.passed-note', (note) => note.textContent), /只列出前 1,000 行/);
      assert.deepEqual(await accessibilityViolations(page), []);
      await (await result.$('.passed-over summary')).click();
      assert.equal(await result.$eval('.passed-over', (details) => details.open), false);
    });

    test('results are listed in the order the files were chosen, the latest conversion first', async () => {
      const {page} = await open();
      const names = async () => page.$$eval('.result-name', (items) => items.map((item) => item.textContent));
      await dropFiles(page, [workedExample, exampleLog, picture]);
      await convert(page, 3);
      assert.deepEqual(await names(), ['worked_example.csv', 'example.csv', 'qxgpx.png']);
      await dropFiles(page, [picture, exampleLog]);
      await convert(page, 2);
      assert.deepEqual(await names(), ['qxgpx.png', 'example.csv', 'worked_example.csv', 'example.csv', 'qxgpx.png']);
    });

    test('thousands of tracks: the first 20 and the totals, all on request, a picture without a heap of marks', async () => {
      const log = manyTracksLog(3000);
      const {page, downloads} = await open();
      await dropFiles(page, [log]);
      const [result] = await convert(page, 1);
      const shown = await expectSameAsCommandLine(downloads, result, log, {});
      assert.equal(shown.rows.length, 20);
      assert.equal(shown.totals[0], '共 3,000 條軌跡');
      assert.equal(shown.totals[2], '9,000');
      assert.equal(shown.more, '顯示全部 3,000 條軌跡');
      await showAllTracks(result);
      const all = await describe(result);
      assert.equal(all.rows.length, 3000);
      assert.deepEqual(all.rows.slice(0, 20), shown.rows);
      assert.ok(all.rows.every((row) => row[3] === '3'));
      assert.equal(all.more, '只顯示前 20 條軌跡');
      await showAllTracks(result);
      assert.deepEqual((await describe(result)).rows, shown.rows);
      // Every track is drawn, thin; only the tracks the table lists first are marked.
      assert.deepEqual([shown.lines, shown.starts, shown.ends], [3000, 20, 20]);
      const widths = await result.$$eval('svg polyline', (lines) => [...new Set(lines.map((l) => l.getAttribute('stroke-width')))]);
      assert.ok(widths.length === 1 && Number(widths[0]) <= 1, widths.join(' '));
      assert.match(await result.$eval('figcaption', (caption) => caption.textContent), /前 20 條/);
      assert.deepEqual(await accessibilityViolations(page), []);
    });

    test('a download name longer than a browser saves is shortened, keeping .gpx', async () => {
      const {page, downloads} = await open();
      // Names a Windows disk holds (255 UTF-16 units) but no ext4 here; the drop gives them.
      // chromium saves nothing under a name of more than 244 bytes, firefox cuts one of more
      // than 250: the page keeps 240 at most, whole characters.
      const names = ['航'.repeat(100) + '.csv', 'a'.repeat(233) + '😀b.csv', 'b'.repeat(236) + '.csv', '軌跡.csv'];
      const expected = ['航'.repeat(78) + '.gpx', 'a'.repeat(233) + '.gpx', 'b'.repeat(236) + '.gpx', '軌跡.gpx'];
      await dropFiles(page, names.map(() => exampleLog), names);
      const results = await convert(page, names.length);
      const native = convertNatively(exampleLog).bytes;
      for (const [i, result] of results.entries()) {
        const shown = await describe(result);
        assert.equal(shown.name, names[i]);
        assert.equal(shown.saveName, expected[i]);
        assert.ok(Buffer.byteLength(shown.saveName) <= 240);
        const saved = await downloads.save(await result.$('a.save'));
        assert.equal(saved.name, expected[i]);
        assert.ok(readFileSync(saved.path).equals(native));
      }
    });

    test('a proposed name keeps the chosen name, only what no saved file holds replaced', async () => {
      const {page, downloads} = await open();
      const names = ['"quote\'s & <b>bold</b>.csv', '..\\..\\evil.csv', '時:間*?|.csv', 'nul\0after.csv'];
      const expected = ['_quote\'s & _b_bold__b_.gpx', '.._.._evil.gpx', '時_間___.gpx', 'nul_after.gpx'];
      await dropFiles(page, names.map(() => exampleLog), names);
      const results = await convert(page, names.length);
      const native = convertNatively(exampleLog).bytes;
      for (const [i, result] of results.entries()) {
        const shown = await describe(result);
        assert.equal(shown.name, names[i]);
        assert.equal(shown.saveName, expected[i]);
        const saved = await downloads.save(await result.$('a.save'));
        assert.ok(readFileSync(saved.path).equals(native));
      }
    });

    test('a generated log of 1,000,000 rows', async () => {
      const log = generated(1000000);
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
      const log = generated(300000, 2);
      const {page} = await open(`${server.url}?slice=65536`, {init: readsWaitForStop});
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

    test('focus goes to 停止 as a run starts, and to the first save link or the failure as it ends', async () => {
      const {page} = await open();
      await page.evaluate(() => {
        window.focusTrail = [];
        document.addEventListener('focusin', (event) => {
          window.focusTrail.push(event.target.id || event.target.className);
        });
      });
      await dropFiles(page, [picture, exampleLog, workedExample]);
      await convert(page, 3);
      // A click on 開始轉換 may focus it first, as the browser does with any button.
      const trail = await page.evaluate(() => window.focusTrail.filter((name) => name !== 'convert'));
      assert.deepEqual(trail, ['stop', 'save']);
      assert.equal(await page.evaluate(() => document.activeElement.download), 'example.gpx');

      await dropFiles(page, [picture]);
      await convert(page, 1);
      const focused = await page.evaluate(() => [document.activeElement.className, document.activeElement.textContent]);
      assert.deepEqual(focused, ['result-status failed', '來源檔「qxgpx.png」不是 QX-318K 的軌跡記錄(沒有任何一行是航點資料)']);
    });

    test('a file dropped during a run is queued, said so at the drop zone, and converted after it', async () => {
      const log = generated(300000, 2);
      // However soon the worker ends the first run, the page hears of it only after the drop.
      const {page, downloads} = await open(`${server.url}?slice=65536`, {init: holdRunEnds});
      await dropFiles(page, [log]);
      await page.click('#convert');
      await page.waitForFunction(() => document.getElementById('progress').value > 0, {polling: 20});
      await dropFiles(page, [exampleLog]);
      const queued = await page.evaluate(() => ({
        running: !document.getElementById('stop').disabled,
        note: document.getElementById('drop-queue').textContent,
        states: [...document.querySelectorAll('.result')].map((item) => item.dataset.state ?? ''),
      }));
      assert.ok(queued.running, 'the run ended before the drop');
      assert.equal(queued.note, '已加入 1 個檔案，會在目前的轉換之後接著轉換');
      assert.deepEqual(queued.states, ['', 'queued']);
      assert.deepEqual(await accessibilityViolations(page), []);
      await page.evaluate(() => window.releaseRunEnds());
      await waitUntilIdle(page, 2);
      const results = await page.$$('.result');
      await expectSameAsCommandLine(downloads, results[0], log, {});
      await expectSameAsCommandLine(downloads, results[1], exampleLog, {});
      assert.equal(await page.$eval('#drop-queue', (note) => note.hidden), true);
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
      // The browser's own error in words: each says its own of a file removed once chosen.
      const goneWhy = kind === 'firefox' ? '讀寫被中止（檔案可能已被移動、刪除或變更）' : '找不到檔案（可能已被移動或刪除）';
      assert.equal(shown.status, `讀取來源檔「gone.csv」時發生錯誤：${goneWhy}`);
      assert.equal(shown.saveName, null);

      await dropFiles(page, [picture]);
      [result] = await convert(page, 1);
      shown = await describe(result);
      assert.equal(shown.state, 'failed');
      assert.equal(shown.status, '來源檔「qxgpx.png」不是 QX-318K 的軌跡記錄(沒有任何一行是航點資料)');
      assert.equal(shown.saveName, null);
    });
  });

  suite('other ways to open and save', () => {
    test('at 390 × 844, a phone, nothing scrolls sideways and the table stays readable', async () => {
      const {page} = await open();
      await page.setViewport({width: 390, height: 844});
      await dropFiles(page, [workedExample], ['2026年3月1日 陽明山到淡水的單車行程記錄檔.csv']);
      await convert(page, 1);
      const layout = await page.evaluate(() => {
        const width = document.documentElement.clientWidth;
        const shown = [...document.body.querySelectorAll('*')].filter((e) => e.getClientRects().length > 0);
        const cells = [...document.querySelectorAll('.tracks th, .tracks td')];
        return {
          width,
          scrollWidth: document.documentElement.scrollWidth,
          outside: shown.filter((e) => {
            const box = e.getBoundingClientRect();
            return box.left < -0.5 || box.right > width + 0.5;
          }).map((e) => e.id || e.className || e.tagName),
          clipped: cells.filter((c) => c.scrollWidth > c.clientWidth + 0.5).map((c) => c.textContent),
          smallest: Math.min(...cells.map((c) => parseFloat(getComputedStyle(c).fontSize))),
          // A time shown on one line, or as a date above a time, never cut inside a number.
          lines: [...document.querySelectorAll('.tracks tbody td:nth-child(2)')].map((c) => {
            const range = document.createRange();
            range.selectNodeContents(c);
            return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
          }),
        };
      });
      assert.ok(layout.scrollWidth <= layout.width, `${layout.scrollWidth} > ${layout.width}`);
      assert.deepEqual(layout.outside, []);
      assert.deepEqual(layout.clipped, []);
      assert.ok(layout.smallest >= 12, `${layout.smallest}px`);
      assert.ok(layout.lines.every((n) => n <= 2), layout.lines.join(' '));
      assert.deepEqual(await accessibilityViolations(page), []);
    });

    test('on a phone, 320 to 430 px wide: no sideways scroll, labels whole, controls a finger wide', async () => {
      // A save dialog the page may offer, so that the choice to write while converting is shown;
      // never called, since that choice is left off.
      const {page} = await open(server.url, {
        picker: () => {
          window.showSaveFilePicker = async () => {
            throw new DOMException('The user aborted a request.', 'AbortError');
          };
        },
      });
      const phone = (width) => page.setViewport({width, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3});
      // A touch screen given to chromium reloads the page.
      await phone(320);
      await page.waitForSelector('body[data-ready="true"]');
      await dropFiles(page, [workedExample], ['2026年3月1日 陽明山到淡水的單車行程記錄檔.csv']);
      await convert(page, 1);
      await (await page.$('.passed-over summary')).click();
      for (const width of [320, 390, 430]) {
        await phone(width);
        const layout = await page.evaluate(() => {
          const viewport = window.innerWidth;
          const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
          const name = (e) => e.id || e.getAttribute('for') || e.className || e.textContent;
          const inside = (box) => box.left >= -0.5 && box.right <= viewport + 0.5;
          const labels = [...document.querySelectorAll('#settings label, #settings span, .drop p, .result-save, .passed-note')]
              .filter(shown);
          // What a finger taps: every field and button of the form, and every link and button a
          // result offers.
          const controls = [...document.querySelectorAll(
              '#settings input, #settings select, #settings button, .result a, .result button, .result summary')]
              .filter(shown);
          const textOutside = (e) => {
            const range = document.createRange();
            range.selectNodeContents(e);
            return [...range.getClientRects()].some((box) => !inside(box));
          };
          const columns = (row) => new Set([...row.children].filter(shown).map((e) => {
            return Math.round(e.getBoundingClientRect().left);
          })).size;
          return {
            viewport,
            scrollWidth: document.documentElement.scrollWidth,
            coarse: matchMedia('(pointer: coarse)').matches,
            labels: labels.length,
            outside: labels.filter((e) => !inside(e.getBoundingClientRect()) || textOutside(e)).map(name),
            clipped: labels.filter((e) => e.scrollWidth > e.clientWidth + 0.5).map(name),
            small: controls.filter((e) => {
              const box = e.getBoundingClientRect();
              return box.width < 44 - 0.5 || box.height < 44 - 0.5;
            }).map((e) => `${name(e)} ${Math.round(e.getBoundingClientRect().width)}×${Math.round(e.getBoundingClientRect().height)}`),
            controls: controls.length,
            // The settings' rows: a label and its field one above the other, a check box beside its
            // label; the left edges in each row.
            columns: [...document.querySelectorAll('#settings .row:not(.buttons)')].filter(shown).map(columns),
          };
        });
        const at = `${width} px`;
        assert.equal(layout.viewport, width, at);
        assert.ok(layout.scrollWidth <= layout.viewport, `${at}: ${layout.scrollWidth} px wide`);
        assert.ok(layout.labels >= 9 && layout.controls >= 10, `${at}: ${layout.labels} labels, ${layout.controls} controls`);
        assert.deepEqual(layout.outside, [], `${at}: labels outside the screen`);
        assert.deepEqual(layout.clipped, [], `${at}: labels cut`);
        assert.deepEqual(layout.small, [], `${at}: controls smaller than 44 × 44`);
        // The step and zone, the other zone's name, the filter, the three cleanings, the logged
        // speed, the clock shift, the format (a label above its list), the choice to write while
        // converting.
        assert.deepEqual(layout.columns, [1, 1, 2, 2, 2, 2, 2, 1, 1, 2], `${at}: the settings' left edges`);
        if (kind === 'chromium') assert.ok(layout.coarse, `${at}: no touch screen emulated`);
      }
      assert.deepEqual(await accessibilityViolations(page), []);
    });

    test('the single file works opened from disk', async () => {
      const {page, downloads} = await open(singleFileUrl());
      assert.ok(page.url().startsWith('file://'));
      await dropFiles(page, [workedExample, exampleLog]);
      const results = await convert(page, 2);
      await expectSameAsCommandLine(downloads, results[0], workedExample, {});
      await expectSameAsCommandLine(downloads, results[1], exampleLog, {});
      assert.deepEqual(page.problems, []);
    });

    test('dist/index.html opened from disk, where the browser refuses its worker, says to open qxgpx.html', async () => {
      const {page, downloads} = await open(distFileUrl(), {ready: false});
      await page.waitForSelector('body[data-ready]');
      const state = await page.$eval('body', (body) => body.dataset.ready);
      // chromium gives a page from disk no worker from a file; firefox does.
      if (kind === 'chromium') assert.equal(state, 'refused');
      if (state === 'refused') {
        assert.match(await page.$eval('#status', (e) => e.textContent), /請改開.*qxgpx\.html/);
        assert.equal(await page.$eval('#convert', (button) => button.disabled), true);
        assert.deepEqual(page.problems, []);
      } else {
        await dropFiles(page, [exampleLog]);
        const [result] = await convert(page, 1);
        await expectSameAsCommandLine(downloads, result, exampleLog, {});
      }
    });

    test('the save dialog cancelled: the file falls back to its save link, with a note', async () => {
      const {page, downloads} = await open(server.url, {
        picker: () => {
          window.showSaveFilePicker = async () => {
            throw new DOMException('The user aborted a request.', 'AbortError');
          };
        },
      });
      // Writing while converting is offered, and off until chosen.
      assert.equal(await page.$eval('#direct', (box) => box.checked), false);
      await page.click('#direct');
      await dropFiles(page, [exampleLog]);
      const [result] = await convert(page, 1);
      const shown = await expectSameAsCommandLine(downloads, result, exampleLog, {});
      assert.equal(shown.note, '沒有選擇存檔位置，請按這個連結儲存');
      assert.deepEqual(await accessibilityViolations(page), []);
    });

    test('the file chooser, and the GPX streamed to the file chosen where the browser can', async () => {
      // The save dialog stands in as a file of the page's private storage, written the same way.
      const {page} = await open(server.url, {
        picker: () => {
          window.showSaveFilePicker = async ({suggestedName}) => {
            window.pickedName = suggestedName;
            const folder = await navigator.storage.getDirectory();
            return folder.getFileHandle(suggestedName, {create: true});
          };
        },
      });
      assert.notEqual(await page.$eval('#direct-row', (row) => getComputedStyle(row).display), 'none');
      await page.click('#direct');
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
});
