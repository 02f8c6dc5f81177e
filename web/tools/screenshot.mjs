// Takes docs/page.png: the page after converting a generated log, with its table and picture.
// Usage: node web/tools/screenshot.mjs [OUTPUT]   (needs the web and dev builds and tests/web's npm packages)
import {rmSync} from 'node:fs';
import {join} from 'node:path';

import {convert, dropFiles, generateLog, launchBrowser, openPage, root, serveDist, temporaryFolder}
  from '../../tests/web/support.mjs';

const output = process.argv[2] || join(root, 'docs/page.png');
const work = temporaryFolder();
const log = generateLog(work, 6000, 7);
const browser = await launchBrowser();
const server = await serveDist();
try {
  const {page, downloads} = await openPage(browser, server.url);
  await page.setViewport({width: 1100, height: 900, deviceScaleFactor: 1});
  await dropFiles(page, [log]);
  await convert(page, 1);
  await page.screenshot({path: output, fullPage: true});
  downloads.remove();
  console.log(output);
} finally {
  server.close();
  await browser.close();
  rmSync(work, {recursive: true, force: true});
}
