#!/usr/bin/env python3
"""Writes the Unicode tables of src/base from the interpreter's character database.

Usage: base_tables.py SRC_BASE_DIR            rewrite case_tables.cpp and unicode_class_tables.inc
       base_tables.py --check SRC_BASE_DIR    fail when either file differs from what it would write

The tables follow Unicode 14, the database of this machine's interpreter; --check refuses to
judge with another one. Properties the database does not expose are derived here:

- Alphabetic: the letters and letter numbers, and Other_Alphabetic (listed below).
- Cased: lower-case, upper-case (str.islower / str.isupper of one character) or title-case.
- Case_Ignorable: the categories Mn, Me, Cf, Lm and Sk, and the word-break characters below.
"""
import os
import sys
import unicodedata

sys.dont_write_bytecode = True  # the import below leaves no cache in the source tree
from ucd import ranges  # noqa: E402

UNICODE_VERSION = '14.0.0'

# Other_Alphabetic of Unicode 14: marks and signs that are part of words.
OTHER_ALPHABETIC = [
    (0x0345, 0x0345), (0x05B0, 0x05BD), (0x05BF, 0x05BF), (0x05C1, 0x05C2), (0x05C4, 0x05C5),
    (0x05C7, 0x05C7), (0x0610, 0x061A), (0x064B, 0x0657), (0x0659, 0x065F), (0x0670, 0x0670),
    (0x06D6, 0x06DC), (0x06E1, 0x06E4), (0x06E7, 0x06E8), (0x06ED, 0x06ED), (0x0711, 0x0711),
    (0x0730, 0x073F), (0x07A6, 0x07B0), (0x0816, 0x0817), (0x081B, 0x0823), (0x0825, 0x0827),
    (0x0829, 0x082C), (0x08D4, 0x08DF), (0x08E3, 0x08E9), (0x08F0, 0x0903), (0x093A, 0x093B),
    (0x093E, 0x094C), (0x094E, 0x094F), (0x0955, 0x0957), (0x0962, 0x0963), (0x0981, 0x0983),
    (0x09BE, 0x09C4), (0x09C7, 0x09C8), (0x09CB, 0x09CC), (0x09D7, 0x09D7), (0x09E2, 0x09E3),
    (0x0A01, 0x0A03), (0x0A3E, 0x0A42), (0x0A47, 0x0A48), (0x0A4B, 0x0A4C), (0x0A51, 0x0A51),
    (0x0A70, 0x0A71), (0x0A75, 0x0A75), (0x0A81, 0x0A83), (0x0ABE, 0x0AC5), (0x0AC7, 0x0AC9),
    (0x0ACB, 0x0ACC), (0x0AE2, 0x0AE3), (0x0AFA, 0x0AFC), (0x0B01, 0x0B03), (0x0B3E, 0x0B44),
    (0x0B47, 0x0B48), (0x0B4B, 0x0B4C), (0x0B56, 0x0B57), (0x0B62, 0x0B63), (0x0B82, 0x0B82),
    (0x0BBE, 0x0BC2), (0x0BC6, 0x0BC8), (0x0BCA, 0x0BCC), (0x0BD7, 0x0BD7), (0x0C00, 0x0C03),
    (0x0C3E, 0x0C44), (0x0C46, 0x0C48), (0x0C4A, 0x0C4C), (0x0C55, 0x0C56), (0x0C62, 0x0C63),
    (0x0C81, 0x0C83), (0x0CBE, 0x0CC4), (0x0CC6, 0x0CC8), (0x0CCA, 0x0CCC), (0x0CD5, 0x0CD6),
    (0x0CE2, 0x0CE3), (0x0D00, 0x0D03), (0x0D3E, 0x0D44), (0x0D46, 0x0D48), (0x0D4A, 0x0D4C),
    (0x0D57, 0x0D57), (0x0D62, 0x0D63), (0x0D81, 0x0D83), (0x0DCF, 0x0DD4), (0x0DD6, 0x0DD6),
    (0x0DD8, 0x0DDF), (0x0DF2, 0x0DF3), (0x0E31, 0x0E31), (0x0E34, 0x0E3A), (0x0E4D, 0x0E4D),
    (0x0EB1, 0x0EB1), (0x0EB4, 0x0EB9), (0x0EBB, 0x0EBC), (0x0ECD, 0x0ECD), (0x0F71, 0x0F81),
    (0x0F8D, 0x0F97), (0x0F99, 0x0FBC), (0x102B, 0x1036), (0x1038, 0x1038), (0x103B, 0x103E),
    (0x1056, 0x1059), (0x105E, 0x1060), (0x1062, 0x1064), (0x1067, 0x106D), (0x1071, 0x1074),
    (0x1082, 0x108D), (0x108F, 0x108F), (0x109A, 0x109D), (0x1712, 0x1713), (0x1732, 0x1733),
    (0x1752, 0x1753), (0x1772, 0x1773), (0x17B6, 0x17C8), (0x1885, 0x1886), (0x18A9, 0x18A9),
    (0x1920, 0x192B), (0x1930, 0x1938), (0x1A17, 0x1A1B), (0x1A55, 0x1A5E), (0x1A61, 0x1A74),
    (0x1ABF, 0x1AC0), (0x1ACC, 0x1ACE), (0x1B00, 0x1B04), (0x1B35, 0x1B43), (0x1B80, 0x1B82),
    (0x1BA1, 0x1BA9), (0x1BAC, 0x1BAD), (0x1BE7, 0x1BF1), (0x1C24, 0x1C36), (0x1DE7, 0x1DF4),
    (0x24B6, 0x24E9), (0x2DE0, 0x2DFF), (0xA674, 0xA67B), (0xA69E, 0xA69F), (0xA802, 0xA802),
    (0xA80B, 0xA80B), (0xA823, 0xA827), (0xA880, 0xA881), (0xA8B4, 0xA8C3), (0xA8C5, 0xA8C5),
    (0xA8FF, 0xA8FF), (0xA926, 0xA92A), (0xA947, 0xA952), (0xA980, 0xA983), (0xA9B4, 0xA9BF),
    (0xA9E5, 0xA9E5), (0xAA29, 0xAA36), (0xAA43, 0xAA43), (0xAA4C, 0xAA4D), (0xAA7B, 0xAA7D),
    (0xAAB0, 0xAAB0), (0xAAB2, 0xAAB4), (0xAAB7, 0xAAB8), (0xAABE, 0xAABE), (0xAAEB, 0xAAEF),
    (0xAAF5, 0xAAF5), (0xABE3, 0xABEA), (0xFB1E, 0xFB1E), (0x10376, 0x1037A), (0x10A01, 0x10A03),
    (0x10A05, 0x10A06), (0x10A0C, 0x10A0F), (0x10D24, 0x10D27), (0x10EAB, 0x10EAC),
    (0x11000, 0x11002), (0x11038, 0x11045), (0x11073, 0x11074), (0x11082, 0x11082),
    (0x110B0, 0x110B8), (0x110C2, 0x110C2), (0x11100, 0x11102), (0x11127, 0x11132),
    (0x11145, 0x11146), (0x11180, 0x11182), (0x111B3, 0x111BF), (0x111CE, 0x111CF),
    (0x1122C, 0x11234), (0x11237, 0x11237), (0x1123E, 0x1123E), (0x112DF, 0x112E8),
    (0x11300, 0x11303), (0x1133E, 0x11344), (0x11347, 0x11348), (0x1134B, 0x1134C),
    (0x11357, 0x11357), (0x11362, 0x11363), (0x11435, 0x11441), (0x11443, 0x11445),
    (0x114B0, 0x114C1), (0x115AF, 0x115B5), (0x115B8, 0x115BE), (0x115DC, 0x115DD),
    (0x11630, 0x1163E), (0x11640, 0x11640), (0x116AB, 0x116B5), (0x1171D, 0x1172A),
    (0x1182C, 0x11838), (0x11930, 0x11935), (0x11937, 0x11938), (0x1193B, 0x1193C),
    (0x11940, 0x11940), (0x11942, 0x11942), (0x119D1, 0x119D7), (0x119DA, 0x119DF),
    (0x119E4, 0x119E4), (0x11A01, 0x11A0A), (0x11A35, 0x11A39), (0x11A3B, 0x11A3E),
    (0x11A51, 0x11A5B), (0x11A8A, 0x11A97), (0x11C2F, 0x11C36), (0x11C38, 0x11C3E),
    (0x11C92, 0x11CA7), (0x11CA9, 0x11CB6), (0x11D31, 0x11D36), (0x11D3A, 0x11D3A),
    (0x11D3C, 0x11D3D), (0x11D3F, 0x11D41), (0x11D43, 0x11D43), (0x11D47, 0x11D47),
    (0x11D8A, 0x11D8E), (0x11D90, 0x11D91), (0x11D93, 0x11D96), (0x11EF3, 0x11EF6),
    (0x16F4F, 0x16F4F), (0x16F51, 0x16F87), (0x16F8F, 0x16F92), (0x16FF0, 0x16FF1),
    (0x1BC9E, 0x1BC9E), (0x1E000, 0x1E006), (0x1E008, 0x1E018), (0x1E01B, 0x1E021),
    (0x1E023, 0x1E024), (0x1E026, 0x1E02A), (0x1E947, 0x1E947), (0x1F130, 0x1F149),
    (0x1F150, 0x1F169), (0x1F170, 0x1F189),
]

# The word-break characters that count as case-ignorable, as the tables have them: the
# apostrophe, the MidNumLet characters, and of the MidLetter ones only colon and middle dot.
WORD_BREAK_IGNORABLE = {0x27, 0x2E, 0x3A, 0xB7, 0x2018, 0x2019, 0x2024, 0xFE52, 0xFF07, 0xFF0E}

LETTERS = {'Lu', 'Ll', 'Lt', 'Lm', 'Lo', 'Nl'}
NUMBERS = {'Nd', 'Nl', 'No'}
IGNORABLE = {'Mn', 'Me', 'Cf', 'Lm', 'Sk'}


def category(cp):
    return unicodedata.category(chr(cp))


def in_ranges(cp, table):
    return any(a <= cp <= b for a, b in table)


def case_map(convert):
    out = []
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        c = chr(cp)
        mapped = convert(c)
        if mapped != c:
            out.append((cp, [ord(x) for x in mapped]))
    return out


def case_tables():
    def cased(cp):
        c = chr(cp)
        return c.islower() or c.isupper() or category(cp) == 'Lt'

    def ignorable(cp):
        return category(cp) in IGNORABLE or cp in WORD_BREAK_IGNORABLE

    tables = [
        ('CaseMapping', 'kLowerMap', case_map(str.lower)),
        ('CaseMapping', 'kUpperMap', case_map(str.upper)),
        ('CodeRange', 'kCasedRanges', ranges(cased)),
        ('CodeRange', 'kCaseIgnorableRanges', ranges(ignorable)),
    ]
    out = ['// Generated by tools/unicode/base_tables.py from the Unicode %s character database: full'
           % UNICODE_VERSION.split('.')[0],
           '// case mappings and the properties the final-sigma rule needs. Regenerate rather than edit.',
           '#include "base/case_tables.hpp"', '', 'namespace quorlane::base::case_detail {', '']
    for kind, name, rows in tables:
        out.append('const %s %s[] = {' % (kind, name))
        for row in rows:
            if kind == 'CaseMapping':
                to = (row[1] + [0, 0, 0])[:3]
                out.append('    {0x%X, {0x%X, 0x%X, 0x%X}},' % (row[0], to[0], to[1], to[2]))
            else:
                out.append('    {0x%X, 0x%X},' % row)
        out.extend(['};', ''])
    for kind, name, rows in tables:
        out.append('const std::size_t %sSize = %d;' % (name, len(rows)))
    out.extend(['', '}  // namespace quorlane::base::case_detail', ''])
    return '\n'.join(out)


def class_table(title, name, table):
    out = ['// %s: %d ranges above U+007F' % (title, len(table)), 'inline constexpr CodeRange %s[] = {' % name]
    line = ''
    for i, (a, b) in enumerate(table):
        line += '{0x%X,0x%X},' % (a, b)
        if (i + 1) % 6 == 0:
            out.append(line)
            line = ''
    out.append(line)
    if not line:
        out[-1] = ''
    out.extend(['};', ''])
    return out


def class_tables():
    def alphabetic(cp):
        return category(cp) in LETTERS or in_ranges(cp, OTHER_ALPHABETIC)

    out = ['// Generated by tools/unicode/base_tables.py from the Unicode %s character database; do not'
           % UNICODE_VERSION.split('.')[0],
           '// edit by hand.', '// clang-format off']
    out += class_table('Alphabetic', 'kAlphabetic', ranges(alphabetic, 0x80))
    out += class_table('Number', 'kNumber', ranges(lambda cp: category(cp) in NUMBERS, 0x80))
    out += ['// clang-format on', '']
    return '\n'.join(out)


def main(argv):
    check = '--check' in argv
    args = [a for a in argv[1:] if a != '--check']
    if len(args) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    if unicodedata.unidata_version != UNICODE_VERSION:
        print('base_tables.py: the interpreter has Unicode %s, the tables follow %s'
              % (unicodedata.unidata_version, UNICODE_VERSION), file=sys.stderr)
        return 77  # cannot judge: ctest counts it as skipped
    files = {'case_tables.cpp': case_tables(), 'unicode_class_tables.inc': class_tables()}
    stale = []
    for name, text in files.items():
        path = os.path.join(args[0], name)
        with open(path, encoding='utf-8') as f:
            current = f.read()
        if current == text:
            continue
        if check:
            stale.append(path)
        else:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
    if stale:
        print('base_tables.py: not what the generator writes (run it to regenerate): ' + ', '.join(stale),
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
