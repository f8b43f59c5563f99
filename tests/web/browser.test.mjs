// Tovik in a real browser: Debian's Chromium, headless, driven by touch, pointer and key events on
// the built site (scripts/web.sh). Screenshots go to build-web/shots/.
//   node --test tests/web/
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { winGame } from './games.mjs';
import { App, Browser, gitRoot, serve } from './page.mjs';

const root = gitRoot();
const site = process.env.TOVIK_WEB_SITE || join(root, 'build-web', 'site');
const shots = join(root, 'build-web', 'shots');
mkdirSync(shots, { recursive: true });

let server;
const browser = new Browser();
let app;

before(async () => {
  server = await serve(site);
  await browser.launch();
  await recordAsks(browser.page);
});

// Counts what the page asks of the browser (full screen, a screen wake lock), still asking it.
async function recordAsks(page) {
  await page.addInitScript(() => {
    window.tovikAsked = { fullscreen: 0, wakeLock: 0 };
    const full = Element.prototype.requestFullscreen;
    Element.prototype.requestFullscreen = function (...a) { window.tovikAsked.fullscreen++; return full.apply(this, a); };
    if (navigator.wakeLock) {
      const request = navigator.wakeLock.request.bind(navigator.wakeLock);
      navigator.wakeLock.request = (...a) => { window.tovikAsked.wakeLock++; return request(...a); };
    }
  });
}

// A browser of its own for one test (a store of its own, other settings), closed after it.
async function inBrowser(options, use) {
  const own = new Browser();
  try {
    await own.launch(options);
    return await use(own);
  } finally {
    await own.close();
    own.dispose();
  }
}

const asked = () => browser.page.evaluate(() => window.tovikAsked);

// Picture differences between two screenshots of a region: the share of bytes that changed.
async function changing(region, gap = 400) {
  const a = await browser.page.screenshot({ clip: region });
  await browser.page.waitForTimeout(gap);
  const b = await browser.page.screenshot({ clip: region });
  return !a.equals(b);
}

after(async () => {
  await browser.close();
  browser.dispose();
  server.stop();
});

async function open(path = '') {
  await browser.page.goto(server.url + path);
  app = new App(browser);
}

// Opens the page and, where the browser holds sound back, taps the start button.
async function start(path = '') {
  await open(path);
  const button = browser.page.locator('#start button');
  await app.until('the start button or the app', async () =>
    await button.isVisible() || await browser.page.evaluate(() => window.tovikState?.started === true), 30);
  if (await button.isVisible()) await button.tap();
  await app.waitScene('GameScene', 30);
}

test('a first tap starts the sound, the intro plays and the home menu shows', async () => {
  await open();
  // Sound waits for a tap in a browser that holds it back: the one start button says so.
  const start = browser.page.locator('#start button');
  await start.waitFor({ state: 'visible', timeout: 20000 });
  const box = await start.boundingBox();
  await browser.page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await app.waitScene('GameScene', 30);
  await app.until('the home buttons', () => app.shown('Games'));
  assert.equal(await browser.page.locator('#wait').isHidden(), true);
  await app.screenshot(join(shots, 'home.png'));
  const bytes = await browser.page.evaluate(() => window.tovikState.bootBytes);
  assert.ok(bytes > 0);
  // The start button's tap is the gesture full screen needs: asked then, and kept landscape.
  assert.equal((await asked()).fullscreen, 1);
});

test('the settings switches change by touch and are kept across a reload and a browser restart', async () => {
  await app.tap('SettingsButton');
  await app.until('the settings panel', () => app.shown('BGMusicToggle'));
  await app.tap('BGMusicToggle');
  await app.tap('SubTitleToggle');
  await app.until('both switches off', async () => {
    const p = await app.prefs();
    return p.Audio === 'Off' && p.SubTitles === 'Off';
  });
  assert.equal(await app.value('AudioManager.BGMusicEnabled'), 'false');
  await app.screenshot(join(shots, 'settings.png'));

  await start();
  assert.equal(await app.value('AudioManager.BGMusicEnabled'), 'false');
  assert.equal(await app.value('AudioManager.SubtitleEnabled'), 'false');

  await browser.close();
  await browser.launch({ autoplay: true });
  await recordAsks(browser.page);
  await start();
  const p = await app.prefs();
  assert.deepEqual([p.Audio, p.SubTitles], ['Off', 'Off']);
  // Switched on again by the mouse.
  await app.click('SettingsButton');
  await app.until('the settings panel', () => app.shown('BGMusicToggle'));
  await app.click('BGMusicToggle');
  await app.until('the music on', async () => (await app.prefs()).Audio === 'On');
  await app.click('SettingsCloseButton');
});

// Opens a unit's characters in the hub (from wherever the hub shows) and a character's game.
async function openGame(unit, character, scene) {
  if (await app.scene() !== 'Games') {
    await app.tap('Games');
    await app.waitScene('Games');
  }
  if (!await app.shown('SubGameBG') || await app.value('MainGameScript.selectedGameUnit') !== String(unit)) {
    // Another unit's characters cover the unit list: the back key closes them first.
    if (await app.shown('SubGameBG')) {
      await app.backButton();
      await app.until('the unit list', async () => !await app.shown('SubGameBG'));
      await browser.page.waitForTimeout(800);
    }
    await app.tap('Unit' + unit);
    await app.until('unit ' + unit + "'s characters", () => app.shown('SubGameBG'));
  }
  // The characters take taps once the unit's screen has faded in, as the hub script waits too.
  await browser.page.waitForTimeout(800);
  await app.tap('tag:' + character);
  await app.waitScene(scene);
}

test('unit 1 and one game of each other kind are won by touch, each win kept before its level-up screen', async () => {
  await start();
  const games = [
    [1, 'Zebra', 'Unit1Game1ZebraPelmanism'], [1, 'Flamingo', 'Unit1Game2FlamingoHideAndSeek'],
    [1, 'Lion', 'Unit1Game3LionSingleTap'], [1, 'Elephant', 'Unit1Game4ElephantSingleTap'],
    [2, 'Flamingo', 'Unit2Game2FlamingoDragAndDrop'], [2, 'Lion', 'Unit2Game3LionMultipleTap'],
  ];
  for (const [unit, character, scene] of games) {
    await openGame(unit, character, scene);
    const won = await winGame(app, scene);
    const controller = won.split('.')[0];
    await app.until(scene + "'s level-up screen", () => app.shown(`{${controller}.LevelUp}`), 30);
    // Read between two frames of the screen that shows it: the store had it first.
    assert.equal((await app.prefs())[`is${character}${unit}Completed`], 'true', scene);
    await app.screenshot(join(shots, `won-${scene}.png`));
    await app.backButton();
    await app.waitScene('Games');
  }
  assert.equal((await app.prefs()).isUnit1Completed, 'true');
});

test('a song plays its video with its subtitle line lit, the screen kept awake', async () => {
  await start();
  if (await app.value('AudioManager.SubtitleEnabled') !== 'true') {
    await app.tap('SettingsButton');
    await app.until('the settings panel', () => app.shown('SubTitleToggle'));
    await app.tap('SubTitleToggle');
    await app.until('subtitles on', async () => (await app.prefs()).SubTitles === 'On');
    await app.tap('SettingsCloseButton');
  }
  await app.tap('ActionSongs');
  await app.waitScene('ActionSongs');
  await browser.page.waitForTimeout(1000);
  await app.tap('Song0');
  await app.until('the song playing', () => app.shown('Canvas/LetterBox'));
  // The line being sung is the first one left, and it shows its words.
  await app.until('a subtitle line lit', async () =>
    await app.value('ParseSubtitle.SubtitleLines') !== '0' &&
    await app.value('ParseSubtitle.SubtitleLines[0].DisplaySubtitle.isDisplayedinScreen') === 'true', 30);
  const song = await browser.page.evaluate(() => window.tovikState.video);
  assert.match(song.src, /ActionSongs/);
  assert.ok(song.frames > 0);
  assert.ok((await asked()).wakeLock >= 1, 'no screen wake lock asked while the song plays');
  await app.screenshot(join(shots, 'song.png'));
  await app.backButton();
  await app.until('the song list', async () => !await app.shown('Canvas/LetterBox'));
});

test('a flash card plays its video, drawn in the app', async () => {
  await start();
  await app.tap('FlashCards');
  await app.waitScene('FlashCards');
  await app.tap('MainFlashcards3');
  await app.until("unit 3's cards", async () => await app.value('FlashCardScript.noofsubflashcards') === '8');
  assert.equal(await app.value('FlashCardScript.selectedsubvideoclips'), '8');
  await browser.page.waitForTimeout(800);
  await app.tap('@960,560');
  await app.until('the card video shown', () => app.shown('Canvas/LetterBox'));
  await app.until('the card video playing', async () => {
    const v = await browser.page.evaluate(() => window.tovikState.video);
    return v && /Flashcards\/3\/videos\//.test(v.src) && v.frames > 10;
  }, 30);
  // The element is never shown: what moves on the page is the app's own drawing of it.
  const { width, height } = browser.page.viewportSize();
  assert.ok(await changing({ x: width / 4, y: height / 4, width: width / 2, height: height / 2 }), 'the video does not move on the canvas');
  await app.screenshot(join(shots, 'flash-card-video.png'));
  await app.until('the clip to end and the cards to come back', async () => !await app.shown('Canvas/LetterBox'), 30);
  assert.equal(await app.value('FlashCardScript.SubFlashCardScrollGO.CanvasGroup.alpha'), '1');
});

test('the about page opens in a new tab once its gate is passed', async () => {
  const words = ['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'];
  await browser.context.route(/^https:/, (route) => route.fulfill({ contentType: 'text/html', body: '<title>About</title>' }));
  try {
    await start();
    await app.tap('SettingsButton');
    await app.until('the settings panel', () => app.shown('AboutButton'));
    await app.tap('AboutButton');
    await app.until('the gate', () => app.shown('AboutGate'));
    const question = await app.value('ParentalGate.Question.Text.text');
    const numbers = question.toLowerCase().match(/[a-z]+/g).map((w) => words.indexOf(w) + 1).filter((n) => n > 0);
    assert.equal(numbers.length, 3, question);
    const opened = browser.context.waitForEvent('page', { timeout: 20000 });
    for (const n of numbers) await app.tap('Key' + n);
    const tab = await opened;
    await tab.waitForLoadState();
    assert.match(tab.url(), /^https:\/\/[^/]+\/tovik\/about-tovik-0$/);
    // The app stays where the parent left it.
    assert.equal(await app.scene(), 'GameScene');
    assert.equal(await app.shown('AboutGate'), false);
    await tab.close();
  } finally {
    await browser.context.unroute(/^https:/);
  }
});

test('several fingers at once in the multiple-tap game: each finger on an asked picture counts', async () => {
  await start();
  await openGame(2, 'Lion', 'Unit2Game3LionMultipleTap');
  const game = 'MultiTapGameController';
  const n = Number(await app.value(game + '.Objects'));
  const tile = (i) => `${game}.Objects[${i}].MultiTapObject`;
  const target = (i) => `{${game}.Objects[${i}]}`;
  for (let guard = 0; ; ++guard) {
    assert.ok(guard < 300, 'the game never asked for a picture it shows');
    if (await app.value(game + '.isTweening') === 'true') {
      await browser.page.waitForTimeout(100);
      continue;
    }
    const asked = await app.value(game + '.currentaudio');
    const hits = [], others = [];
    for (let i = 0; i < n; ++i) {
      const name = await app.value(tile(i) + '.name');
      if (name === asked && await app.value(tile(i) + '.isCorrect') !== 'true') hits.push(i);
      else if (name !== asked) others.push(i);
    }
    if (hits.length === 0 || (hits.length === 1 && others.length === 0)) {
      await browser.page.waitForTimeout(100);
      continue;
    }
    // Every asked picture under a finger at once; with only one shown, a finger lands first on
    // another picture, so the asked one is the second finger's.
    const fingers = hits.length > 1 ? hits : [others[0], hits[0]];
    const before = Number(await app.value(game + '.index'));
    await app.tapTogether(fingers.map(target));
    await app.until('every finger on an asked picture counted', async () =>
      Number(await app.value(game + '.index')) === before + hits.length &&
      (await Promise.all(hits.map((i) => app.value(tile(i) + '.isCorrect')))).every((v) => v === 'true'), 5);
    break;
  }
  await app.backButton();
});

test('a game is played to its win by the keyboard alone', async () => {
  await start();
  await openGame(1, 'Zebra', 'Unit1Game1ZebraPelmanism');
  const cards = 'PelmanismScript.ImageListOriginal';
  const n = Number(await app.value(cards));
  const names = [];
  for (let i = 0; i < n; ++i) names.push(await app.value(`${cards}[${i}].TapDetector.itemname`));
  // Tab until the card has the focus, as a child would, then Enter turns it. The first key after
  // the focus had to move (a matched pair gone) only shows where it went: Enter again then.
  const turn = async (i, turned) => {
    for (let tries = 0; tries < 3; ++tries) {
      for (let k = 0; k < 2 * n + 10 && await app.probe('focused', `{${cards}[${i}]}`) !== 'true'; ++k) {
        await browser.page.keyboard.press('Tab');
        await browser.page.waitForTimeout(50);
      }
      assert.equal(await app.probe('focused', `{${cards}[${i}]}`), 'true', 'Tab never reaches card ' + i);
      await browser.page.keyboard.press('Enter');
      const end = Date.now() + 1500;
      while (Date.now() < end) {
        if (await turned()) return;
        await browser.page.waitForTimeout(50);
      }
    }
    assert.fail('Enter never turns card ' + i);
  };
  const idle = async () => await app.value('PelmanismScript.isTweening') !== 'true';
  const done = new Set();
  for (let i = 0; i < n; ++i) {
    const j = names.findIndex((name, k) => k !== i && name === names[i]);
    if (j < 0 || done.has(i)) continue;
    done.add(i).add(j);
    await app.until('the cards to take keys', idle);
    await turn(i, async () => await app.value('PelmanismScript.isFirstSelected') === 'true' && await idle());
    await turn(j, async () => await app.value('PelmanismScript.isFirstSelected') !== 'true');
    await app.until('cards ' + i + ' and ' + j + ' turned', idle);
  }
  await app.until('the game won', async () => await app.value('PelmanismScript.isGameWin') === 'true', 30);
  await app.until('the level-up screen', () => app.shown('{PelmanismScript.LevelUp}'), 30);
  await app.screenshot(join(shots, 'keyboard-win.png'));
  await app.backButton();
  await app.waitScene('Games');
});

test('a reload keeps the progress: unit 2 opens', async () => {
  await start();
  const p = await app.prefs();
  assert.deepEqual([p.isUnit1Completed, p.isFlamingo2Completed, p.isLion2Completed], ['true', 'true', 'true']);
  await app.tap('Games');
  await app.waitScene('Games');
  await app.tap('Unit2');
  await app.until("unit 2's characters", () => app.shown('SubGameBG'));
  assert.equal(await app.value('MainGameScript.selectedGameUnit'), '2');
});

test('the browser back button is the back key and never leaves the app', async () => {
  await start();
  await app.tap('Games');
  await app.waitScene('Games');
  await app.backButton();
  await app.waitScene('GameScene');
  assert.ok(browser.page.url().startsWith(server.url));
});

test('with the network off, the app starts from its offline copy and opens a game', async () => {
  await app.until('the offline copy', () => browser.page.evaluate(async () =>
    !!navigator.serviceWorker.controller && window.tovikState.cached === true), 120);
  await browser.context.setOffline(true);
  try {
    await start();
    await app.tap('Games');
    await app.waitScene('Games');
    await app.tap('Unit1');
    await app.until('the characters', () => app.shown('SubGameBG'));
    // The characters take taps once the unit's screen has faded in, as the hub script waits too.
    await browser.page.waitForTimeout(800);
    await app.tap('tag:Zebra');
    await app.waitScene('Unit1Game1ZebraPelmanism');
    await app.screenshot(join(shots, 'offline-game.png'));
  } finally {
    await browser.context.setOffline(false);
  }
});

// A catalogue's singular texts (msgid -> msgstr), enough to compare with what the page shows.
function catalogue(language) {
  const texts = {};
  const unquote = (line) => JSON.parse(line.substring(line.indexOf('"')));
  let id = null;
  for (const line of readFileSync(join(root, 'po', language + '.po'), 'utf8').split('\n')) {
    if (line.startsWith('msgid ')) id = unquote(line);
    else if (line.startsWith('msgstr ') && id) texts[id] = unquote(line);
  }
  return texts;
}

test("the grown-ups' texts are in the browser's language: the gate asks in French and opens in French", async () => {
  const fr = catalogue('fr');
  const words = ['one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'].map((w) => fr[w]);
  await inBrowser({ autoplay: true, locale: 'fr-FR' }, async (french) => {
    await french.context.route(/^https:/, (route) => route.fulfill({ contentType: 'text/html', body: '<title>About</title>' }));
    await french.page.goto(server.url + '?nosw&scene=GameScene');
    const visit = new App(french);
    await visit.waitScene('GameScene', 30);
    await visit.tap('SettingsButton');
    await visit.until('the settings panel', () => visit.shown('AboutButton'));
    await visit.tap('AboutButton');
    await visit.until('the gate', () => visit.shown('AboutGate'));
    await visit.screenshot(join(shots, 'gate-fr.png'));
    const question = await visit.value('ParentalGate.Question.Text.text');
    // The sentence is the catalogue's, with its number words in their places.
    const pattern = fr['Tap {1}, {2}, then {3}.'].replace(/[.*+?^$()[\]\\|]/g, '\\$&').replace(/\{\d\}/g, '(\\S+)');
    const asked = new RegExp('^' + pattern + '$').exec(question);
    assert.ok(asked, question);
    const numbers = asked.slice(1).map((w) => words.indexOf(w) + 1);
    assert.ok(numbers.every((n) => n > 0), question);
    const opened = french.context.waitForEvent('page', { timeout: 20000 });
    for (const n of numbers) await visit.tap('Key' + n);
    await opened;
  });
});

test('with every unit won, the hub plays the reward video', async () => {
  await inBrowser({ autoplay: true }, async (done) => {
    await done.page.addInitScript(() => {
      if (localStorage.getItem('tovik.pref.isUnit8Completed')) return;
      for (let u = 1; u <= 8; ++u) {
        localStorage.setItem(`tovik.pref.isUnit${u}Completed`, 'strue');
        for (const c of ['Zebra', 'Flamingo', 'Lion', 'Elephant']) localStorage.setItem(`tovik.pref.is${c}${u}Completed`, 'strue');
      }
    });
    await done.page.goto(server.url + '?nosw&scene=Games');
    const hub = new App(done);
    await hub.waitScene('Games', 30);
    await hub.tap('Unit9');
    await hub.until('the reward video shown', () => hub.shown('Canvas/LetterBox'));
    await hub.until('the reward video playing', async () => {
      const v = await done.page.evaluate(() => window.tovikState.video);
      return v && /Reward/.test(v.src) && v.frames > 10;
    }, 30);
    await hub.screenshot(join(shots, 'reward-video.png'));
  });
});

test("the project's own scripts run in the page on the headless backend: the hub's road", async () => {
  await inBrowser({ autoplay: true }, async (scripted) => {
    await scripted.page.goto(server.url + '?nosw&headless');
    await scripted.page.waitForFunction(() => window.tovikState?.scriptReady === true, null, { timeout: 120000 });
    const script = readFileSync(join(root, 'tests', 'progress', 'scripts', 'hub_road.txt'), 'utf8');
    const run = await scripted.page.evaluate(([text]) => window.tovikScript(text, ['--scene', 'GameScene']), [script]);
    assert.equal(run.code, 0, run.log.join('\n'));
    assert.ok(run.log.some((l) => l.includes('Load Menu')), run.log.join('\n'));
    // A failing step fails the run there too.
    const failing = await scripted.page.evaluate(([text]) => window.tovikScript(text, ['--scene', 'GameScene']),
      ['wait-scene GameScene 5\nexpect-shown Games false\n']);
    assert.equal(failing.code, 1, failing.log.join('\n'));
  });
});

test('where the browser refuses storage, the app plays, keeps the visit\'s changes and says once why', async () => {
  await inBrowser({ autoplay: true }, async (refused) => {
    // As in a private window whose quota is nil: every write throws.
    await refused.page.addInitScript(() => {
      Storage.prototype.setItem = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
    });
    await refused.page.goto(server.url + '?nosw');
    const visit = new App(refused);
    await visit.waitScene('GameScene', 30);
    await visit.tap('SettingsButton');
    await visit.until('the settings panel', () => visit.shown('BGMusicToggle'));
    await visit.tap('BGMusicToggle');
    await visit.until('the music off for the visit', async () => (await visit.prefs()).Audio === 'Off');
    const why = refused.log.filter((l) => l.includes('preferences are kept in memory for this run'));
    assert.equal(why.length, 1, refused.log.join('\n'));
    assert.match(why[0], /QuotaExceededError/);
  });
});
