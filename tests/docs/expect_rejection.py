#!/usr/bin/env python3
"""Runs check_docs.py on a tree of faults: it must fail (status 1) and print exactly the fault
lines of EXPECTED, each naming its file, line and fault, and no other. An EXPECTED whose lines
start with "+ " or "- " is partial: the "+ " lines must be printed, the "- " lines must not, and
others may be (for lists that grow with the program, such as its commands).

  expect_rejection.py EXPECTED check_docs.py --root TREE [check_docs options...]
"""
import subprocess
import sys


def main():
    expected_file, command = sys.argv[1], sys.argv[2:]
    with open(expected_file, encoding="utf-8") as f:
        expected = [line for line in f.read().split("\n") if line]
    done = subprocess.run([sys.executable] + command, capture_output=True, text=True, timeout=600)
    print(done.stdout + done.stderr)
    said = [line for line in done.stdout.split("\n") if line and not line.startswith("check_docs: ")]
    partial = all(line[:2] in ("+ ", "- ") for line in expected)
    absent = [line[2:] for line in expected if line.startswith("- ")] if partial else []
    if partial:
        expected = [line[2:] for line in expected if line.startswith("+ ")]
    failed = False
    if done.returncode != 1:
        print(f"expect_rejection: check_docs ended with status {done.returncode}, not 1 (faults found)")
        failed = True
    for line in expected:
        if line not in said:
            print(f"expect_rejection: not named: {line}")
            failed = True
    for line in absent:
        if line in said:
            print(f"expect_rejection: named, but not a fault of the tree: {line}")
            failed = True
    for line in said if not partial else []:
        if line not in expected:
            print(f"expect_rejection: named, but not a fault of the tree: {line}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
