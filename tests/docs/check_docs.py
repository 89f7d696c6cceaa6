#!/usr/bin/env python3
"""Checks the README and the guides (README.md and docs/**/*.md under --root) against the tree
and the programs:

  links    every relative link and picture resolves to a file, and a #part to a heading in it
  pictures every picture shown has the size the pictures table (scripts/pictures.txt) gives, and
           every picture under docs/ is shown by a guide or listed there as unreferenced
  scripts  every block fenced as ```zr50-run runs through the real zr50-run and passes (exit 0);
           ```zr50-run file=PATH must also be PATH's text, and runs as PATH from PATH's folder
  options  every --option named belongs to the --help of the program the text names for it
  reference  docs/scripting.md describes every command and every dump field zr50-run has (the
           commands from its own message for an unknown one, the fields from its dump)
  recipes  every recipe (a ### part of a "## Recipes" section) names the files it touches, and
           every file or folder it names is in the tree

Each fault is one line, FILE:LINE: what is wrong; the exit status is 1 when there is any.

Which program an option belongs to: inside one piece of code (a code span, or a line of a code
block), the last command before it: zr50-sim or zr50-run (also as a path, ./build/.../zr50-run),
or any other first word of a command (fgfs, cmake, bash scripts/test.sh ...), whose options are
not ours to check. An option with no command before it belongs to the program named last before
it in its paragraph (a table row is a paragraph of its own), and failing that to either program.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

from markdown_reading import Fault, anchors, documents, indented_code, split_blocks

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from pictures_table import PICTURE_ENDINGS, files_of, picture_size, read_table, row_for  # noqa: E402

PROGRAMS = ("zr50-sim", "zr50-run")
SCRIPT_TIMEOUT_S = 120


# ---- links -------------------------------------------------------------------------------------

LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$")
HTML_SOURCE = re.compile(r"<(?:img|a)\b[^>]*?\b(?:src|href)=\"([^\"]+)\"", re.IGNORECASE)
INLINE_CODE = re.compile(r"(`+)(.+?)\1")


def link_targets(lines):
    """(line number, target) for each link and picture of the text, web addresses left out."""
    for item in split_blocks(lines):
        if item[0] != "text":
            continue
        number, line = item[1], item[2]
        if line.startswith("    "):
            continue
        plain = INLINE_CODE.sub("", line)
        targets = LINK.findall(plain) + HTML_SOURCE.findall(plain)
        m = REFERENCE.match(plain)
        if m:
            targets.append(m.group(1))
        for target in targets:
            if not re.match(r"^[a-z][a-z0-9+.-]*:", target, re.IGNORECASE):
                yield number, target  # a web address or mail is not ours to reach


def check_links(root, path, lines):
    faults = []
    folder = os.path.dirname(path)
    for number, target in link_targets(lines):
        file_part, _, part = target.partition("#")
        where = path if not file_part else os.path.normpath(os.path.join(folder, file_part))
        shown = os.path.relpath(path, root)
        if not os.path.exists(where):
            faults.append(Fault(shown, number, f"broken link '{target}': no such file"))
            continue
        if part and where.endswith(".md") and part not in anchors(where):
            faults.append(Fault(shown, number, f"broken link '{target}': no heading '#{part}' there"))
    return faults


# ---- pictures ----------------------------------------------------------------------------------

PICTURE_TABLE = os.path.join("scripts", "pictures.txt")


def shown_pictures(root, files):
    """{picture's path: [(guide, line)]} for every picture a guide links or shows that is there
    (one that is not is the links check's)."""
    found = {}
    for path in files:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for number, target in link_targets(lines):
            file_part = target.partition("#")[0]
            if not file_part.lower().endswith(PICTURE_ENDINGS):
                continue
            where = os.path.normpath(os.path.join(os.path.dirname(path), file_part))
            if os.path.isfile(where):
                found.setdefault(where, []).append((os.path.relpath(path, root), number))
    return found


def check_pictures(root, files, table):
    """Each picture the guides show is in the table with the size it has; every picture under
    docs/ is shown by a guide or listed as unreferenced; every row names a picture."""
    shown_table = os.path.relpath(table, root) if table.startswith(root + os.sep) else table
    if not os.path.isfile(table):
        return [Fault(shown_table, 1, "no pictures table: every picture of the guides is listed there")]
    rows, wrong = read_table(table)
    faults = [Fault(shown_table, number, text) for number, text in wrong]
    docs = os.path.join(root, "docs")
    shown = shown_pictures(root, files)

    def size_fault(picture, row):
        try:
            width, height = picture_size(picture)
        except ValueError as error:
            return f"picture '{os.path.relpath(picture, root)}' cannot be read: {error}"
        if (width, height) != (row.width, row.height):
            return (f"picture '{os.path.relpath(picture, root)}' is {width} x {height}, the pictures table says "
                    f"{row.width} x {row.height} (bash scripts/pictures.sh redraws it)")
        return None

    for picture, places in sorted(shown.items()):
        guide, number = places[0]
        row = row_for(rows, docs, picture)
        if row is None:
            faults.append(Fault(guide, number, f"picture '{os.path.relpath(picture, root)}' is not in {shown_table}"))
            continue
        if row.unreferenced:
            faults.append(Fault(shown_table, row.line, f"'{os.path.relpath(picture, root)}' is listed as unreferenced, "
                                f"but {guide}:{number} shows it"))
        fault = size_fault(picture, row)
        if fault:
            faults.append(Fault(guide, number, fault))
    for folder, dirs, names in os.walk(docs):
        dirs.sort()
        for name in sorted(names):
            picture = os.path.join(folder, name)
            if not name.lower().endswith(PICTURE_ENDINGS) or picture in shown:
                continue
            row = row_for(rows, docs, picture)
            if row is None:
                faults.append(Fault(os.path.relpath(picture, root), 1,
                                    f"no guide shows this picture and {shown_table} does not list it"))
            elif not row.unreferenced:
                faults.append(Fault(shown_table, row.line, f"no guide shows '{os.path.relpath(picture, root)}': "
                                    "show it, remove it or mark it 'unreferenced: WHY'"))
            else:
                fault = size_fault(picture, row)
                if fault:
                    faults.append(Fault(shown_table, row.line, fault))
    for row in rows:
        if not files_of(row, docs):
            faults.append(Fault(shown_table, row.line, f"no picture '{row.pattern}'"))
    return faults


# ---- scripts -----------------------------------------------------------------------------------

def work_folder(root):
    """A scratch folder that shows the tree's top-level entries, so a script's paths (docs/...)
    resolve and what it writes (frame x.png) lands outside the tree."""
    scratch = tempfile.mkdtemp(prefix="zr50-docs-")
    for entry in os.listdir(root):
        if entry.startswith(".") or entry.startswith("build"):
            continue
        os.symlink(os.path.join(root, entry), os.path.join(scratch, entry))
    return scratch


def check_scripts(root, path, lines, runner):
    faults = []
    shown = os.path.relpath(path, root)
    for item in split_blocks(lines):
        if item[0] != "code":
            continue
        _, number, info, body, _ = item
        words = info.split()
        if not words or words[0] != "zr50-run":
            continue
        text = "\n".join(body) + "\n"
        attributes = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        unknown = [w for w in words[1:] if not w.startswith("file=")]
        if unknown:
            faults.append(Fault(shown, number, f"unknown word '{unknown[0]}' after zr50-run (only file=PATH)"))
            continue
        scratch = work_folder(root)
        try:
            artifacts = os.path.join(scratch, "artifacts")
            if "file" in attributes:
                source = os.path.join(root, attributes["file"])
                if not os.path.isfile(source):
                    faults.append(Fault(shown, number, f"script block names '{attributes['file']}': no such file"))
                    continue
                with open(source, encoding="utf-8") as f:
                    if f.read() != text:
                        faults.append(Fault(shown, number,
                                            f"script block is not the text of '{attributes['file']}'"))
                        continue
                command = [runner, "--artifacts", artifacts, os.path.basename(source)]
                cwd = os.path.join(scratch, os.path.dirname(attributes["file"]))
                stdin = None
            else:
                command = [runner, "--artifacts", artifacts, "-"]
                cwd, stdin = scratch, text
            try:
                done = subprocess.run(command, input=stdin, cwd=cwd, capture_output=True, text=True,
                                      timeout=SCRIPT_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                faults.append(Fault(shown, number, f"script block did not end within {SCRIPT_TIMEOUT_S} s"))
                continue
            if done.returncode != 0:
                said = done.stderr.strip().splitlines()
                faults.append(Fault(shown, number, f"script block fails (exit status {done.returncode}): "
                                    + (said[0] if said else "nothing said")))
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    return faults


# ---- options -----------------------------------------------------------------------------------

OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
PROGRAM_NAME = re.compile(r"(?<![\w-])(?:[\w./~-]*/)?(zr50-sim|zr50-run)(?![\w/-])")
SEPARATOR = re.compile(r"\|\||&&|[|;]|\$\(|^\s*\$ ")


def help_options(program):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, timeout=60)
    if done.returncode != 0:
        sys.exit(f"check_docs: {program} --help failed with exit status {done.returncode}")
    return set(OPTION.findall(done.stdout))


def first_command_word(segment):
    """The command a piece of shell starts with, skipping a prompt, sudo and VAR=value."""
    for word in segment.split():
        if word in ("$", "sudo", "exec", "time") or re.match(r"^[A-Z_][A-Z0-9_]*=", word):
            continue
        return word
    return None


# Commands other than ours that the guides show in a code span; their options are theirs. In a
# code block any first word is a command, in a code span only these (a span may be a file name).
OTHER_COMMANDS = {
    "apt", "apt-get", "appstreamcli", "bash", "cat", "cd", "clang-format", "cmake", "cpack", "ctest",
    "desktop-file-validate", "dpkg", "dpkg-deb", "emcmake", "fgfs", "git", "gzip", "man", "mkdir",
    "node", "npm", "od", "picocom", "printf", "python3", "sh", "socat", "ufw", "xargs", "xvfb-run",
    "zr50-face-generator",
}


def owners_in_code(code, in_block):
    """For each option in a piece of code: (option, owner) where owner is zr50-sim, zr50-run,
    another command's name, or None when no command comes before it. Also the last command."""
    result = []
    last = None
    for piece in SEPARATOR.split(code):
        owner = None
        first = first_command_word(piece)
        if first is not None and first.endswith(":"):
            continue  # a program's message ("zr50-run: unknown option '--frob'"), not a command
        if first is not None and not first.startswith("-"):
            m = PROGRAM_NAME.fullmatch(first)
            if m:
                owner = m.group(1)
            elif in_block or first in OTHER_COMMANDS:
                owner = first
        marks = [(m.start(), m.group(1)) for m in PROGRAM_NAME.finditer(piece)]
        for m in OPTION.finditer(piece):
            before = [name for start, name in marks if start < m.start()]
            result.append((m.group(0), before[-1] if before else owner))
        if marks:
            last = marks[-1][1]
        elif owner is not None:
            last = owner
    return result, last


def check_options(root, path, lines, known):
    faults = []
    shown = os.path.relpath(path, root)

    def judge(number, option, owner, paragraph_program):
        program = owner or paragraph_program
        if program is not None and program not in PROGRAMS:
            return  # another program's option
        if program is not None:
            if option not in known[program]:
                faults.append(Fault(shown, number, f"unknown option {option} ({program} --help has no such option)"))
        elif not any(option in known[p] for p in PROGRAMS):
            faults.append(Fault(shown, number, f"unknown option {option} (neither zr50-sim nor zr50-run has it)"))

    text_lines = []
    for item in split_blocks(lines):
        if item[0] == "text":
            text_lines.append((item[1], item[2]))
            continue
        _, number, info, body, first = item
        if info.split()[:1] == ["zr50-run"]:
            continue  # a script, not a command line
        for offset, line in enumerate(body):
            for option, owner in owners_in_code(line, True)[0]:
                judge(first + offset, option, owner, None)
    for kind, part in indented_code(text_lines):
        if kind == "code":
            for number, line in part:
                for option, owner in owners_in_code(line, True)[0]:
                    judge(number, option, owner, None)
            continue
        named = None  # the program or other command named last so far in this paragraph
        for number, line in part:
            position = 0
            for m in list(INLINE_CODE.finditer(line)) + [None]:
                prose = line[position:m.start() if m else len(line)]
                for name in PROGRAM_NAME.finditer(prose):
                    named = name.group(1)
                for option in OPTION.finditer(prose):
                    judge(number, option.group(0), None, named)
                if m is None:
                    break
                found, last = owners_in_code(m.group(2), False)
                for option, owner in found:
                    judge(number, option, owner, named)
                if last is not None:
                    named = last
                position = m.end()
    return faults


# ---- the script reference ------------------------------------------------------------------------

REFERENCE_GUIDE = os.path.join("docs", "scripting.md")


def runner_said(runner, script):
    done = subprocess.run([runner, "-"], input=script, capture_output=True, text=True, timeout=60)
    return done.stdout, done.stderr


def check_reference(root, runner):
    """Every command and dump field of zr50-run in backticks in the scripting guide."""
    out, _ = runner_said(runner, "dump\n")
    fields = [line.split("=", 1)[0] for line in out.split("\n") if "=" in line]
    _, err = runner_said(runner, "no-such-command\n")
    m = re.search(r"unknown command .*; expected (.*)$", err.strip())
    if not fields or not m:
        sys.exit("check_docs: zr50-run gave no dump fields or no list of its commands")
    commands = re.split(r", | or ", m.group(1))
    path = os.path.join(root, REFERENCE_GUIDE)
    if not os.path.isfile(path):
        return [Fault(REFERENCE_GUIDE, 1, "no such guide: it must describe every command and dump field")]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    faults = []
    for command in commands:
        if not re.search(r"`" + re.escape(command) + r"[ `]", text):
            faults.append(Fault(REFERENCE_GUIDE, 1, f"zr50-run's command '{command}' is not described"))
    for field in fields:
        if f"`{field}`" not in text:
            faults.append(Fault(REFERENCE_GUIDE, 1, f"zr50-run's dump field '{field}' is not described"))
    return faults


# ---- recipes -----------------------------------------------------------------------------------

# A word is taken for a path when it has a slash or ends in one of these.
PATH_ENDINGS = ("cpp", "h", "js", "md", "txt", "py", "cmake", "json", "html", "css", "sh", "zr50", "expected",
                "1", "xml", "png")
PATH_WORD = re.compile(r"[\w./*-]+")
# A part in capitals stands for a name the reader chooses (tests/web/NAME.test.js).
PLACEHOLDER = re.compile(r"(?<![a-z])[A-Z][A-Z0-9]{2,}(?![a-z])")


def recipe_paths(line):
    """The words of `line` that name a file or folder, as written."""
    found = []
    for word in PATH_WORD.findall(line):
        word = word.rstrip(".")
        if not word or word.startswith(".") or "//" in word:
            continue  # ".cpp" of "NAME.h and .cpp", or an address
        last = word.rstrip("/").rsplit("/", 1)[-1]
        ending = last.rsplit(".", 1)[1] if "." in last else ""
        if "/" in word or ending in PATH_ENDINGS:
            found.append(word)
    return found


def path_in(bases, word):
    """The first base under which `word` is a file or folder (a glob matches one), or None."""
    for base in bases:
        for candidate in (word, PLACEHOLDER.sub("*", word)):
            where = os.path.join(base, candidate)
            if glob.glob(where) if "*" in candidate else os.path.exists(where):
                return base
    return None


def recipes(lines):
    """(title, heading line, [(number, line)]) for each ### part of a "## Recipes" section."""
    found = []
    inside = False
    for item in split_blocks(lines):
        if item[0] == "code":
            if found and inside:
                found[-1][2].extend((item[4] + i, body) for i, body in enumerate(item[3]))
            continue
        number, line = item[1], item[2]
        heading = re.match(r"^(#{2,3})\s+(.*?)\s*$", line)
        if heading and heading.group(1) == "##":
            inside = heading.group(2) == "Recipes"
        elif heading and inside:
            found.append((heading.group(2).replace("`", ""), number, []))
        elif inside and found:
            found[-1][2].append((number, line))
    return found


def check_recipes(root, path, lines):
    """A path is read from the tree's root, from firmware/ or simulator/ (as an include names it),
    or from a folder the same recipe names elsewhere (main_menu.cpp beside firmware/ui/screens.h)."""
    faults = []
    shown = os.path.relpath(path, root)
    roots = [root, os.path.join(root, "firmware"), os.path.join(root, "simulator")]
    for title, heading_line, body in recipes(lines):
        named = [(number, word) for number, line in body for word in recipe_paths(line)]
        folders = []
        for _, word in named:
            base = path_in(roots, word)
            if base is not None and "*" not in word:
                where = os.path.join(base, word)
                folders.append(where if os.path.isdir(where) else os.path.dirname(where))
        found = 0
        for number, word in named:
            if path_in(roots + folders, word) is None:
                faults.append(Fault(shown, number, f"recipe '{title}' names {word}, which is not in the tree"))
            else:
                found += 1
        if found == 0 and not any(f.text.startswith(f"recipe '{title}' names ") for f in faults):
            faults.append(Fault(shown, heading_line, f"recipe '{title}' names no file of the tree"))
    return faults


# ---- the program ---------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description="Checks the README and the guides.")
    parser.add_argument("--root", required=True, help="the tree whose README.md and docs/ are read")
    parser.add_argument("--check", choices=("links", "pictures", "scripts", "options", "reference", "recipes"),
                        action="append",
                        help="the checks to make (all when not given)")
    parser.add_argument("--zr50-run", dest="runner", help="the zr50-run program (scripts, options)")
    parser.add_argument("--zr50-sim", dest="window", help="the zr50-sim program (options)")
    parser.add_argument("--pictures", help=f"the pictures table (pictures; default: ROOT/{PICTURE_TABLE})")
    args = parser.parse_args()
    checks = args.check or ["links", "pictures", "scripts", "options", "reference", "recipes"]
    root = os.path.abspath(args.root)
    # The scripts run from a scratch folder: the programs by their whole path.
    args.runner = os.path.abspath(args.runner) if args.runner else None
    args.window = os.path.abspath(args.window) if args.window else None

    known = {}
    if "options" in checks:
        if not args.runner or not args.window:
            parser.error("options needs --zr50-run and --zr50-sim")
        known = {"zr50-run": help_options(args.runner), "zr50-sim": help_options(args.window)}
    if ("scripts" in checks or "reference" in checks) and not args.runner:
        parser.error("scripts and reference need --zr50-run")

    files = documents(root)
    if not files:
        sys.exit(f"check_docs: no README.md or docs/*.md under {root}")
    faults = []
    counts = {"scripts": 0}
    recipe_count = 0
    for path in files:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        if "links" in checks:
            faults += check_links(root, path, lines)
        if "scripts" in checks:
            counts["scripts"] += sum(1 for i in split_blocks(lines)
                                     if i[0] == "code" and i[2].split()[:1] == ["zr50-run"])
            faults += check_scripts(root, path, lines, args.runner)
        if "options" in checks:
            faults += check_options(root, path, lines, known)
        if "recipes" in checks:
            recipe_count += len(recipes(lines))
            faults += check_recipes(root, path, lines)
    if "pictures" in checks:
        faults += check_pictures(root, files, os.path.abspath(args.pictures or os.path.join(root, PICTURE_TABLE)))
    if "reference" in checks:
        faults += check_reference(root, args.runner)
    if "recipes" in checks and recipe_count == 0:
        faults.append(Fault(os.path.relpath(files[0], root), 1, "no recipe under a '## Recipes' heading anywhere"))
    if "scripts" in checks and counts["scripts"] == 0:
        faults.append(Fault(os.path.relpath(files[0], root), 1, "no block fenced as ```zr50-run anywhere"))
    for fault in faults:
        print(fault)
    summary = f"check_docs: {len(files)} files, {', '.join(checks)}"
    if "scripts" in checks:
        summary += f", {counts['scripts']} script blocks"
    print(f"{summary}: {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
