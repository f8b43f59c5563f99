#!/usr/bin/python3
"""Runs one game of each kind twice, once with its pictures made transparent, and checks that
everything the pictures change on screen lies inside the backgrounds' GAME_AREA: the area where
backgrounds keep no props is where the games really draw (needs TOVIK_BINARY and TOVIK_CONTENT)."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))
import scenery as S  # noqa: E402

BINARY = os.environ.get("TOVIK_BINARY", "")
CONTENT = os.environ.get("TOVIK_CONTENT", "")
# the fullest game of each kind: the most pictures, so the widest rows
SCENES = ["Unit1Game1ZebraPelmanism", "Unit1Game2FlamingoHideAndSeek", "Unit2Game4ElephantSingleTap",
          "Unit5Game2FlamingoMultipleTap", "Unit8Game3LionDragAndDrop"]
# the pictures, the cards that carry them and the covers that hide them
BLANKED = ["Words", "Games", "Targets", "Concealers", "UI/CardCover.png", "UI/CardFront.png"]


def screenshot(content, scene, out, prefs):
    subprocess.run([BINARY, "--headless", "--content", content, "--scene", scene, "--frames", "240", "--seed", "3",
                    "--prefs", prefs, "--screenshot", out], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    with Image.open(out) as im:
        return np.asarray(im.convert("RGB"), dtype=np.int16)


class GameAreaCheck(unittest.TestCase):
    def test_the_games_draw_their_pictures_inside_the_game_area(self):
        if not (BINARY and CONTENT):
            self.skipTest("needs TOVIK_BINARY and TOVIK_CONTENT")
        with tempfile.TemporaryDirectory() as tmp:
            blank = os.path.join(tmp, "content")
            os.mkdir(blank)
            copied = {b.split("/")[0] for b in BLANKED}
            for name in os.listdir(CONTENT):
                src = os.path.join(CONTENT, name)
                if name in copied:
                    shutil.copytree(src, os.path.join(blank, name))
                else:
                    os.symlink(os.path.abspath(src), os.path.join(blank, name))
            for sub in BLANKED:
                found = glob.glob(os.path.join(blank, sub, "**", "*.png"), recursive=True)
                for f in found if not sub.endswith(".png") else [os.path.join(blank, sub)]:
                    with Image.open(f) as im:
                        size = im.size
                    Image.new("RGBA", size, (0, 0, 0, 0)).save(f)
            x0, y0, x1, y1 = S.GAME_AREA
            for scene in SCENES:
                shown = screenshot(CONTENT, scene, os.path.join(tmp, "a.png"), os.path.join(tmp, "a.db"))
                hidden = screenshot(blank, scene, os.path.join(tmp, "b.png"), os.path.join(tmp, "b.db"))
                ys, xs = np.nonzero(np.abs(shown - hidden).sum(axis=2) > 30)
                with self.subTest(scene=scene):
                    self.assertGreater(len(xs), 10000, "the pictures were not drawn")
                    # the screenshot is 1920 x 1080, the size the background's boxes are given in
                    self.assertEqual(shown.shape[:2], (1080, 1920))
                    box = (int(xs.min()), int(ys.min()), int(xs.max()), int(ys.max()))
                    self.assertTrue(x0 <= box[0] and y0 <= box[1] and box[2] <= x1 and box[3] <= y1, box)


if __name__ == "__main__":
    unittest.main(verbosity=1)
