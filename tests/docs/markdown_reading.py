"""Reading the guides' Markdown for check_docs.py: which files are guides, their code blocks and
text lines, and the anchors their headings give."""

import os
import re


class Fault:
    def __init__(self, path, line, text):
        self.path, self.line, self.text = path, line, text

    def __str__(self):
        return f"{self.path}:{self.line}: {self.text}"


def documents(root):
    """README.md and every .md under docs/, in a fixed order."""
    found = []
    readme = os.path.join(root, "README.md")
    if os.path.isfile(readme):
        found.append(readme)
    for folder, dirs, files in os.walk(os.path.join(root, "docs")):
        dirs.sort()
        found.extend(os.path.join(folder, f) for f in sorted(files) if f.endswith(".md"))
    return found


# ---- reading Markdown --------------------------------------------------------------------------

FENCE = re.compile(r"^( {0,3})(`{3,}|~{3,})(.*)$")


def split_blocks(lines):
    """Yields ('text', number, line) for lines outside fenced blocks and ('code', number, info,
    body_lines, body_first_number) for each fenced block."""
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            yield ("text", i + 1, lines[i])
            i += 1
            continue
        fence, info = m.group(2), m.group(3).strip()
        body = []
        j = i + 1
        while j < len(lines) and not lines[j].strip().startswith(fence[0] * len(fence)):
            body.append(lines[j])
            j += 1
        yield ("code", i + 1, info, body, i + 2)
        i = j + 1


def indented_code(lines_with_numbers):
    """Splits text lines into paragraphs; lines indented by four blanks after a blank line are
    code. Returns a list of (kind, [(number, line)]) with kind 'prose', 'row' or 'code'."""
    parts = []
    current, kind = [], None
    previous_blank = True
    for number, line in lines_with_numbers:
        if not line.strip():
            if current:
                parts.append((kind, current))
            current, kind = [], None
            previous_blank = True
            continue
        is_code = line.startswith("    ") and (previous_blank or kind == "code")
        is_row = line.lstrip().startswith("|")
        this = "code" if is_code else "row" if is_row else "prose"
        if this == "row" or this != kind:
            if current:
                parts.append((kind, current))
            current, kind = [], this
        current.append((number, line))
        previous_blank = False
    if current:
        parts.append((kind, current))
    return parts


def slug(heading):
    """The anchor a heading gets on the project's Git host: lower case, punctuation dropped,
    blanks as hyphens."""
    text = re.sub(r"`|\*\*|__", "", heading.strip().lower())
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    result = set()
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for item in split_blocks(lines):
        if item[0] != "text":
            continue
        m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", item[2])
        if not m:
            continue
        base = slug(m.group(1))
        n = seen.get(base, 0)
        seen[base] = n + 1
        result.add(base if n == 0 else f"{base}-{n}")
    return result
