#!/usr/bin/python3
"""Content build: turns content/manifest.json and the hand-made sources into the content tree.

Usage: /usr/bin/python3 tools/content/build.py --out DIR [--jobs N] [--only PREFIX]... [--force]

Every output is made by one task. A task is redone only when its stamp (a hash of its parameters,
of the code that makes it and of the files it reads) changed or an output is missing, so a rebuild
with nothing changed does nothing. Files in DIR that no task makes any more are removed, because
folder loads would otherwise pick them up.
"""
import argparse
import concurrent.futures
import hashlib
import importlib
import json
import os
import shutil
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

STAMPS = ".stamps"
CHECKS = ".checks"  # measurements tasks leave for the content report; not part of the app's content
TOOLS = {
    "ffmpeg": "ffmpeg",
    "ffprobe": "ffmpeg",
    "espeak-ng": "espeak-ng",
    "sox": "sox",
    "fluidsynth": "fluidsynth",
    "flite": "flite",
    "praat": "praat",
    "aubiopitch": "aubio-tools",
    "pocketsphinx_continuous": "pocketsphinx",
    "rsvg-convert": "librsvg2-bin",
    "zstd": "zstd",
}
FILES = {
    "/usr/share/fonts/truetype/andika/Andika-Bold.ttf": "fonts-sil-andika",
    "/usr/share/fonts/truetype/andika/Andika-Regular.ttf": "fonts-sil-andika",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2": "fluid-soundfont-gm",
    "/usr/share/pocketsphinx/model/en-us/en-us/mdef": "pocketsphinx-en-us",
}


def fail(msg):
    print("content build: error: " + msg, file=sys.stderr)
    sys.exit(1)


def check_environment():
    missing = []
    for tool, pkg in TOOLS.items():
        if shutil.which(tool) is None:
            missing.append("tool '%s' (Debian package %s)" % (tool, pkg))
    for path, pkg in FILES.items():
        if not os.path.exists(path):
            missing.append("file %s (Debian package %s)" % (path, pkg))
    for mod, pkg in (("PIL", "python3-pil"), ("numpy", "python3-numpy")):
        try:
            importlib.import_module(mod)
        except ImportError:
            missing.append("Python module %s (Debian package %s)" % (mod, pkg))
    if missing:
        fail("missing " + "; missing ".join(missing) + ". Run scripts/install.sh.")
    r = os.popen("ffmpeg -hide_banner -encoders 2>/dev/null").read()
    for enc in ("libsvtav1", "libopus", "libvorbis"):
        if enc not in r:
            fail("missing tool: this ffmpeg has no %s encoder (Debian's ffmpeg package has it)" % enc)


_hash_cache = {}


def file_hash(path):
    st = os.stat(path)
    key = (path, st.st_mtime_ns, st.st_size)
    h = _hash_cache.get(key)
    if h is None:
        with open(path, "rb") as f:
            h = hashlib.sha256(f.read()).hexdigest()
        _hash_cache[key] = h
    return h


def task_key(task, out):
    h = hashlib.sha256()
    h.update(json.dumps([task.name, task.fn, task.args, task.outputs], sort_keys=True, ensure_ascii=False).encode())
    for mod in task.code:
        h.update(file_hash(os.path.join(HERE, mod + ".py")).encode())
    for dep in task.deps:
        path = os.path.join(out, dep[4:]) if dep.startswith("OUT:") else os.path.join(ROOT, dep)
        if not os.path.exists(path):
            fail("missing input: %s (needed by %s)" % (path, task.name))
        h.update(dep.encode())
        h.update(file_hash(path).encode())
    return h.hexdigest()


def stamp_path(out, task):
    safe = task.name.replace("/", "__")
    return os.path.join(out, STAMPS, safe + ".stamp")


def up_to_date(out, task, key):
    sp = stamp_path(out, task)
    if not os.path.exists(sp):
        return False
    with open(sp) as f:
        if f.read().strip() != key:
            return False
    return all(os.path.exists(os.path.join(out, o)) for o in task.outputs)


def run_task(out, fn, args, outputs):
    """Runs in a worker process. Writes to temporary names and renames, so a killed build leaves
    no half-written file that a later run would take as done."""
    before = os.times()
    try:
        mod_name, func_name = fn.split(".")
        mod = importlib.import_module(mod_name)
        getattr(mod, func_name)(out, **args)
        for o in outputs:
            if not os.path.exists(os.path.join(out, o)):
                return "did not write " + o, 0.0
    except Exception as e:  # reported by the parent with the task's name
        return "%s\n%s" % (e, traceback.format_exc()), 0.0
    after = os.times()
    # the task's own CPU and that of the tools it ran (they are waited for, so they count)
    return None, sum(after[i] - before[i] for i in range(4))


def main():
    ap = argparse.ArgumentParser(description="Build the Tovik content tree.")
    ap.add_argument("--out", required=True, help="output folder (the content root)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--only", action="append", default=[], help="only tasks whose name starts with this (repeatable)")
    ap.add_argument("--force", action="store_true", help="remake every task")
    opts = ap.parse_args()
    out = os.path.abspath(opts.out)
    jobs = max(1, opts.jobs)

    check_environment()
    import manifest
    import plan
    try:
        m = manifest.load(os.path.join(ROOT, "content", "manifest.json"))
    except manifest.ManifestError as e:
        fail(str(e))
    try:
        tasks = plan.make_plan(m, ROOT)
    except (ValueError, KeyError, OSError) as e:
        fail(str(e))
    names = [t.name for t in tasks]
    if len(set(names)) != len(names):
        fail("internal: duplicate task names")
    owner = {}
    for t in tasks:
        for o in t.outputs:
            if o in owner:
                fail("internal: %s is made by %s and %s" % (o, owner[o], t.name))
            owner[o] = t.name

    os.makedirs(os.path.join(out, STAMPS), exist_ok=True)
    os.makedirs(os.path.join(out, CHECKS), exist_ok=True)
    started = time.time()
    selected = [t for t in tasks if not opts.only or t.name.startswith(tuple(opts.only))]
    total = len(selected)
    made = skipped = 0
    done_count = 0
    failures = []
    cpu_of = {}
    print("content build: %d tasks, %d jobs, output %s" % (total, jobs, out), flush=True)
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        for stage in sorted({t.stage for t in selected}):
            todo = []
            for t in (t for t in selected if t.stage == stage):
                key = task_key(t, out)
                if not opts.force and up_to_date(out, t, key):
                    skipped += 1
                    done_count += 1
                    continue
                for o in t.outputs:
                    os.makedirs(os.path.dirname(os.path.join(out, o)) or out, exist_ok=True)
                todo.append((t, key))
            todo.sort(key=lambda tk: -tk[0].cost)  # stable: equal costs keep the plan's order
            futures = {pool.submit(run_task, out, t.fn, t.args, t.outputs): (t, key) for t, key in todo}
            for fut in concurrent.futures.as_completed(futures):
                t, key = futures[fut]
                err, cpu = fut.result()
                done_count += 1
                if err:
                    failures.append((t.name, err))
                    print("[%d/%d] FAILED %s: %s" % (done_count, total, t.name, err.splitlines()[0]), flush=True)
                    continue
                with open(stamp_path(out, t), "w") as f:
                    f.write(key + "\n")
                made += 1
                cpu_of[t.name] = cpu
                print("[%d/%d] made %s (%.1f s CPU)" % (done_count, total, t.name, cpu), flush=True)
            if failures:
                break
    if failures:
        for name, err in failures:
            print("content build: task %s failed:\n%s" % (name, err), file=sys.stderr)
        fail("%d task(s) failed" % len(failures))

    if not opts.only:
        remove_stale(out, tasks)
    seconds = time.time() - started
    cpu = sum(cpu_of.values())
    print("content build: %d made, %d up to date, %.1f s wall, %.1f s CPU in tasks" % (made, skipped, seconds, cpu),
          flush=True)
    if cpu_of:
        print("content build: CPU by kind: " + ", ".join("%s %.1f s" % kv for kv in cpu_by_kind(cpu_of)), flush=True)
    if not opts.only:
        content_report(out, tasks, m, seconds, jobs, cpu)


def cpu_by_kind(cpu_of):
    """Task CPU summed by the task name's first part ("video/Video/ActionSongs" for the songs), largest first."""
    kinds = {}
    for name, cpu in cpu_of.items():
        parts = name.split("/")
        kind = "/".join(parts[:3] if parts[:2] == ["video", "Video"] else parts[:2] if parts[0] == "video" else parts[:1])
        kinds[kind] = kinds.get(kind, 0.0) + cpu
    return sorted(kinds.items(), key=lambda kv: -kv[1])


def content_report(out, tasks, m, seconds, jobs, cpu):
    """Measures the tree; a tree whose stamps and report code are unchanged prints the last figures."""
    import report
    h = hashlib.sha256()
    for mod in ("report", "sound"):
        h.update(file_hash(os.path.join(HERE, mod + ".py")).encode())
    for t in tasks:
        with open(stamp_path(out, t)) as f:
            h.update(f.read().encode())
    key = h.hexdigest()
    saved = os.path.join(out, CHECKS, "report.json")
    r = None
    if os.path.exists(saved):
        with open(saved) as f:
            r = json.load(f)
    if not r or r.get("key") != key:
        r = dict(report.make_report(out, m, seconds, jobs, cpu), key=key)
        with open(saved + ".tmp", "w") as f:
            json.dump(r, f, indent=1)
        os.replace(saved + ".tmp", saved)
    report.print_report(r)


def remove_stale(out, tasks):
    keep = set()
    stamps = set()
    for t in tasks:
        keep.update(t.outputs)
        stamps.add(os.path.basename(stamp_path(out, t)))
    removed = 0
    for dirpath, dirnames, filenames in os.walk(out, topdown=False):
        rel_dir = os.path.relpath(dirpath, out)
        for fn in filenames:
            rel = fn if rel_dir == "." else os.path.join(rel_dir, fn)
            if rel == os.path.join(CHECKS, "report.json"):
                continue
            if rel_dir == STAMPS:
                if fn not in stamps:
                    os.remove(os.path.join(dirpath, fn))
                continue
            if rel not in keep:
                os.remove(os.path.join(dirpath, fn))
                removed += 1
        if dirpath != out and not os.listdir(dirpath):
            os.rmdir(dirpath)
    if removed:
        print("content build: removed %d file(s) no longer made" % removed, flush=True)


if __name__ == "__main__":
    main()
