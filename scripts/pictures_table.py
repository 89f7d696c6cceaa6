#!/usr/bin/env python3
"""The table of the docs' pictures (scripts/pictures.txt): each picture, the maker that draws it
and its size today. Read by scripts/pictures.sh, which draws them, and by the docs tests, which
hold the committed pictures to it.

  pictures_table.py snapshot TABLE ROOT        the pictures' hashes now, one line each
  pictures_table.py changes TABLE ROOT BEFORE [MAKER,...]
                                               what changed since the snapshot BEFORE, and each
                                               size against the table's (status 1 if one differs),
                                               of the pictures of those makers (all by default)

ROOT is the folder that stands for the tree's docs/ (docs/ itself, or where pictures.sh was told to
write).
"""

import glob
import hashlib
import os
import re
import struct
import sys
from dataclasses import dataclass

PICTURE_ENDINGS = (".png", ".gif", ".jpg", ".jpeg", ".svg")
ROW = re.compile(r"^(\S+)\s+(\S+)\s+(\d+)x(\d+)(?:\s+unreferenced:\s*(\S.*))?\s*$")


@dataclass
class Row:
    line: int
    pattern: str  # docs/NAME or docs/FOLDER/*.png, from the tree's root
    maker: str
    width: int
    height: int
    unreferenced: str  # why no guide shows it; empty when one does


def read_table(path):
    """The rows, and a list of (line, what is wrong) for lines that are not rows."""
    rows, wrong = [], []
    with open(path, encoding="utf-8") as f:
        for number, text in enumerate(f.read().split("\n"), 1):
            if not text.strip() or text.lstrip().startswith("#"):
                continue
            m = ROW.match(text)
            if not m or not m.group(1).startswith("docs/"):
                wrong.append((number, "not a row: expected docs/PICTURE MAKER WIDTHxHEIGHT [unreferenced: WHY]"))
                continue
            rows.append(Row(number, m.group(1), m.group(2), int(m.group(3)), int(m.group(4)), m.group(5) or ""))
    return rows, wrong


def picture_size(path):
    """(width, height) from a PNG's or GIF's header; ValueError for anything else."""
    with open(path, "rb") as f:
        head = f.read(32)
    if head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR":
        return struct.unpack(">II", head[16:24])
    if head[:6] in (b"GIF87a", b"GIF89a"):
        return struct.unpack("<HH", head[6:10])
    raise ValueError("neither a PNG nor a GIF")


def files_of(row, docs):
    """The files a row names, docs/ standing for the folder `docs`."""
    relative = row.pattern[len("docs/"):]
    where = os.path.join(docs, relative)
    return sorted(glob.glob(where)) if "*" in relative else ([where] if os.path.isfile(where) else [])


def row_for(rows, docs, path):
    """The row that names `path` (a file under `docs`), or None."""
    for row in rows:
        if os.path.abspath(path) in (os.path.abspath(p) for p in files_of(row, docs)):
            return row
    return None


def shown(path, docs):
    return "docs/" + os.path.relpath(path, docs)


def hashes(rows, docs):
    found = {}
    for row in rows:
        for path in files_of(row, docs):
            with open(path, "rb") as f:
                found[shown(path, docs)] = hashlib.sha256(f.read()).hexdigest()
    return found


def changes(rows, docs, before, makers=None):
    """Lines saying what is new, changed or the same, and each size against the table; and
    whether every size is the table's."""
    now = hashes(rows, docs)
    lines, sizes_agree = [], True
    for row in rows:
        if makers is not None and row.maker not in makers:
            continue
        paths = files_of(row, docs)
        if not paths:
            lines.append(f"missing    {row.pattern} (made by {row.maker}): nothing drawn")
            sizes_agree = False
        for path in paths:
            name = shown(path, docs)
            state = "new" if name not in before else "changed" if before[name] != now[name] else "unchanged"
            try:
                width, height = picture_size(path)
            except ValueError as error:
                lines.append(f"{state:10} {name}: {error}")
                sizes_agree = False
                continue
            note = ""
            if (width, height) != (row.width, row.height):
                note = f"  -- the table says {row.width}x{row.height}: update scripts/pictures.txt line {row.line}"
                sizes_agree = False
            lines.append(f"{state:10} {name} {width}x{height}{note}")
    return lines, sizes_agree


def main(argv):
    if len(argv) >= 3 and argv[0] == "snapshot":
        rows, _ = read_table(argv[1])
        for name, digest in sorted(hashes(rows, argv[2]).items()):
            print(digest, name)
        return 0
    if len(argv) in (4, 5) and argv[0] == "changes":
        rows, wrong = read_table(argv[1])
        before = {}
        with open(argv[3], encoding="utf-8") as f:
            for line in f.read().split("\n"):
                if line:
                    digest, name = line.split(" ", 1)
                    before[name] = digest
        lines, agree = changes(rows, argv[2], before, argv[4].split(",") if len(argv) == 5 else None)
        for number, text in wrong:
            lines.append(f"scripts/pictures.txt:{number}: {text}")
        print("\n".join(lines))
        return 0 if agree and not wrong else 1
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
