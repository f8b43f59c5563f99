// The web build's figures, measured in headless Chromium against the site served on loopback;
// prints one JSON object of lists of values (one per run) for bench/measure.py.
//   node bench/web_measure.mjs SITE RUNS
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { App, Browser, findChromium, serve } from '../tests/web/page.mjs';

const [site, runsText] = process.argv.slice(2);
const runs = Number(runsText || 3);
const games = ['Unit1Game1ZebraPelmanism', 'Unit2Game2FlamingoDragAndDrop', 'Unit2Game3LionMultipleTap',
  'Unit1Game3LionSingleTap', 'Unit1Game2FlamingoHideAndSeek'];
const out = { codeBytes: [], firstFrameMs: [], homeReadyMs: [], bytesBeforeHome: [], homeP95: [], gameP95: {},
  memoryMiB: [], clipDropped: [], clipShown: [], songDropped: [], songShown: [], lighthouse: {}, lighthouseMobile: {}, installErrors: [] };
const p95 = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * 0.95))];
};
const server = await serve(site);

async function fresh(path) {
  const browser = new Browser();
  await browser.launch({ autoplay: true, extra: ['--enable-precise-memory-info'] });
  await browser.page.goto(server.url + path);
  return { browser, app: new App(browser) };
}

async function drawn(browser, scene) {
  await browser.page.waitForFunction((s) => window.tovikState?.scenesDrawn.includes(s), scene, { timeout: 60000 });
  return browser.page.evaluate((s) => performance.getEntriesByName('tovik-scene-' + s)[0].startTime, scene);
}

// What the page has fetched so far: [all bytes, JavaScript and WebAssembly bytes], as sent.
async function fetched(browser) {
  return browser.page.evaluate(() => {
    const all = performance.getEntriesByType('resource').concat(performance.getEntriesByType('navigation'));
    const sum = (es) => es.reduce((n, e) => n + (e.transferSize || e.encodedBodySize || 0), 0);
    return [sum(all), sum(all.filter((e) => /\.(js|wasm)(\?|$)/.test(e.name)))];
  });
}

async function frameP95(browser, seconds) {
  await browser.page.evaluate(() => { window.tovikState.frameMs.length = 0; });
  await browser.page.waitForTimeout(seconds * 1000);
  return p95(await browser.page.evaluate(() => window.tovikState.frameMs));
}

async function memoryMiB(browser) {
  return browser.page.evaluate(() => (Module.HEAP8.buffer.byteLength + performance.memory.usedJSHeapSize) / 1048576);
}

for (let run = 0; run < runs; ++run) {
  // The intro's first frame, from the navigation, on a first visit.
  {
    const { browser } = await fresh('?nosw');
    out.firstFrameMs.push(await drawn(browser, 'Splash'));
    await browser.close();
    browser.dispose();
  }
  // The home menu opened on directly: when it is drawn, what had been fetched, then its frames.
  {
    const { browser } = await fresh('?nosw&scene=GameScene');
    out.homeReadyMs.push(await drawn(browser, 'GameScene'));
    const [all, code] = await fetched(browser);
    out.bytesBeforeHome.push(all);
    out.codeBytes.push(code);
    out.homeP95.push(await frameP95(browser, 3));
    let peak = await memoryMiB(browser);
    for (const scene of games) {
      await browser.page.goto(server.url + '?nosw&scene=' + scene);
      await drawn(browser, scene);
      (out.gameP95[scene] ||= []).push(await frameP95(browser, 3));
      peak = Math.max(peak, await memoryMiB(browser));
    }
    // Clips played by the browser's own decoder: the element's own counts of the pictures it
    // decoded and dropped, with the app drawing each one it shows. A 720p flash-card clip (6 s)
    // and a 1080p song.
    const app = new App(browser);
    const played = async (seconds) => {
      await browser.page.waitForFunction(() => (window.tovikState.video?.time || 0) > 0.3, null, { timeout: 30000 });
      const before = await browser.page.evaluate(() => window.tovikState.video);
      await browser.page.waitForTimeout(seconds * 1000);
      const after = await browser.page.evaluate(() => window.tovikState.video);
      peak = Math.max(peak, await memoryMiB(browser));
      return [after.dropped - before.dropped, after.shown - before.shown];
    };
    await browser.page.goto(server.url + '?nosw&scene=FlashCards');
    await drawn(browser, 'FlashCards');
    await browser.page.waitForTimeout(1000);
    await app.tap('MainFlashcards1');
    await browser.page.waitForTimeout(1000);
    await app.tap('@960,560');
    const [cardDropped, cardShown] = await played(5);
    out.clipDropped.push(cardDropped);
    out.clipShown.push(cardShown);
    await browser.page.goto(server.url + '?nosw&scene=ActionSongs');
    await drawn(browser, 'ActionSongs');
    await browser.page.waitForTimeout(1000);
    await app.tap('Song0');
    const [songDropped, songShown] = await played(10);
    out.songDropped.push(songDropped);
    out.songShown.push(songShown);
    out.memoryMiB.push(peak);
    await browser.close();
    browser.dispose();
  }
}

// Installable: the browser's own checks, once the service worker has taken the page.
{
  const { browser } = await fresh('');
  await browser.page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 60000 });
  const { installabilityErrors } = await browser.cdp.send('Page.getInstallabilityErrors');
  out.installErrors.push(installabilityErrors.length);
  out.installErrorList = installabilityErrors.map((e) => e.errorId);
  await browser.close();
  browser.dispose();
}

// Lighthouse's scores on the home menu, with its desktop settings (simulated 10 Mbit/s, 40 ms) and
// with its mobile ones (a mid-range phone: 4x slower CPU, slow 4G).
for (const [settings, into] of [[['--preset=desktop'], out.lighthouse], [[], out.lighthouseMobile]]) {
  const report = join(mkdtempSync(join(tmpdir(), 'tovik-lighthouse-')), 'report.json');
  const lighthouse = new URL('../tests/web/node_modules/lighthouse/cli/index.js', import.meta.url).pathname;
  const flags = ['--headless=new', ...Browser.switches(), '--autoplay-policy=no-user-gesture-required'].join(' ');
  const r = spawnSync(process.execPath, [lighthouse, server.url + '?scene=GameScene', '--quiet', '--output=json',
    '--output-path=' + report, '--only-categories=performance,accessibility,best-practices',
    '--chrome-path=' + findChromium(), '--chrome-flags=' + flags, ...settings,
    '--max-wait-for-load=60000'], { stdio: ['ignore', 'ignore', 'pipe'], timeout: 240000 });
  if (r.status === 0) {
    const categories = JSON.parse(readFileSync(report)).categories;
    for (const [id, c] of Object.entries(categories)) into[id] = [Math.round(c.score * 100)];
  } else {
    out.lighthouseError = String(r.stderr).slice(-400);
  }
  rmSync(join(report, '..'), { recursive: true, force: true });
}

server.stop();
console.log(JSON.stringify(out));
