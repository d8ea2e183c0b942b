#!/usr/bin/env python3
"""Checks that every #include in src/ follows the layer map in src/README.md.

The map is the code block of src/README.md: one line per folder, "folder/  what it holds
-> the folders it may include" ("(nothing)" for none). A file may always include headers of
its own folder and the generated common/version.h. Exits 1 and lists every include that
breaks the map.

    tools/check_layers.py [--root DIR]    DIR: the tree holding src/ (the project by default)
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
SRC = ROOT / "src"


def read_map():
    text = (SRC / "README.md").read_text()
    block = text.split("```")[1]
    allowed = {}
    for line in block.splitlines():
        match = re.match(r"^(\w+)/\s.*->\s*(.*)$", line)
        if not match:
            continue
        deps = re.sub(r"\(.*?\)", "", match.group(2))
        allowed[match.group(1)] = {d.strip() for d in deps.split(",") if d.strip()}
    return allowed


def main():
    global ROOT, SRC
    parser = argparse.ArgumentParser(description="Checks the includes of src/ against the map in src/README.md.")
    parser.add_argument("--root", type=pathlib.Path, default=ROOT, help="the tree holding src/")
    ROOT = parser.parse_args().root.resolve()
    SRC = ROOT / "src"
    allowed = read_map()
    problems = []
    folders = sorted(p.name for p in SRC.iterdir() if p.is_dir())
    for folder in folders:
        if folder not in allowed:
            problems.append(f"src/{folder}/ is not in the map of src/README.md")
            continue
        for path in sorted((SRC / folder).glob("*.[ch]*")):
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = re.match(r'\s*#\s*include\s+"(\w+)/', line)
                if not match:
                    continue
                target = match.group(1)
                if target == folder or target in allowed[folder]:
                    continue
                problems.append(f"{path.relative_to(ROOT)}:{number}: {folder}/ may not include {target}/ ({line.strip()})")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layer map of src/README.md")
        return 1
    print(f"layer map kept: {len(folders)} folders")
    return 0


if __name__ == "__main__":
    sys.exit(main())
