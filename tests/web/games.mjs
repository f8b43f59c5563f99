// Plays each of the five game kinds to its win as a child does, by touch on the page: where to
// aim comes from the game's own fields (the same ones the native game tests read).
const sleep = (page, ms) => page.waitForTimeout(ms);

async function flag(app, ref) { return (await app.value(ref)) === 'true'; }

async function count(app, ref) { return Number(await app.value(ref)); }

async function winMemory(app) {
  const n = await count(app, 'PelmanismScript.ImageListOriginal');
  const names = [];
  for (let i = 0; i < n; ++i) names.push(await app.value(`PelmanismScript.ImageListOriginal[${i}].TapDetector.itemname`));
  const done = new Set();
  for (let i = 0; i < n; ++i) {
    const j = names.findIndex((name, k) => k !== i && name === names[i]);
    if (j < 0 || done.has(i)) continue;
    done.add(i).add(j);
    await app.tap(`{PelmanismScript.ImageListOriginal[${i}]}`);
    await app.until('card ' + i + ' open', async () => await flag(app, 'PelmanismScript.isFirstSelected') &&
      !await flag(app, 'PelmanismScript.isTweening'));
    await app.tap(`{PelmanismScript.ImageListOriginal[${j}]}`);
    await app.until('cards ' + i + ' and ' + j + ' turned', async () => !await flag(app, 'PelmanismScript.isTweening'));
  }
  return 'PelmanismScript.isGameWin';
}

async function winSingleTap(app) {
  for (let guard = 0; guard < 20 && !await flag(app, 'TapRevealGameController.isGameWin'); ++guard) {
    await app.until('the game to take taps', async () => !await flag(app, 'TapRevealGameController.istweening'));
    if (await flag(app, 'TapRevealGameController.isGameWin')) break;
    await app.tap('{TapRevealGameController.currentObject}');
    await sleep(app.page, 100);
    await app.until('the fade', async () => !await flag(app, 'TapRevealGameController.istweening'));
  }
  return 'TapRevealGameController.isGameWin';
}

async function winDragAndDrop(app) {
  for (let guard = 0; guard < 12 && !await flag(app, 'DragAndDropController.isgamewin'); ++guard) {
    await app.drag('{DragAndDropController.randomselected}', '{DragAndDropController.randomselected.DragScript.Duplicate}');
    // The release lock after a drop.
    if (!await flag(app, 'DragAndDropController.isgamewin')) await sleep(app.page, 1200);
  }
  return 'DragAndDropController.isgamewin';
}

async function winMultiTap(app) {
  const n = await count(app, 'MultiTapGameController.Objects');
  for (let guard = 0; guard < 600 && !await flag(app, 'MultiTapGameController.isGameWin'); ++guard) {
    const asked = await app.value('MultiTapGameController.currentaudio');
    let tapped = false;
    if (!await flag(app, 'MultiTapGameController.isTweening')) {
      for (let i = 0; i < n && !tapped; ++i) {
        const tile = `MultiTapGameController.Objects[${i}].MultiTapObject`;
        if (await app.value(tile + '.name') === asked && !await flag(app, tile + '.isCorrect')) {
          await app.tap(`{MultiTapGameController.Objects[${i}]}`);
          tapped = true;
        }
      }
    }
    if (!tapped) await sleep(app.page, 100);
  }
  return 'MultiTapGameController.isGameWin';
}

async function winHideAndSeek(app) {
  const ortho = Number(await app.value('Camera.orthographicSize'));
  const height = app.page.viewportSize().height;
  for (let guard = 0; guard < 12 && !await flag(app, 'VerticalDragManager.isGameWin'); ++guard) {
    // The cover slides up off the item asked for, by as much as the native test lifts it.
    const cover = await app.where('{VerticalDragManager.needtoCollect.ObjectCollector.concealer}');
    await app.drag('{VerticalDragManager.needtoCollect.ObjectCollector.concealer}', { x: cover.x, y: cover.y - 3.2 * height / (2 * ortho) });
    await sleep(app.page, 100);
    await app.tap('{VerticalDragManager.needtoCollect}');
    if (!await flag(app, 'VerticalDragManager.isGameWin')) await sleep(app.page, 600);
  }
  return 'VerticalDragManager.isGameWin';
}

const kinds = {
  Pelmanism: winMemory, SingleTap: winSingleTap, DragAndDrop: winDragAndDrop, MultipleTap: winMultiTap,
  HideAndSeek: winHideAndSeek,
};

// Plays the game scene that is open to its win; gives the reference of its won flag.
export async function winGame(app, scene) {
  const kind = Object.keys(kinds).find((k) => scene.endsWith(k));
  if (!kind) throw new Error(scene + ' is not one of the five game kinds');
  const won = await kinds[kind](app);
  await app.until(scene + ' won', () => flag(app, won), 30);
  return won;
}
