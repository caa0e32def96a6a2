#!/usr/bin/env python3
"""Writes the fuzzing seed inputs that the end-to-end cases hold, split by
language: every file section of tests/cases/*.txt goes to OUT/<target>/ by its
ending (.plan, .hyp, .obs, .sql, anything else is the rule language), and
every argument line goes to OUT/cmdline/ as one argument per line, with the
file names replaced by the fixtures of tests/fuzz/fixtures that have the same
ending.

    seeds.py CASES_DIR OUT_DIR
"""
import hashlib
import os
import shlex
import sys

TARGETS = {".plan": "plan", ".hyp": "hyp", ".obs": "obs", ".sql": "sql"}
FIXTURES = {".dl": "p.dl", ".plan": "p.plan", ".hyp": "h.hyp", ".obs": "o.obs", ".sql": "q.sql"}


def write(out, target, data, ending=""):
    directory = os.path.join(out, target)
    os.makedirs(directory, exist_ok=True)
    name = hashlib.sha1(data.encode()).hexdigest()[:16] + ending
    with open(os.path.join(directory, name), "w") as f:
        f.write(data)


def main():
    cases, out = sys.argv[1], sys.argv[2]
    for case_file in sorted(os.listdir(cases)):
        if not case_file.endswith(".txt"):
            continue
        section, name, text = None, None, []

        def flush():
            if section == "file" and text:
                ending = os.path.splitext(name)[1]
                target = TARGETS.get(ending, "rules")
                write(out, target, "".join(text), ending if target != "rules" else ".dl")

        for line in open(os.path.join(cases, case_file), encoding="utf-8", errors="replace"):
            if line.startswith("===") or line.startswith("---"):
                flush()
                section, text = None, []
                words = line.split()
                if line.startswith("--- file") and len(words) >= 3:
                    section, name = "file", words[2]
                continue
            if section is None and line.startswith("args:"):
                try:
                    words = shlex.split(line[5:])
                except ValueError:
                    continue
                args = [FIXTURES.get(os.path.splitext(w)[1], w) if not w.startswith("-") else w for w in words]
                write(out, "cmdline", "".join(a + "\n" for a in args))
            elif section == "file":
                text.append(line)
        flush()


main()
