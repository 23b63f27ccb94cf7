#!/usr/bin/env python3
"""Compares the records of src/sql/ast/nodes.def with the record lists of the design
documents and reports differences in record names and field orders.

Usage: check_records.py DOCS_DIR [--schema PATH] [--draft NAME...]

DOCS_DIR holds the design documents (read only, never copied into the repository).
Two sources are read: the data-model sections, which describe records in prose
("`Name`: ..." followed by "- `field` (type)" lines, inline field lists and tables),
and the debug-rendering inventory tables ("| `Name` | `field` (kind), ... |").
--draft prints schema declarations for the named records from the inventory tables,
as a starting point for modelling a placeholder.  Not run by CI.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tools', 'astgen'))
import astgen  # noqa: E402

# section-number prefixes of the data-model and of the inventory sections
MODEL_SECTIONS = re.compile(r'^# Part (2\.1(0[7-9]|1[0-8]|2[5-8]|3[0-7])|2\.2(0[5-9]|35|45))\b')
INVENTORY_SECTIONS = re.compile(r'^# Part (38\.1(0[1-9]|1[0-6])|38\.20[1-3])\b')


def sections(docs, pattern):
    out = []
    for fn in sorted(os.listdir(docs)):
        if not fn.endswith('.md'):
            continue
        cur = None
        for line in open(os.path.join(docs, fn), encoding='utf-8'):
            if line.startswith('# Part '):
                cur = None
                if pattern.match(line):
                    cur = [line.strip()]
                    out.append(cur)
                continue
            if cur is not None:
                cur.append(line.rstrip('\n'))
    return out


def balanced_fields(s):
    """`name` (kind) items of a field list, kinds with balanced parentheses."""
    out = []
    i = 0
    while True:
        m = re.compile(r'`(\w+)`\s*\(').search(s, i)
        if not m:
            break
        depth, j = 1, m.end()
        while j < len(s) and depth:
            if s[j] == '(':
                depth += 1
            elif s[j] == ')':
                depth -= 1
            j += 1
        out.append((m.group(1), s[m.end():j - 1].strip()))
        i = j
    return out


def leading_names(s):
    """The field names of a field line: the backticked names before its first ': ' at
    parenthesis depth 0, outside parentheses."""
    depth, cut = 0, len(s)
    for i, ch in enumerate(s):
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
        elif ch == ':' and depth == 0:
            cut = i
            break
    head, depth, top = s[:cut], 0, ''
    for ch in head:
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
        elif depth == 0:
            top += ch
    return re.findall(r'`(\w+)`', top)


def inventory(docs):
    recs = {}
    for sec in sections(docs, INVENTORY_SECTIONS):
        for line in sec[1:]:
            if not line.startswith('| `'):
                continue
            cells = [c.strip() for c in line.strip().strip('|').split('|')]
            m = re.match(r'`(?:\w+::)?(\w+)`', cells[0])
            if not m or len(cells) < 2:
                continue
            fields = balanced_fields(cells[-1])
            if not fields and not re.search(r'\bnone\b|no fields', cells[-1]):
                continue  # a row of another kind of table
            recs.setdefault(m.group(1), (fields, sec[0]))
    return recs


def model(docs):
    """Records of the data-model prose: name -> ([field names], section)."""
    recs = {}
    for sec in sections(docs, MODEL_SECTIONS):
        title = sec[0]
        cur = None
        for line in sec[1:]:
            # a summary line: "- `Name`: ... fields in declaration order: `a`, `b`, ..."
            m = re.match(r'^- `(\w+)`.*?fields in declaration order:? (`\w+`(?:(?:,| and) `\w+`)*)', line)
            if m:
                names = re.findall(r'`(\w+)`', m.group(2))
                recs.setdefault(m.group(1), (names, title))
                cur = None
                continue
            # a heading: "`Name`: ...", "`Name` (...)", "*`Name`* - ..."
            m = re.match(r'^\*?`(\w+)`\*?(?: \([^)]*\))?(:| —| \(| and)', line)
            if m and not line.startswith('- '):
                cur = m.group(1)
                recs[cur] = ([], title)
                if 'without fields' in line.lower():
                    cur = None
                continue
            # "- `Name` (SQL): `f` (T); `g` (T)"
            m = re.match(r'^- `(\w+)` \(([^)]*)\)(?: \([^)]*\))?: (`\w+`.*)$', line)
            if m and re.match(r'`\w+` \(', m.group(3)):
                names = []
                for part in m.group(3).split(';'):
                    names += [f for f in leading_names(part.strip()) if f not in names]
                recs[m.group(1)] = (names, title)
                continue
            # field lines of the current record
            m = re.match(r'^- `\w+`', line)
            if m and cur:
                for f in leading_names(line[2:]):
                    if f not in recs[cur][0]:
                        recs[cur][0].append(f)
                continue
            m = re.match(r'^\| `(\w+)` \|', line)
            if m and cur:
                if m.group(1) not in recs[cur][0]:
                    recs[cur][0].append(m.group(1))
                continue
            if not line.strip() or line.startswith('|'):
                continue
            if not line.startswith('- ') and not line.startswith('  -'):
                cur = None
    return {k: v for k, v in recs.items() if v[0]}


INT_WORDS = re.compile(r'`(\w+)` \(((?:optional )*(?:(?:signed|unsigned) )?(?:\d\d-bit )?'
                       r'(?:(?:signed|unsigned) )?(?:\d\d-bit )?integer)\)')


def integer_widths(docs):
    """(record, field) -> the integer type the prose gives, where it gives a width."""
    out = {}
    for sec in sections(docs, MODEL_SECTIONS):
        cur = None
        for line in sec[1:]:
            m = re.match(r'^\*?`(\w+)`', line)
            if m and not line.startswith('- '):
                cur = m.group(1)
            for f, kind in INT_WORDS.findall(line):
                unsigned = 'unsigned' in kind
                bits = re.search(r'(\d\d)-bit', kind)
                if not bits or cur is None:
                    continue
                t = ('u' if unsigned else 'i') + bits.group(1)
                out[(cur, f)] = (t + '?' * kind.count('optional'), sec[0])
    return out


def schema_records(path):
    records, enums, kinds, order = astgen.parse_schema(path)
    out = {}
    for name, r in records.items():
        out[name] = (None if r.pending else [f.name for f in r.fields])
    for name, e in enums.items():
        out[name] = ('enum', [v.name for v in e.variants])
    return out, enums


# Where the documents disagree about a record, the schema follows one of them; these are
# printed with every report so that a reader knows which way each case went.
RESOLUTIONS = [
    ('Insert.values', 'a list of rows, each a list of nodes ([[node]]): the serialised form '
     'writes one inner array per row, which a flat list of nodes cannot give'),
    ('security of CreateView, CreateFunction, CreateProcedure', 'the enum SqlSecurityKind '
     '(Definer, Invoker, None), the name the serialised-enum tables use; the data-model prose '
     'calls the same three-variant enum FunctionSecurity'),
    ('FunctionSetOption.value', 'the enum FunctionSetValue (Value {value, use_to} | FromCurrent), '
     'as the serialised form states; the record Value stays as the payload of its own kind'),
    ('list children', 'the table names 16 kinds (its prose says 15); all 16 are exposed'),
    ('integer fields', 'an "optional integer" of the inventory takes the width the data-model '
     'prose gives (signed 64-bit for the sequence options, TimeFromParts.precision, '
     'DataBlocksizeProperty.size and Stuff.length)'),
]

# enums that the inventory names only by their variants
KNOWN_ENUMS = {
    'TriggerTiming': ['Before', 'After', 'InsteadOf'],
    'TriggerForEach': ['Row', 'Statement'],
    'TriggerBody': ['Execute', 'Block'],
    'PlaceholderStyle': ['Question', 'Dollar', 'DollarBrace'],
    'TrimPosition': ['Both', 'Leading', 'Trailing'],
    'TruncateTarget': ['Table', 'Database'],
    'TruncateIdentity': ['Restart', 'Continue'],
    'UseKind': ['Database', 'Schema', 'Role', 'Warehouse'],
}


def draft_type(kind, enums):
    k = kind.strip()
    if k.startswith('optional'):
        inner = k[len('optional'):].lstrip(' ,').strip()
        if inner.startswith('(') and inner.endswith(')'):
            return draft_type(inner[1:-1], enums) + '?'
        return draft_type(inner, enums) + '?'
    if k.startswith('list of pairs '):
        inner = k[len('list of pairs '):].strip()
        a, b = astgen.split_top(inner[1:-1])
        return '[(%s, %s)]' % (draft_type(a, enums), draft_type(b, enums))
    if k.startswith('list of '):
        return '[%s]' % draft_type(k[len('list of '):], enums)
    if k in ('expression', 'expressions'):
        return 'node'
    if k in ('text', 'texts'):
        return 'text'
    if k == 'flag':
        return 'bool'
    if k == 'sequence bound':
        return 'SequenceBound'
    if k in ('integer', 'unsigned 32-bit integer'):
        return 'u32'
    if k == 'unsigned 64-bit integer':
        return 'u64'
    if k in ('signed 64-bit integer', '64-bit signed integer'):
        return 'i64'
    if k.startswith('one of') or k.startswith('either'):
        vs = re.findall(r'`(\w+)`', k)
        for name, e in enums.items():
            if [v.name for v in e.variants][:len(vs)] == vs:
                return name
        for name, vars_ in KNOWN_ENUMS.items():
            if vars_[:len(vs)] == vs:
                return name
        return 'UNKNOWN_ENUM<%s>' % ' '.join(vs)
    m = re.match(r'^`(?:\w+::)?(\w+)`$', k)
    if m:
        return m.group(1)
    return 'UNKNOWN<%s>' % k


def type_text(t):
    if t.tag == 'prim':
        return t.arg
    if t.tag == 'opt':
        return type_text(t.arg) + '?'
    if t.tag == 'box':
        return type_text(t.arg)
    return repr(t)


def main(argv):
    args = argv[1:]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    docs = args.pop(0)
    schema = os.path.join(ROOT, 'src', 'sql', 'ast', 'nodes.def')
    drafts = []
    while args:
        a = args.pop(0)
        if a == '--schema':
            schema = args.pop(0)
        elif a == '--draft':
            drafts = args
            args = []
    have, enums = schema_records(schema)
    inv = inventory(docs)
    if drafts:
        for name in drafts:
            if name not in inv:
                print('# %s: not in the inventory' % name)
                continue
            fields, _ = inv[name]
            if not fields:
                print('record %s {}' % name)
                continue
            print('record %s {' % name)
            for f, k in fields:
                print('  %s: %s' % (f, draft_type(k, enums)))
            print('}')
        return 0
    mod = model(docs)
    problems = 0
    for name in sorted(set(mod) | set(inv)):
        h = have.get(name)
        if h is None and name not in have:
            continue  # not a record of the tree (a prose mention), or a kind name
        if isinstance(h, tuple):
            continue
        want_m = mod.get(name, (None, None))
        want_i = inv.get(name, (None, None))
        mi = [f for f, _ in want_i[0]] if want_i[0] is not None else None
        mm = want_m[0] or None
        if h is None:
            print('PLACEHOLDER %s' % name)
            problems += 1
            continue
        hn = [f.rstrip('_') for f in h]
        for label, want, where in (('model', mm, want_m[1]), ('inventory', mi, want_i[1])):
            if want is None:
                continue
            w = [f.rstrip('_') for f in want]
            if w != hn:
                print('DIFF %s [%s: %s]\n  schema: %s\n  %-7s %s' % (
                    name, label, where, ' '.join(hn), label[:6] + ':', ' '.join(w)))
                problems += 1
        if mm and mi and [f.rstrip('_') for f in mm] != [f.rstrip('_') for f in mi]:
            print('DISAGREE %s: %s vs %s' % (name, want_m[1], want_i[1]))
    records, _, _, _ = astgen.parse_schema(schema)
    for (rec, f), (want, where) in sorted(integer_widths(docs).items()):
        r = records.get(rec)
        fld = next((x for x in r.fields if x.name.rstrip('_') == f), None) if r else None
        if fld is None:
            continue
        got = type_text(fld.type)
        if got != want:
            print('TYPE %s.%s: schema %s, %s says %s' % (rec, f, got, where, want))
            problems += 1
    pending = sorted(n for n, h in have.items() if h is None)
    print('%d differences; %d placeholders left' % (problems, len(pending)))
    print('Resolved disagreements:')
    for what, how in RESOLUTIONS:
        print('  %s: %s' % (what, how))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
