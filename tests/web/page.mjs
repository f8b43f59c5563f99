// Drives Tovik's web build in Debian's Chromium for the browser tests and the benchmark: serves the
// built site on loopback, starts the browser on a profile of its own, and plays the page with real
// touch, pointer and key events. Where to aim and what came of it are asked of the app in the words
// of the project's scripts (docs/scripts.md): targets, references, scene names.
import { spawn, execFileSync } from 'node:child_process';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';

// The browser: TOVIK_CHROMIUM, else the first chromium on PATH.
export function findChromium() {
  if (process.env.TOVIK_CHROMIUM) return process.env.TOVIK_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const file = join(dir, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {}
    }
  }
  throw new Error('no chromium on PATH: install it (scripts/web.sh does), or set TOVIK_CHROMIUM');
}

// The site on a free loopback port; stop() ends the server.
export async function serve(site) {
  const server = spawn(process.execPath, [new URL('../../web/serve.mjs', import.meta.url).pathname, site, '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) resolve(m[1]);
    });
    server.on('exit', (code) => reject(new Error('the server ended with ' + code)));
  });
  return { url, stop: () => server.kill() };
}

// The browser on its own profile: what the page keeps (its store, its offline copy) stays in the
// profile across launches, as across a real browser's restarts.
export class Browser {
  constructor() {
    this.profile = mkdtempSync(join(tmpdir(), 'tovik-browser-'));
    this.context = null;
  }

  // Chromium's switches for a headless run on this machine: software GL, and none of the
  // background connections a closed network refuses.
  static switches() {
    const args = ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic'];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    return args;
  }

  // `locale` ("fr-FR") is the language the browser asks pages for.
  async launch({ autoplay = false, extra = [], locale } = {}) {
    const args = [...Browser.switches(), ...extra];
    if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
    this.context = await chromium.launchPersistentContext(this.profile, {
      executablePath: findChromium(), headless: true, args, viewport: { width: 1280, height: 720 },
      hasTouch: true, deviceScaleFactor: 1, ...(locale ? { locale } : {}),
    });
    this.page = this.context.pages()[0] || await this.context.newPage();
    this.log = [];
    this.page.on('console', (m) => this.log.push(m.text()));
    this.page.on('pageerror', (e) => this.log.push('page error: ' + e.message));
    this.cdp = await this.context.newCDPSession(this.page);
    return this.page;
  }

  async close() {
    if (this.context) await this.context.close();
    this.context = null;
  }

  dispose() { rmSync(this.profile, { recursive: true, force: true }); }
}

export class App {
  constructor(browser) {
    this.browser = browser;
    this.page = browser.page;
  }

  async probe(name, arg = '') {
    return this.page.evaluate(([n, a]) => (window.Module && window.Module.ccall && window.tovikState.started
      ? window.Module.ccall('tovik_probe_' + n, 'string', ['string'], [a]) : 'error: the app has not started'), [name, arg]);
  }

  async scene() { return this.probe('scene'); }
  async value(ref) { return this.probe('value', ref); }
  async shown(target) { return (await this.probe('shown', target)) === 'true'; }
  async prefs() {
    const lines = (await this.probe('prefs')).split('\n').filter(Boolean);
    return Object.fromEntries(lines.map((l) => l.split(' = ')));
  }

  // Waits until `check` gives something true; fails with `what` after `seconds`.
  async until(what, check, seconds = 20) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const got = await check();
      if (got) return got;
      if (Date.now() > end) {
        if (process.env.TOVIK_WEB_FAILSHOT) await this.page.screenshot({ path: process.env.TOVIK_WEB_FAILSHOT }).catch(() => {});
        throw new Error('gave up waiting for ' + what + '\n' + this.browser.log.slice(-15).join('\n'));
      }
      await this.page.waitForTimeout(50);
    }
  }

  // Until the scene is the active one and the fade into it, which takes no presses, has cleared.
  async waitScene(name, seconds = 20) {
    await this.until('scene ' + name + ' (at ' + (await this.scene()) + ')', async () => (await this.scene()) === name, seconds);
    await this.page.waitForTimeout(800);
  }

  // Page coordinates (CSS pixels) of a target's centre.
  async where(target) {
    const at = await this.probe('where', target);
    if (at.startsWith('error')) throw new Error(target + ': ' + at);
    const [x, y] = at.split(' ').map(Number);
    return this.page.evaluate(([x, y]) => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { x: r.left + x * r.width / c.width, y: r.top + y * r.height / c.height };
    }, [x, y]);
  }

  async touch(type, points) {
    await this.browser.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }

  // A finger's tap on a target, held for a few frames as a child's is.
  async tap(target) {
    const at = await this.where(target);
    await this.touch('touchStart', [at]);
    await this.page.waitForTimeout(60);
    await this.touch('touchEnd', []);
    await this.page.waitForTimeout(60);
  }

  async click(target) {
    const at = await this.where(target);
    await this.page.mouse.click(at.x, at.y, { delay: 60 });
  }

  // A finger pressed on `from`, moved to `to` (a target or a point) and lifted there.
  async drag(from, to, steps = 12) {
    const a = await this.where(from);
    const b = typeof to === 'string' ? await this.where(to) : to;
    await this.touch('touchStart', [a]);
    for (let k = 1; k <= steps; ++k) {
      await this.page.waitForTimeout(16);
      await this.touch('touchMove', [{ x: a.x + (b.x - a.x) * k / steps, y: a.y + (b.y - a.y) * k / steps }]);
    }
    await this.page.waitForTimeout(30);
    await this.touch('touchEnd', []);
    await this.page.waitForTimeout(60);
  }

  // Several fingers on several targets at once, lifted together.
  async tapTogether(targets) {
    const points = [];
    for (const t of targets) points.push(await this.where(t));
    await this.touch('touchStart', points);
    await this.page.waitForTimeout(60);
    await this.touch('touchEnd', []);
    await this.page.waitForTimeout(60);
  }

  async backButton() {
    await this.page.goBack({ waitUntil: 'commit' }).catch(() => {});
    await this.page.waitForTimeout(100);
  }

  async screenshot(file) { await this.page.screenshot({ path: file }); }
}

export function gitRoot() {
  return execFileSync('git', ['rev-parse', '--show-toplevel'], { cwd: new URL('.', import.meta.url).pathname }).toString().trim();
}
