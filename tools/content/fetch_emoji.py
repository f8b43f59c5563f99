#!/usr/bin/python3
"""Re-fetches the Noto emoji SVGs the content uses into content/art/noto/.

Usage: /usr/bin/python3 tools/content/fetch_emoji.py [--package TGZ]

The SVGs are vendored so that a build from a clean clone needs no network. This script is only
run when a picture starts using an emoji that has no SVG yet: it takes the Noto set (Apache 2.0)
from the npm package @iconify-json/noto (`npm pack`, or a tarball given with --package) and writes
one SVG per emoji that the manifest or the build code names. Files no longer used are removed.
"""
import argparse
import json
import os
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import svg  # noqa: E402

PACKAGE = "@iconify-json/noto@1.2.9"


def load_set(tgz):
    with tarfile.open(tgz) as t:
        icons = json.load(t.extractfile("package/icons.json"))
        chars = json.load(t.extractfile("package/chars.json"))
    return icons, chars


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--package", help="a tarball of %s made by npm pack" % PACKAGE)
    opts = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        tgz = opts.package
        if not tgz:
            subprocess.run(["npm", "pack", "--silent", PACKAGE], cwd=tmp, check=True, stdout=subprocess.DEVNULL)
            tgz = os.path.join(tmp, [f for f in os.listdir(tmp) if f.endswith(".tgz")][0])
        icons, chars = load_set(tgz)
    wanted = svg.emoji_in_sources()
    os.makedirs(svg.EMOJI_DIR, exist_ok=True)
    missing = []
    keep = set()
    for ch in sorted(wanted):
        key = svg.emoji_key(ch)
        name = chars.get(key)
        while name and name not in icons["icons"]:
            name = icons["aliases"].get(name, {}).get("parent")
        if not name:
            missing.append("%s (%s)" % (ch, key))
            continue
        icon = icons["icons"][name]
        w, h = icon.get("width", icons.get("width", 128)), icon.get("height", icons.get("height", 128))
        body = icon["body"]
        fn = svg.emoji_file(ch)
        keep.add(os.path.basename(fn))
        with open(fn, "w", encoding="utf-8") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                    'viewBox="0 0 %d %d" width="%d" height="%d"><!-- noto %s -->%s</svg>\n' % (w, h, w, h, name, body))
    for fn in os.listdir(svg.EMOJI_DIR):
        if fn.endswith(".svg") and fn not in keep:
            os.remove(os.path.join(svg.EMOJI_DIR, fn))
    print("fetch_emoji: %d SVGs in %s" % (len(keep), os.path.relpath(svg.EMOJI_DIR)))
    if missing:
        sys.exit("fetch_emoji: not in the Noto set: " + ", ".join(missing))


if __name__ == "__main__":
    main()
