// The run report's picture for the bench guide: the report's HTML printed by headless Chromium on
// A4, as a user prints it. Run by scripts/pictures.sh, which turns the PDF's first page into
// docs/report.png.
//   node scripts/report_picture.mjs REPORT.html OUT.pdf
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { openBrowser } from '../tests/web/support/browser.js';

const [report, pdf] = process.argv.slice(2);
if (!report || !pdf) {
  console.error('usage: node scripts/report_picture.mjs REPORT.html OUT.pdf');
  process.exit(2);
}
const browser = await openBrowser();
try {
  const page = await browser.context.newPage();
  await page.goto(pathToFileURL(path.resolve(report)).href);
  await page.pdf({ path: pdf, format: 'A4', printBackground: true });
} finally {
  await browser.close();
}
