#!/usr/bin/env node
// What one load of the page transfers, as headless Chromium fetches it from
// the loopback server until the engine is ready: each request's bytes, and
// what they would be gzipped by a host that compresses.
//   node page-weight.mjs [SITE]   (default build-web/site; CHROMIUM: the browser)
import { existsSync } from 'node:fs';
import { delimiter, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { chromium } from 'playwright-core';
import { serve } from './serve.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const site = resolve(process.argv[2] || join(here, '..', '..', 'build-web', 'site'));
const executablePath =
  process.env.CHROMIUM ||
  (process.env.PATH || '')
    .split(delimiter)
    .flatMap((dir) => ['chromium', 'chromium-browser'].map((name) => join(dir, name)))
    .find((path) => existsSync(path));
if (!executablePath) {
  console.error('page-weight: no chromium on PATH; set CHROMIUM');
  process.exit(2);
}

const server = await serve(site, 0);
const browser = await chromium.launch({ executablePath, headless: true });
const rows = [];
try {
  const page = await browser.newPage();
  const pending = [];
  page.on('response', (response) => {
    pending.push(
      response.body().then(
        (body) => rows.push({ url: response.url(), bytes: body.length, gzip: gzipSync(body).length }),
        () => rows.push({ url: response.url(), bytes: 0, gzip: 0 }),
      ),
    );
  });
  await page.goto(server.url);
  await page.waitForFunction(() => document.body?.dataset.engine === 'ready', null, { timeout: 60_000 });
  await Promise.all(pending);
} finally {
  await browser.close();
  await server.close();
}

// blob: and data: URLs are made by the page itself and cross no network.
const local = (r) => /^(blob|data):/.test(r.url);
rows.sort((a, b) => local(a) - local(b) || b.bytes - a.bytes);
const width = Math.max(...rows.map((r) => r.url.length));
for (const r of rows) {
  const note = local(r) ? '  (made by the page, not transferred)' : '';
  console.log(`${r.url.padEnd(width)}  ${String(r.bytes).padStart(8)}  ${String(r.gzip).padStart(8)} gzipped${note}`);
}
const sent = rows.filter((r) => !local(r));
const total = (key) => sent.reduce((sum, r) => sum + r[key], 0);
console.log(`${'transferred'.padEnd(width)}  ${String(total('bytes')).padStart(8)}  ${String(total('gzip')).padStart(8)} gzipped  (${sent.length} requests)`);
const foreign = sent.filter((r) => !r.url.startsWith(server.url));
if (foreign.length > 0) {
  console.log(`requests beyond the page's origin: ${foreign.map((r) => r.url).join(' ')}`);
  process.exit(1);
}
