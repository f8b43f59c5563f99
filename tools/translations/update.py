#!/usr/bin/python3
"""Gathers every text a grown-up reads into po/tovik.pot and merges it into each po/<language>.po.

The texts: the scene files' Text parts marked "translate" (settings, the grown-ups' gate, the exit
prompt), the C++ code's Translate("...") calls (messages on screen), and the menu entry and the
AppStream metainfo (through xgettext and their ITS rules). The child's texts are never marked.

  update.py           write po/tovik.pot and merge it into the .po files
  update.py --check   write nothing; fail if the template is out of date or a language lacks a text
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PO = os.path.join(ROOT, "po")
POT = os.path.join(PO, "tovik.pot")
DESKTOP = "packaging/app.tovik.Tovik.desktop.in"
METAINFO = "packaging/app.tovik.Tovik.metainfo.xml"
CALL = re.compile(r'\bTranslate\(\s*"((?:[^"\\]|\\.)*)"\s*\)')


def scene_texts():
    """(text, file) for every Text part marked translate, in file order."""
    found = []

    def walk(node, rel):
        if isinstance(node, dict):
            if node.get("type") == "Text" and node.get("translate") is True and node.get("text"):
                found.append((node["text"], rel))
            for v in node.values():
                walk(v, rel)
        elif isinstance(node, list):
            for v in node:
                walk(v, rel)

    for path in sorted(glob.glob(os.path.join(ROOT, "content", "**", "*.json"), recursive=True)):
        with open(path, encoding="utf-8") as f:
            walk(json.load(f), os.path.relpath(path, ROOT))
    return found


def code_texts():
    found = []
    for path in sorted(glob.glob(os.path.join(ROOT, "src", "**", "*.cpp"), recursive=True)):
        with open(path, encoding="utf-8") as f:
            for m in CALL.finditer(f.read()):
                found.append((bytes(m.group(1), "utf-8").decode("unicode_escape"), os.path.relpath(path, ROOT)))
    return found


def quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def write_template(out):
    with tempfile.TemporaryDirectory() as tmp:
        own = os.path.join(tmp, "own.pot")
        refs = {}
        for text, where in scene_texts() + code_texts():
            refs.setdefault(text, [])
            if where not in refs[text]:
                refs[text].append(where)
        with open(own, "w", encoding="utf-8") as f:
            f.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n\n')
            for text, where in refs.items():
                f.write("#: %s\nmsgid %s\nmsgstr \"\"\n\n" % (" ".join(where), quote(text)))
        desktop = os.path.join(tmp, "desktop.pot")
        metainfo = os.path.join(tmp, "metainfo.pot")
        common = ["xgettext", "--from-code=UTF-8", "--omit-header", "--no-wrap"]
        subprocess.run(common + ["-L", "Desktop", "-o", desktop, DESKTOP], cwd=ROOT, check=True)
        subprocess.run(common + ["-o", metainfo, METAINFO], cwd=ROOT, check=True)
        parts = [own] + [p for p in (desktop, metainfo) if os.path.exists(p)]
        subprocess.run(["msgcat", "--use-first", "--no-wrap", "--sort-by-file", "-o", out] + parts, check=True)


def languages():
    with open(os.path.join(PO, "LINGUAS"), encoding="utf-8") as f:
        return [w for line in f if not line.startswith("#") for w in line.split()]


def msgids(path):
    """The msgids of a .po or .pot file, through msgcat's plain form."""
    r = subprocess.run(["msgcat", "--no-wrap", "--no-location", path], capture_output=True, text=True, check=True)
    return set(re.findall(r'^msgid "(.*)"$', r.stdout, re.M)) - {""}


def main():
    check = "--check" in sys.argv[1:]
    if not check:
        write_template(POT)
        for lang in languages():
            subprocess.run(["msgmerge", "--quiet", "--update", "--backup=none", "--no-fuzzy-matching", "--no-wrap",
                            os.path.join(PO, lang + ".po"), POT], check=True)
        return 0
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        fresh = os.path.join(tmp, "tovik.pot")
        write_template(fresh)
        want = msgids(fresh)
        if want != msgids(POT):
            problems.append("po/tovik.pot is out of date (run tools/translations/update.py): new %s, gone %s"
                            % (sorted(want - msgids(POT)), sorted(msgids(POT) - want)))
    for lang in languages():
        po = os.path.join(PO, lang + ".po")
        r = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull, po],
                           capture_output=True, text=True)
        if r.returncode != 0:
            problems.append("%s: %s" % (lang, r.stderr.strip()))
            continue
        # "N translated messages." and nothing fuzzy or untranslated
        if "fuzzy" in r.stderr or "untranslated" in r.stderr:
            problems.append("%s.po is not complete: %s" % (lang, r.stderr.strip()))
        missing = want - msgids(po)
        if missing:
            problems.append("%s.po lacks %s" % (lang, sorted(missing)))
    for p in problems:
        print("translations: " + p, file=sys.stderr)
    if not problems:
        print("translations: %d texts, every one in %s" % (len(want), ", ".join(languages())))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
