"""Writes docs/kinds.md, the index of the node kinds for people to read: each kind with its
payload, family, group, child rows and rewrite rows, and how the generator writes it."""
import sys

import childgen
import dispatchgen
import rewritegen
from fileio import read_text

REFRESH = 'python3 tools/astgen/astgen.py doc src/sql/ast/nodes.def src/sql/generator docs/kinds.md'

ROUTE_TEXT = {
    dispatchgen.OWN: 'own writer',
    dispatchgen.FAMILY: 'family writer',
    dispatchgen.UNSUPPORTED: 'none: unsupported expression',
    dispatchgen.NOT_BUILT: 'not built yet',
}


def child_step_text(step):
    if step[0] in ('with', 'output'):
        return '%' + step[0]
    if step[0] == 'frame':
        return '%frame ' + '.'.join(step[1])
    if step[0] == 'each':
        return 'each %s { %s }' % ('.'.join(step[1]), '; '.join(child_step_text(x) for x in step[2]))
    return '%s <- %s' % (step[1], '.'.join(step[2]))


def cell(text):
    return text.replace('|', '\\|') if text else ''


def render(astgen, schema, writers_dir):
    def error(msg):
        raise astgen.SchemaError(msg)

    named, lists = childgen.parse_children(schema.path, error)
    children = {}
    for ks, steps, _ in named:
        for k in ks:
            children[k] = [child_step_text(s) for s in steps]
    for ks, slot, field, _ in lists:
        for k in ks:
            children.setdefault(k, []).insert(0, 'list %s <- %s' % (slot, field))
    rewrite = {}
    for row in rewritegen.parse_rewrite(schema.path, error):
        for k in row.kinds:
            rewrite[k] = [rewritegen.step_text(s) for s in row.steps]
    writers = dispatchgen.find_writers(schema, writers_dir, error)
    routes = dispatchgen.routes(schema, writers)
    number = {k[0]: i + 1 for i, k in enumerate(schema.kinds)}

    def count(route):
        return sum(1 for _, r, _ in routes if r == route)

    out = ['# Node kinds', '',
           'Generated from `src/sql/ast/nodes.def` and the generator\'s `visit_` writers; do not edit.',
           'The ctest check `kinds_index_current` fails when this file is stale; refresh it from the',
           'top of the tree with', '', '    ' + REFRESH, '',
           '%d kinds in %d groups, %d families. The generator\'s dispatcher sends %d kinds to a writer of their '
           'own and %d to their family\'s writer (which refuses the kinds it has no form for); %d kinds have no '
           'writer in any dialect (they are reported as an unsupported expression) and %d are not built yet. '
           '%d kinds have rewrite rows.' % (
               len(schema.kinds), len(schema.groups), len(schema.families), count(dispatchgen.OWN),
               count(dispatchgen.FAMILY), count(dispatchgen.UNSUPPORTED), count(dispatchgen.NOT_BUILT),
               len(rewrite)), '',
           '## Groups', '', '| Group | Kinds | Numbers | Holds |', '|---|---|---|---|']
    for g in schema.groups:
        out.append('| %s | %d | %d to %d | %s |' % (g.name, len(g.kinds), number[g.kinds[0][0]],
                                                   number[g.kinds[-1][0]], cell(g.text)))
    out += ['', '## Families', '', '| Family | Record | Kinds | Family writer |', '|---|---|---|---|']
    for f in schema.families:
        out.append('| %s | %s | %d | %s |' % (f.name, f.payload, len(f.kinds),
                                              'yes' if f.name in writers else 'not built yet'))
    out += ['', '## Kinds with no writer in any dialect', '',
            'The generator reports these as an unsupported expression (`!no_writer` in the schema):', '',
            ', '.join('`%s`' % k[0] for k, r, _ in routes if r == dispatchgen.UNSUPPORTED), '']
    out += ['## Kinds', '',
            'Children: the slots that the child enumeration and the depth-first walk expose. Rewrite: the',
            'children that the rewrite walk\'s child matcher rewrites, in order.', '']
    by_group = {g.name: [] for g in schema.groups}
    for k, route, fam in routes:
        by_group[k.group].append((k, route, fam))
    for g in schema.groups:
        out += ['### %s: %s' % (g.name, g.text), '',
                '| # | Kind | Payload | Family | Writer | Children | Rewrite |', '|---|---|---|---|---|---|---|']
        for k, route, fam in by_group[g.name]:
            out.append('| %d | %s | %s | %s | %s | %s | %s |' % (
                number[k[0]], k[0], k[1], fam.name if fam else '', ROUTE_TEXT[route],
                cell('; '.join(children.get(k[0], []))), cell('; '.join(rewrite.get(k[0], [])))))
        out.append('')
    return '\n'.join(out)


def run(astgen, schema_path, writers_dir, doc_path, check_only):
    text = render(astgen, astgen.read_schema(schema_path), writers_dir)
    try:
        current = read_text(doc_path)
    except OSError:
        current = None
    if check_only:
        if current != text:
            print('%s is stale: the node schema or the generator\'s writers changed. Refresh it with\n'
                  '    %s' % (doc_path, REFRESH), file=sys.stderr)
            return 1
        return 0
    if current != text:
        with open(doc_path, 'w', encoding='utf-8') as f:
            f.write(text)
    return 0
