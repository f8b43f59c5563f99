#!/usr/bin/env python3
"""Prints which folders under src/ include which, and every loop among them.

    scripts/include_graph.py [SRC_DIR]

One line per edge, "from -> to (N includes)", then one line per loop (a set of folders that all
reach each other), then the lines of code per folder.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path):
    return os.path.dirname(path) or "."


def scan(src):
    """Returns {folder: {included folder: count}} and {folder: lines} for the C++ files under src."""
    edges, lines = {}, {}
    for top, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(top, name)
            here = folder_of(os.path.relpath(path, src))
            with open(path, encoding="utf-8") as f:
                text = f.read()
            lines[here] = lines.get(here, 0) + text.count("\n")
            out = edges.setdefault(here, {})
            for target in INCLUDE.findall(text):
                if not os.path.exists(os.path.join(src, target)):
                    continue  # a header beside the file or from a system package
                there = folder_of(target)
                if there != here:
                    out[there] = out.get(there, 0) + 1
    return edges, lines


def loops(edges):
    """Strongly connected components with more than one folder (Tarjan's algorithm)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    nodes = sorted(set(edges) | {t for out in edges.values() for t in out})

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, {})):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            part = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                part.append(top)
                if top == node:
                    break
            if len(part) > 1:
                found.append(sorted(part))

    sys.setrecursionlimit(10000)
    for node in nodes:
        if node not in index:
            visit(node)
    return sorted(found)


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    edges, lines = scan(src)
    for here in sorted(edges):
        for there, count in sorted(edges[here].items()):
            print(f"{here} -> {there} ({count})")
    found = loops(edges)
    print(f"\n{len(found)} loop(s)")
    for part in found:
        print(f"loop of {len(part)}: {' '.join(part)}")
    print("\nlines per folder")
    for here in sorted(lines):
        print(f"{lines[here]:7d}  {here}")
    print(f"{sum(lines.values()):7d}  total")


if __name__ == "__main__":
    main()
