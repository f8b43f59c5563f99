// The page around the app: starts the WebAssembly app, brings it the content its scenes need (the
// service worker keeps what came, so a second visit needs no network), shows a wait while a
// screen's pieces are coming, a start button where the browser holds sound back until a tap, and
// gives the app the browser's back button, full screen and the screen wake lock.
'use strict';
(() => {
  const contentRoot = '/content/';
  // What the first frame needs before the app starts: every scene and template file (scenes name
  // their pictures through them), the app's settings, the font, and the songs' subtitle files,
  // which the song screens pick by the song as they play (a few kilobytes).
  const bootPrefixes = ['scenes/', 'templates/', 'app.json', 'Fonts/', 'Subtitle/'];
  // Played by the browser from their address: the app knows them from the listing (files.json,
  // which holds what their headers say), so their files never come into the app's memory.
  const streamed = /\.(webm|mkv)$/;
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);

  let files = {};        // content path -> size
  const have = new Set();  // written into the app's file system
  const coming = new Map();  // content path -> promise
  const failedAt = new Map();  // content path -> when its last fetch failed
  let fetchedBytes = 0;
  let waitTimer = 0;
  let Module = null;

  function problem(text) {
    $('wait').hidden = true;
    $('problem').hidden = false;
    $('problem').textContent = text;
  }

  function showWait(on) {
    clearTimeout(waitTimer);
    waitTimer = 0;
    // A short fetch shows nothing; a longer one shows the hopping dots.
    if (on) waitTimer = setTimeout(() => { $('wait').hidden = false; }, 150);
    else $('wait').hidden = true;
  }

  async function fetchFile(path) {
    const response = await fetch('content/' + path.split('/').map(encodeURIComponent).join('/'));
    if (!response.ok) throw new Error(path + ': ' + response.status);
    const data = new Uint8Array(await response.arrayBuffer());
    fetchedBytes += data.length;
    return data;
  }

  function write(path, data) {
    const full = contentRoot + path;
    Module.FS.mkdirTree(full.substring(0, full.lastIndexOf('/')));
    Module.FS.writeFile(full, data);
    have.add(path);
  }

  // A file that could not be fetched (no network) is tried again every few seconds while the
  // screen still waits for it.
  function bring(path) {
    if (have.has(path)) return Promise.resolve();
    if (!coming.has(path) && !(Date.now() - (failedAt.get(path) || 0) < 3000)) {
      coming.set(path, fetchFile(path).then((data) => write(path, data)).catch((e) => {
        coming.delete(path);
        if (!failedAt.has(path)) console.log('Tovik: ' + path + ' could not be fetched (' + e.message + '); tried again while the screen waits');
        failedAt.set(path, Date.now());
      }));
    }
    return coming.get(path);
  }

  // The files a resource path names: the file itself with any extension, or a whole folder.
  function filesOf(resource) {
    const out = [];
    for (const path in files) {
      if (streamed.test(path)) continue;
      if (path === resource || path.startsWith(resource + '/') ||
          (path.startsWith(resource + '.') && path.indexOf('/', resource.length) < 0)) out.push(path);
    }
    return out;
  }

  // A video's picture into the app's memory at `rgba`. WebGL reads it there straight, with no copy
  // of a picture's size made for each one (a 1080p picture is 8 MB); a 2D canvas where WebGL is
  // missing.
  let gl = null;
  function readPicture(v, el, rgba, width, height) {
    if (gl === null) {
      const context = new OffscreenCanvas(1, 1).getContext('webgl2', { antialias: false, depth: false });
      gl = context ? { context, texture: null, framebuffer: context.createFramebuffer(), width: 0, height: 0 } : false;
    }
    if (gl && el.videoWidth === width && el.videoHeight === height) {
      const c = gl.context;
      // One texture of the clip's size, its pictures written into it in place.
      if (gl.width !== width || gl.height !== height) {
        if (gl.texture) c.deleteTexture(gl.texture);
        gl.texture = c.createTexture();
        c.bindTexture(c.TEXTURE_2D, gl.texture);
        c.texStorage2D(c.TEXTURE_2D, 1, c.RGBA8, width, height);
        c.bindFramebuffer(c.FRAMEBUFFER, gl.framebuffer);
        c.framebufferTexture2D(c.FRAMEBUFFER, c.COLOR_ATTACHMENT0, c.TEXTURE_2D, gl.texture, 0);
        gl.width = width;
        gl.height = height;
      }
      c.bindTexture(c.TEXTURE_2D, gl.texture);
      c.texSubImage2D(c.TEXTURE_2D, 0, 0, 0, width, height, c.RGBA, c.UNSIGNED_BYTE, el);
      if (c.checkFramebufferStatus(c.FRAMEBUFFER) === c.FRAMEBUFFER_COMPLETE) {
        c.readPixels(0, 0, width, height, c.RGBA, c.UNSIGNED_BYTE, Module.HEAPU8, rgba);
        return;
      }
    }
    if (!v.canvas || v.canvas.width !== width || v.canvas.height !== height) {
      v.canvas = new OffscreenCanvas(width, height);
      v.ctx = v.canvas.getContext('2d', { willReadFrequently: true });
    }
    v.ctx.drawImage(el, 0, 0, width, height);
    Module.HEAPU8.set(v.ctx.getImageData(0, 0, width, height).data, rgba);
  }

  // The clips the app plays, each in a video element of its own that is never shown: its pictures
  // are read back into the app, which draws them where its scene puts the video.
  const videos = new Map();
  let nextVideo = 1;
  const video = {
    videoOpen(path, withSound) {
      const el = document.createElement('video');
      const v = { el, withSound, status: 0, problem: '', canvas: null, ctx: null, last: -1, lastAsked: -1, frames: 0, drawn: -1 };
      el.muted = !withSound;
      el.playsInline = true;
      el.preload = 'auto';
      el.addEventListener('loadeddata', () => { if (v.status === 0) v.status = 1; });
      el.addEventListener('error', () => {
        v.status = 2;
        v.problem = el.error ? el.error.message || 'the browser cannot decode it (' + el.error.code + ')' : 'it cannot be read';
      });
      if (el.requestVideoFrameCallback) {
        const count = () => { v.frames++; el.requestVideoFrameCallback(count); };
        el.requestVideoFrameCallback(count);
      }
      const relative = path.startsWith(contentRoot) ? path.substring(contentRoot.length) : path;
      el.src = 'content/' + relative.split('/').map(encodeURIComponent).join('/');
      const id = nextVideo++;
      videos.set(id, v);
      return id;
    },
    videoStatus(id) { return videos.get(id)?.status ?? 2; },
    videoProblem(id) { return videos.get(id)?.problem || 'it cannot be read'; },
    videoSize(id) {
      const el = videos.get(id)?.el;
      return el && el.videoWidth ? (el.videoWidth << 16) | el.videoHeight : 0;
    },
    videoEnd(id) {
      const el = videos.get(id)?.el;
      return el && el.ended ? el.duration : -1;
    },
    // Keeps the element on the app's clock: playing while the asked time moves on, paused while it
    // holds, nudged in speed to stay within a frame of it, and moved when it is far off.
    videoPicture(id, time, rgba, width, height) {
      const v = videos.get(id);
      if (!v || v.status !== 1) return -1;
      const el = v.el;
      const moving = time > v.lastAsked + 1e-6;
      v.lastAsked = time;
      if (moving && el.paused && !el.ended) el.play().catch(() => {});
      if (!moving && !el.paused) el.pause();
      const off = time - el.currentTime;
      if (Math.abs(off) > 0.3 && !el.ended && !el.seeking) el.currentTime = time;
      else el.playbackRate = Math.min(1.1, Math.max(0.9, 1 + off));
      const fresh = el.requestVideoFrameCallback ? v.frames !== v.drawn : el.currentTime !== v.last;
      if (!fresh || el.readyState < 2) return -1;
      v.drawn = v.frames;
      v.last = el.currentTime;
      const quality = el.getVideoPlaybackQuality ? el.getVideoPlaybackQuality() : {};
      window.tovikState.video = { src: el.currentSrc, time: el.currentTime, frames: v.frames,
        shown: quality.totalVideoFrames, dropped: quality.droppedVideoFrames };
      readPicture(v, el, rgba, width, height);
      return el.currentTime;
    },
    // The player's level, as the desktop's mixer plays the clip's sound (0 silent, 1 full).
    videoVolume(id, volume) {
      const v = videos.get(id);
      if (!v) return;
      v.el.volume = Math.min(1, Math.max(0, volume));
      v.el.muted = !v.withSound || volume <= 0;
    },
    videoClose(id) {
      const v = videos.get(id);
      if (!v) return;
      v.el.pause();
      v.el.removeAttribute('src');
      v.el.load();
      videos.delete(id);
    },
  };

  const needs = new Map();  // the list the app asked for -> its files
  const page = {
    ...video,
    // True once every file the list's resource paths name is in the app's file system.
    need(list) {
      let wanted = needs.get(list);
      if (!wanted) {
        wanted = [...new Set(list.split('\n').filter(Boolean).flatMap(filesOf))];
        needs.set(list, wanted);
      }
      const missing = wanted.filter((p) => !have.has(p));
      if (missing.length === 0) {
        showWait(false);
        return true;
      }
      if ($('wait').hidden && !waitTimer) showWait(true);
      missing.forEach(bring);
      return false;
    },
    open(url) {
      const tab = window.open(url, '_blank');
      if (!tab) return false;
      tab.opener = null;
      return true;
    },
    keepAwake(on) { wakeLock(on); },
    failed(why) { problem('Tovik could not start: ' + why); },
    // The work of each frame, for the measurements; a mark when a frame first shows a scene.
    frame(ms, scene) {
      const times = window.tovikState.frameMs;
      if (times.length >= 3600) times.splice(0, 1800);
      times.push(ms);
      if (scene) {
        performance.mark('tovik-scene-' + scene);
        window.tovikState.scenesDrawn.push(scene);
      }
    },
    started(unused) {
      showWait(false);
      window.tovikState.started = true;
      window.tovikState.bootBytes = fetchedBytes;
      // The rest comes in the background: into the browser's cache, so every screen plays
      // offline, and into the app's files, where a screen finds the pictures it picks as it runs
      // (all but the pictures of a density this screen does not use).
      setTimeout(() => {
        fillCache();
        fillFiles(unused ? unused + '/' : null);
      }, 1000);
    },
  };

  let lock = null;
  let wantAwake = false;
  async function wakeLock(on) {
    wantAwake = on;
    try {
      if (on && !lock && 'wakeLock' in navigator && document.visibilityState === 'visible') {
        lock = await navigator.wakeLock.request('screen');
        lock.addEventListener('release', () => { lock = null; });
      } else if (!on && lock) {
        await lock.release();
      }
    } catch (e) {
      // Not allowed here (no focus, a policy): the screen sleeps as the device decides.
    }
  }
  document.addEventListener('visibilitychange', () => { if (wantAwake) wakeLock(true); });

  // The browser's (and Android's) back button is the app's back key. One history entry is kept
  // ahead, so it never leaves the app by surprise.
  function backKey() {
    for (const type of ['keydown', 'keyup'])
      window.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', code: 'Escape', keyCode: 27, which: 27, bubbles: true }));
  }
  history.replaceState({ tovik: 'base' }, '');
  history.pushState({ tovik: 'app' }, '');
  window.addEventListener('popstate', () => {
    history.pushState({ tovik: 'app' }, '');
    backKey();
  });

  function goFull() {
    const el = document.documentElement;
    if (params.has('windowed') || document.fullscreenElement || !el.requestFullscreen) return;
    el.requestFullscreen({ navigationUI: 'hide' }).then(() => {
      if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(() => {});
    }).catch(() => {});
  }

  // Two files at a time, so that what a screen asks for meanwhile is not held up for long.
  async function fillFiles(skipped = null) {
    const rest = Object.keys(files).filter((p) => !streamed.test(p) && !have.has(p) && !(skipped && p.startsWith(skipped)));
    let i = 0;
    const one = async () => {
      while (i < rest.length) await bring(rest[i++]);
    };
    await Promise.all([one(), one()]);
    window.tovikState.filled = rest.every((p) => have.has(p));
  }

  // The service worker fetches what it does not keep yet, every file of the content, and says
  // when it has all of them.
  async function fillCache() {
    if (!('serviceWorker' in navigator) || params.has('nosw')) return;
    const worker = (await navigator.serviceWorker.ready).active;
    navigator.serviceWorker.addEventListener('message', (e) => {
      if (e.data && e.data.tovikCached) window.tovikState.cached = e.data.tovikCached === 'all';
    });
    // The clips last: they are most of the bytes, and a screen is no use without its pictures.
    const order = Object.keys(files).sort((a, b) => streamed.test(a) - streamed.test(b));
    worker.postMessage({ tovikFill: order.map((p) => ['content/' + p.split('/').map(encodeURIComponent).join('/'), files[p]]) });
  }

  function soundBlocked() {
    try {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return false;
      const ctx = new Context();
      const blocked = ctx.state !== 'running';
      ctx.close();
      return blocked;
    } catch (e) {
      return false;
    }
  }

  function waitForTap() {
    if (!soundBlocked()) return Promise.resolve();
    $('wait').hidden = true;
    $('start').hidden = false;
    return new Promise((resolve) => {
      $('start').querySelector('button').addEventListener('click', () => {
        $('start').hidden = true;
        goFull();
        resolve();
      }, { once: true });
    });
  }

  // ?headless: the project's scripted runs (docs/scripts.md) on the headless backend, inside the
  // page. A run goes through every frame at once, with no frame given back to the browser, so the
  // content comes first, all of it but the clips: a run that plays a clip waits for a decoder
  // that cannot move before the run gives the page back.
  async function scripted() {
    showWait(true);
    await fillFiles();
    showWait(false);
    let runs = 0;
    window.tovikScript = (text, args = []) => {
      const file = `/tmp/script-${++runs}.txt`;
      Module.FS.mkdirTree('/tmp');
      Module.FS.writeFile(file, text);
      const from = window.tovikState.log.length;
      let code;
      try {
        code = Module.callMain(['--headless', '--script', file, ...args]);
      } catch (e) {
        code = e && typeof e.status === 'number' ? e.status : String(e);
      }
      return { code, log: window.tovikState.log.slice(from) };
    };
    window.tovikState.scriptReady = true;
  }

  async function boot() {
    window.tovikState = { started: false, log: [], frameMs: [], scenesDrawn: [] };
    if ('serviceWorker' in navigator && !params.has('nosw'))
      navigator.serviceWorker.register('sw.js').catch((e) => console.log('Tovik: no offline copy: ' + e.message));
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    let index, listing;
    try {
      listing = new Uint8Array(await (await fetch('content/files.json')).arrayBuffer());
      index = JSON.parse(new TextDecoder().decode(listing));
    } catch (e) {
      problem('Tovik could not be loaded. Connect to the internet once, then open it again.');
      return;
    }
    files = index.files;
    // The grown-ups' texts in the browser's languages, most wanted first, as gettext takes them
    // from LANGUAGE: a country's catalogue ("pt_BR"), then its language's ("pt").
    const languages = [...new Set((navigator.languages || [navigator.language]).filter(Boolean).flatMap((l) => {
      const name = l.replace('-', '_');
      return name.includes('_') ? [name, name.split('_')[0]] : [name];
    }))];
    const catalogues = languages.map((l) => `locale/${l}/LC_MESSAGES/tovik.mo`).filter((p) => p in files);
    const boot = Object.keys(files).filter((p) => bootPrefixes.some((b) => p.startsWith(b)) || catalogues.includes(p));
    const bootData = Promise.all(boot.map(async (p) => [p, await fetchFile(p)]));
    const tapped = params.has('headless') ? null : waitForTap();
    const args = ['--content', contentRoot.slice(0, -1)];
    if (params.get('scene')) args.push('--scene', params.get('scene'));
    if (params.get('seed')) args.push('--seed', params.get('seed'));
    let bootFiles;
    try {
      bootFiles = await bootData;
    } catch (e) {
      problem('Tovik could not be loaded. Connect to the internet once, then open it again.');
      return;
    }
    Module = window.Module = {
      canvas: $('canvas'),
      tovikPage: page,
      print: (t) => { console.log(t); window.tovikState.log.push(t); },
      printErr: (t) => { console.log(t); window.tovikState.log.push(t); },
      onRuntimeInitialized: async () => {
        for (const [p, data] of bootFiles) write(p, data);
        write('files.json', listing);
        if (languages.length) Module.ENV.LANGUAGE = languages.join(':');
        if (params.has('headless')) return scripted();
        await tapped;
        $('canvas').focus();
        Module.callMain(args);
      },
    };
    const script = document.createElement('script');
    script.src = 'tovik.js';
    script.onerror = () => problem('Tovik could not be loaded. Connect to the internet once, then open it again.');
    document.body.appendChild(script);
  }
  boot();
})();
