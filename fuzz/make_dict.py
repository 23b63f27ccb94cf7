#!/usr/bin/env python3
"""Writes the fuzzing dictionary of SQL keywords and operators, read from the keyword tables
and the tokenizer's operator table: make_dict.py SOURCE_ROOT OUT_FILE."""
import os
import re
import sys


def entries(root):
    words = set()
    for rel, pattern in (("src/sql/tokens/keywords.def", r'QL_KEYWORD\("([^"]+)"'),
                         ("src/engine/gsp/keywords.def", r'QL_KW\(\w+, "([^"]+)"')):
        words.update(re.findall(pattern, open(os.path.join(root, rel), encoding="utf-8").read()))
    tok = open(os.path.join(root, "src/sql/tokens/tokenizer.cpp"), encoding="utf-8").read()
    ops = set(re.findall(r'\{U"([^"]+)", TokenType::', tok))
    # The two-character operators: each `case U'c':` followed by its `c1 == U'd'` tests.
    table = tok[tok.index("two_char_op(char32_t c, char32_t c1)"):]
    table = table[:table.index("return std::nullopt;")]
    for first, body in re.findall(r"case U'(.)':(.*?)break;", table, re.S):
        ops.update(first + second for second in re.findall(r"c1 == U'(.)'", body))
    ops.update("()[]{},.;:+-*/%<>=!~^&|?@#$'\"`\\")
    ops.update(("/*", "*/", "--", "$$", "E'", "X'", "N'", "B'", "R'"))
    return sorted(words), sorted(ops)


def quoted(s):
    return '"' + "".join("\\x%02x" % b if b < 0x20 or b > 0x7e or b in (0x22, 0x5c) else chr(b)
                         for b in s.encode("utf-8")) + '"'


def main():
    words, ops = entries(sys.argv[1])
    with open(sys.argv[2], "w", encoding="ascii") as f:
        for w in words:
            f.write(quoted(w) + "\n")
            f.write(quoted(" " + w + " ") + "\n")
        for o in ops:
            f.write(quoted(o) + "\n")


if __name__ == "__main__":
    main()
