#!/usr/bin/env python3
"""The layer check on small trees: what it must refuse and what it must let through."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from check_layers import check  # noqa: E402

LAYERS = """
[low] servers
a
b
a -> b: a uses b
[high] users
c
"""

# (name, {file: text}, expected fault fragments; none means the tree passes)
CASES = [
    ("down and along a listed edge", {"c/c.cpp": '#include "a/a.h"\n', "a/a.cpp": '#include "b/b.h"\n'}, []),
    ("up a layer", {"a/a.cpp": '#include "b/b.h"\n#include "c/c.h"\n'}, ["a (low) includes c (high), a higher layer"]),
    ("along an edge not listed", {"a/a.cpp": '#include "b/b.h"\n', "b/b.cpp": '#include "a/a.h"\n'},
     ["b includes a 1 time(s): both are in layer low, and the edge is not listed"]),
    ("a folder in no layer", {"a/a.cpp": '#include "b/b.h"\n', "d/d.cpp": '#include "a/a.h"\n'},
     ["d: in no layer"]),
    ("a listed edge nobody uses", {"a/a.cpp": "", "c/c.cpp": '#include "b/b.h"\n'},
     ["edge a -> b is listed but no longer used"]),
    ("a system header and a header beside the file", {"a/a.cpp": '#include "b/b.h"\n#include "x.h"\n#include <c/c.h>\n'},
     []),
]


class LayersCheck(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as src:
                for folder in ("a", "b", "c"):
                    os.makedirs(os.path.join(src, folder))
                    open(os.path.join(src, folder, f"{folder}.h"), "w").close()
                for path, text in files.items():
                    os.makedirs(os.path.dirname(os.path.join(src, path)), exist_ok=True)
                    with open(os.path.join(src, path), "w") as f:
                        f.write(text)
                with open(os.path.join(src, "LAYERS"), "w") as f:
                    f.write(LAYERS)
                faults = check(src, os.path.join(src, "LAYERS"))
                if not expected:
                    self.assertEqual(faults, [])
                for fragment in expected:
                    self.assertTrue(any(fragment in fault for fault in faults), f"{fragment!r} not in {faults}")

    def test_listed_folder_that_is_gone(self):
        with tempfile.TemporaryDirectory() as src:
            os.makedirs(os.path.join(src, "a"))
            with open(os.path.join(src, "LAYERS"), "w") as f:
                f.write("[low] x\na\ngone\n")
            self.assertEqual(check(src, os.path.join(src, "LAYERS")),
                             ["gone: listed in LAYERS but there is no such folder"])

    def test_malformed_file(self):
        with tempfile.TemporaryDirectory() as src:
            with open(os.path.join(src, "LAYERS"), "w") as f:
                f.write("orphan\n[low] x\na\na\na -> b\nc -> a: across\n[high] y\nc\n")
            faults = check(src, os.path.join(src, "LAYERS"))
            for fragment in ["LAYERS:1: a folder before the first [layer]", "LAYERS:4: a is already in layer low",
                             "LAYERS:5: an edge needs its reason", "edge c -> a: only folders of one layer need an edge"]:
                self.assertTrue(any(fragment in fault for fault in faults), f"{fragment!r} not in {faults}")


if __name__ == "__main__":
    unittest.main()
