#!/usr/bin/env python3
"""The format check on small planted trees with the project's own .clang-format: it passes a formatted
tree, fails naming an unformatted file (and only that one), and leaves build folders and .git alone."""
import os
import shutil
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]
STYLE = sys.argv[2]

FORMATTED = "int Twice(int value)\n{\n    return value * 2;\n}\n"
UNFORMATTED = "int Twice( int value ) { return value*2; }\n"
GOOD = {
    "model/twice.cpp": FORMATTED,
    "model/twice.h": "#pragma once\n\nint Twice(int value);\n",
    "tests/model/twice_test.cc": FORMATTED,
    "notes.txt": UNFORMATTED,
    # Generated and foreign sources are not the tree's own.
    "build/test/generated.cpp": UNFORMATTED,
    "out/release/CMakeCache.txt": "",
    "out/release/generated.cpp": UNFORMATTED,
    ".git/hooks/sample.c": UNFORMATTED,
}
# (file planted, what the message must name): each fails the tree on its own.
CASES = [
    ("model/bad.cpp", "model/bad.cpp"),
    ("engine/core/bad.hpp", "engine/core/bad.hpp"),
    ("tools/bad.c", "tools/bad.c"),
    # Beside a build folder is still the tree; so is a folder whose name only starts like one.
    ("out/bad.h", "out/bad.h"),
    ("render/builders/bad.cc", "render/builders/bad.cc"),
]


def plant(root, files):
    shutil.copy(STYLE, os.path.join(root, ".clang-format"))
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as handle:
            handle.write(text)


def run(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        plant(root, GOOD)
        result = run(root)
        if result.returncode != 0:
            failures.append("the formatted tree failed: " + result.stderr)
    for path, expected in CASES:
        with tempfile.TemporaryDirectory() as root:
            plant(root, {**GOOD, path: UNFORMATTED})
            result = run(root)
            named = [line for line in result.stderr.splitlines() if "clang-format -i" in line]
            if result.returncode == 0 or len(named) != 1 or not named[0].startswith(expected + ":"):
                failures.append(f"{path}: expected a failure naming {expected!r} alone, got {result.stderr!r}")
            elif not named[0].endswith("clang-format -i " + os.path.join(root, expected)):
                failures.append(f"{path}: the fix does not name the file: {named[0]!r}")
    # Many files, in several batches: every unformatted one is named, the formatted ones are not.
    with tempfile.TemporaryDirectory() as root:
        many = {f"many/f{i:03}.cpp": UNFORMATTED if i % 50 == 7 else FORMATTED for i in range(250)}
        plant(root, {**GOOD, **many})
        result = run(root)
        wanted = sorted(path for path, text in many.items() if text == UNFORMATTED)
        named = sorted(line.split(":", 1)[0] for line in result.stderr.splitlines() if "clang-format -i" in line)
        if result.returncode == 0 or named != wanted:
            failures.append(f"many files: expected {wanted}, got {named}")
    # Without the style file there is nothing to check against.
    with tempfile.TemporaryDirectory() as root:
        plant(root, GOOD)
        os.remove(os.path.join(root, ".clang-format"))
        if run(root).returncode == 0:
            failures.append("a tree without .clang-format passed")
    total = 1 + len(CASES) + 2
    for failure in failures:
        print(failure)
    print(f"{total - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
