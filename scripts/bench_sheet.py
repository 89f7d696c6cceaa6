#!/usr/bin/env python3
"""The check sheet in docs/bench.md, made by zr50-run: the check-point profile run in GARMIN AT at
1 ft, its rows written as the guide's table between its two marks.

    python3 scripts/bench_sheet.py --zr50-run build/simulator/run/zr50-run           # rewrites it
    python3 scripts/bench_sheet.py --zr50-run build/simulator/run/zr50-run --check   # compares

With --check it changes nothing and exits 1, with the difference, when the guide's table is not
what zr50-run makes now.
"""
import argparse
import csv
import difflib
import os
import subprocess
import sys
import tempfile

BEGIN = "<!-- check sheet: made by scripts/bench_sheet.py from zr50-run's --sheet-csv; do not edit -->"
END = "<!-- check sheet: end -->"
INDENT = "   "
# On at the field's 400 ft, zeroed, then the profile to its end.
SCRIPT = "on\nset altitude 400 ft\nrun 80\nzero vsi\nprofile {profile}\nrun 34400\n"


def sheet_rows(runner, root):
    profile = os.path.join(root, "docs", "profiles", "checkpoints.profile")
    with tempfile.TemporaryDirectory() as scratch:
        script = os.path.join(scratch, "checkpoints.zr50")
        with open(script, "w", encoding="utf-8") as f:
            f.write(SCRIPT.format(profile=profile))
        sheet = os.path.join(scratch, "sheet.csv")
        subprocess.run([runner, "--sheet-csv", sheet, script], check=True, stdout=subprocess.DEVNULL, timeout=120)
        with open(sheet, newline="", encoding="utf-8") as f:
            return list(csv.DictReader(f))


def table(rows):
    lines = [BEGIN,
             "| step | set | shown at 1013.25 hPa | the sentence | decoded | difference | at 125 ft |",
             "|---|---|---|---|---|---|---|"]
    for r in rows:
        sentence = r["sentence"].replace("<CR>", "\\r")
        difference = int(r["difference_ft"])
        lines.append(f"| {r['step']} | hold {int(float(r['set_ft']))} ft | {r['shown_ft']} ft | `{sentence}` | "
                     f"{r['decoded_ft']} ft | {difference:+d} ft | {r['result']} |".replace("+0 ft", "0 ft"))
    lines.append(END)
    # Indented as the numbered step of the guide it belongs to.
    return "".join(INDENT + line + "\n" for line in lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zr50-run", required=True)
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    guide = os.path.join(args.root, "docs", "bench.md")
    with open(guide, encoding="utf-8") as f:
        text = f.read()
    begin = text.find(INDENT + BEGIN)
    end = text.find(INDENT + END)
    if begin < 0 or end < begin:
        sys.exit(f"bench_sheet: {guide} has no check sheet between its marks")
    made = table(sheet_rows(args.zr50_run, args.root))
    old = text[begin:end + len(INDENT + END) + 1]
    if args.check:
        if old != made:
            sys.stdout.writelines(difflib.unified_diff(old.splitlines(True), made.splitlines(True),
                                                       "docs/bench.md", "zr50-run"))
            print("bench_sheet: the guide's check sheet is not zr50-run's; run scripts/bench_sheet.py")
            return 1
        return 0
    with open(guide, "w", encoding="utf-8") as f:
        f.write(text[:begin] + made + text[end + len(INDENT + END) + 1:])
    return 0


if __name__ == "__main__":
    sys.exit(main())
