#!/usr/bin/env python3
"""Writes an AFL dictionary: the quoted tokens of the given flex scanners
(their literal patterns), or with --options the option names of the
command-line table (every string in it that starts with "-").

    dictionary.py SCANNER.l... > tokens.dict
    dictionary.py --options src/driver/options.cpp > options.dict
"""
import re
import sys


def tokens_of_scanner(text):
    rules = text.split("%%")[1] if text.count("%%") >= 2 else text
    for line in rules.splitlines():
        for literal in re.findall(r'"((?:[^"\\]|\\.)+)"', line.split("{")[0] if not line.startswith('"') else line):
            yield bytes(literal, "utf-8").decode("unicode_escape")


def options_of(text):
    for literal in re.findall(r'\{"(-[^"]*)"', text):
        yield literal


def main():
    found = set()
    if sys.argv[1] == "--options":
        for path in sys.argv[2:]:
            found.update(options_of(open(path).read()))
    else:
        for path in sys.argv[1:]:
            found.update(tokens_of_scanner(open(path).read()))
    for i, token in enumerate(sorted(t for t in found if t and " " not in t)):
        escaped = "".join(c if 32 <= ord(c) < 127 and c not in '"\\' else "\\x%02x" % ord(c) for c in token)
        print('token_%d="%s"' % (i, escaped))


main()
