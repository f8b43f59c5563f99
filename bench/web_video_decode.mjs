// Decode speed of the content's 720p AV1 clips in headless Chromium: dav1d built to WebAssembly
// (one thread, as bench/web_video_decode.cpp sets it up) against the browser's own decoder fed the
// same packets through WebCodecs, and the <video> element's own playback of the clip (what the
// browser build uses). Each runs on one core (Chromium pinned with taskset) and on all of them.
// Prints one JSON object for bench/measure.py: per clip, lists of values, one per run.
//   node bench/web_video_decode.mjs DIR RUNS CLIP...   (DIR as bench/web_video_decode.sh makes it)
import { chmodSync, writeFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { Browser, findChromium, serve } from '../tests/web/page.mjs';

const [dir, runsText, ...clips] = process.argv.slice(2);
const runs = Number(runsText || 3);
const server = await serve(dir);
const chromium = findChromium();
const oneCore = join(dir, 'chromium-one-core');
writeFileSync(oneCore, `#!/bin/sh\nexec taskset -c 0 '${chromium}' "$@"\n`);
chmodSync(oneCore, 0o755);

// In the page: loads the clip into the WebAssembly module and reads its picture packets.
async function open(clip) {
  window.bench = await createBench();
  const bytes = new Uint8Array(await (await fetch(clip)).arrayBuffer());
  bench.HEAPU8.set(bytes, bench._bench_buffer(bytes.length));
  const count = bench._bench_open();
  if (count <= 0) throw new Error(clip + ': no AV1 pictures');
  const p = bench._bench_codec_private();
  const av1c = bench.HEAPU8.slice(p, p + bench._bench_codec_private_size());
  // The codec string from the track's AV1 configuration: profile, level, tier, 8 bits.
  const codec = `av01.${av1c[1] >> 5}.${String(av1c[1] & 31).padStart(2, '0')}${av1c[2] & 0x80 ? 'H' : 'M'}.08`;
  window.clip = { count, codec, width: bench._bench_width(), height: bench._bench_height(),
    frameSeconds: bench._bench_frame_seconds() };
  return window.clip;
}

// In the page: pictures a second through dav1d in WebAssembly.
function wasmDecode(passes) {
  const start = performance.now();
  const pictures = bench._bench_dav1d(passes);
  const seconds = (performance.now() - start) / 1000;
  if (pictures !== clip.count * passes) throw new Error(`dav1d gave ${pictures} of ${clip.count * passes} pictures`);
  return pictures / seconds;
}

// In the page: pictures a second through WebCodecs, the browser's own decoder (software, as a
// machine without a video engine has it), or null where it cannot take the clip.
async function browserDecode(passes) {
  const chunks = [];
  for (let i = 0; i < clip.count; ++i) {
    const p = bench._bench_packet(i);
    chunks.push(new EncodedVideoChunk({ type: bench._bench_packet_key(i) ? 'key' : 'delta',
      timestamp: bench._bench_packet_time(i), data: bench.HEAPU8.slice(p, p + bench._bench_packet_size(i)) }));
  }
  const config = { codec: clip.codec, codedWidth: clip.width, codedHeight: clip.height,
    hardwareAcceleration: 'prefer-software' };
  if (!(await VideoDecoder.isConfigSupported(config)).supported) return null;
  let pictures = 0;
  let failure = null;
  const decoder = new VideoDecoder({ output: (frame) => { ++pictures; frame.close(); }, error: (e) => { failure = e; } });
  decoder.configure(config);
  const start = performance.now();
  for (let pass = 0; pass < passes; ++pass) {
    for (const chunk of chunks) decoder.decode(chunk);
    await decoder.flush();
  }
  const seconds = (performance.now() - start) / 1000;
  decoder.close();
  if (failure) throw failure;
  if (pictures !== clip.count * passes) throw new Error(`WebCodecs gave ${pictures} of ${clip.count * passes} pictures`);
  return pictures / seconds;
}

// In the page: the clip played through once by a <video> element at its own speed; its frames
// shown and dropped as the element counts them.
async function elementPlayback(clipUrl) {
  const video = document.createElement('video');
  video.muted = true;
  video.src = clipUrl;
  document.body.append(video);
  await video.play();
  await new Promise((resolve) => { video.onended = resolve; });
  const q = video.getVideoPlaybackQuality();
  video.remove();
  return { total: q.totalVideoFrames, dropped: q.droppedVideoFrames };
}

const out = { clips: {} };
for (const clip of clips) {
  const url = 'clips/' + basename(clip);
  const row = out.clips[basename(clip)] = { pictures: 0, codec: '', frameSeconds: 0, oneCore: {}, allCores: {} };
  for (const [where, executable] of [['oneCore', oneCore], ['allCores', chromium]]) {
    const r = row[where] = { wasmFps: [], browserFps: [], elementDropped: [], elementFrames: [] };
    for (let run = 0; run < runs; ++run) {
      process.env.TOVIK_CHROMIUM = executable;
      const browser = new Browser();
      await browser.launch({ autoplay: true });
      try {
        await browser.page.goto(server.url + 'index.html');
        await browser.page.waitForFunction(() => typeof createBench === 'function');
        const info = await browser.page.evaluate(open, url);
        row.pictures = info.count;
        row.codec = info.codec;
        row.frameSeconds = info.frameSeconds;
        // A pass of each first, so that neither pays for compiling or starting up.
        await browser.page.evaluate(wasmDecode, 1);
        r.wasmFps.push(await browser.page.evaluate(wasmDecode, 2));
        await browser.page.evaluate(browserDecode, 1);
        const fps = await browser.page.evaluate(browserDecode, 2);
        if (fps !== null) r.browserFps.push(fps);
        const played = await browser.page.evaluate(elementPlayback, url);
        r.elementFrames.push(played.total);
        r.elementDropped.push(played.dropped);
      } finally {
        await browser.close();
        browser.dispose();
      }
    }
  }
}
server.stop();
console.log(JSON.stringify(out));
