// The page of a download, opened from disk in chromium: converts the logs given exactly as
// qxgpx-convert of the native build does, and shows in its footer the version and the time
// zone data that program gives.
//   node tests/release/page_check.mjs PAGE_FILE VERSION LOG...
// QXGPX_NATIVE_BUILD names the native build; QXGPX_CHROMIUM another browser binary (one that
// runs in a clean root, for the installed page). Run with the working folder set to the
// checkout.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {readFileSync} from 'node:fs';
import {basename} from 'node:path';
import {pathToFileURL} from 'node:url';

import {convert, convertNatively, convertProgram, describe, dropFiles, launchBrowser, openPage}
  from '../web/support.mjs';

const [pageFile, version, ...logs] = process.argv.slice(2);
const nativeVersion = execFileSync(convertProgram, ['--version'], {encoding: 'utf8'});
const zoneData = /（時區資料 ([^）]+)）/.exec(nativeVersion)?.[1];
assert.ok(zoneData, `no time zone data in the native build's --version: ${nativeVersion}`);
const browser = await launchBrowser();
try {
  const {page, downloads} = await openPage(browser, pathToFileURL(pageFile).href);
  try {
    assert.equal(await page.$eval('#version', (footer) => footer.textContent),
                 `qxgpx ${version} · 時區資料 ${zoneData} · MIT 授權`);
    await dropFiles(page, logs);
    const results = await convert(page, logs.length);
    for (const [index, log] of logs.entries()) {
      const shown = await describe(results[index]);
      assert.equal(shown.state, 'done', `${log}: ${shown.status}`);
      const saved = await downloads.save(await results[index].$('a.save'));
      const native = convertNatively(log);
      assert.equal(native.status, 0, native.stderr);
      assert.ok(readFileSync(saved.path).equals(native.bytes), `${basename(log)}: the page's GPX differs`);
      console.log(`${basename(log)} → ${saved.name}: identical to qxgpx-convert`);
    }
    assert.deepEqual(page.problems, []);
  } finally {
    downloads.remove();
  }
} finally {
  await browser.close();
}
