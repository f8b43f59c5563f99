#!/usr/bin/env python3
"""Checks that every #include under src/ follows the layer order written in src/LAYERS.

    scripts/check_layers.py [SRC_DIR]

A folder may include from any folder of a lower layer, from itself, and from a folder of its own
layer only along an edge that the file lists. Every folder holding C++ must be in a layer, every
listed folder must still be there and every listed edge must still be used, so the file stays
true. Exits 1 with one line per fault.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from include_graph import scan  # noqa: E402

LAYER = re.compile(r"^\[([a-z]+)\]")
EDGE = re.compile(r"^(\S+)\s*->\s*(\S+)\s*:\s*\S")


def read_layers(path):
    """Returns ({folder: layer index}, {(from, to)}, [layer names]) and a list of faults."""
    rank, edges, names, faults = {}, set(), [], []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            where = f"{os.path.basename(path)}:{number}"
            if m := LAYER.match(line):
                names.append(m.group(1))
            elif not names:
                faults.append(f"{where}: a folder before the first [layer]")
            elif m := EDGE.match(line):
                edges.add((m.group(1), m.group(2)))
            elif "->" in line:
                faults.append(f"{where}: an edge needs its reason after a colon: {line}")
            elif " " in line:
                faults.append(f"{where}: not a folder, a [layer] or an edge: {line}")
            elif line in rank:
                faults.append(f"{where}: {line} is already in layer {names[rank[line]]}")
            else:
                rank[line] = len(names) - 1
    for a, b in sorted(edges):
        for end in (a, b):
            if end not in rank:
                faults.append(f"edge {a} -> {b}: {end} is in no layer")
        if a in rank and b in rank and rank[a] != rank[b]:
            faults.append(f"edge {a} -> {b}: only folders of one layer need an edge")
    return rank, edges, names, faults


def check(src, layers_file):
    rank, allowed, names, faults = read_layers(layers_file)
    includes, _ = scan(src)
    for folder in sorted(rank):
        if not os.path.isdir(os.path.join(src, folder)):
            faults.append(f"{folder}: listed in {os.path.basename(layers_file)} but there is no such folder")
    used = set()
    for here in sorted(includes):
        if here not in rank:
            faults.append(f"{here}: in no layer of {os.path.basename(layers_file)}")
            continue
        for there, count in sorted(includes[here].items()):
            if there not in rank:
                continue  # reported as its own folder
            if rank[there] > rank[here]:
                faults.append(f"{here} ({names[rank[here]]}) includes {there} ({names[rank[there]]}), "
                              f"a higher layer, {count} time(s)")
            elif rank[there] == rank[here]:
                if (here, there) in allowed:
                    used.add((here, there))
                else:
                    faults.append(f"{here} includes {there} {count} time(s): both are in layer "
                                  f"{names[rank[here]]}, and the edge is not listed")
    for a, b in sorted(allowed - used):
        if a in rank and b in rank and rank[a] == rank[b]:
            faults.append(f"edge {a} -> {b} is listed but no longer used: remove it")
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    faults = check(src, os.path.join(src, "LAYERS"))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) against {os.path.join(src, 'LAYERS')}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
