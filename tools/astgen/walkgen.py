"""Writes the named walks of the analyses from the walk section of the node schema: for each
walk, a function handing a node's children, in row order, to a list (see the format at the
head of that section). A walk that hands clause records out walks them too: each record that
the rows of one walk read alike gets an overload of its own, which the node's case calls."""
import os
import re
from fileio import blocks
import childgen

OUTPUTS = ['walks_gen.hpp']


def is_walk_line(line):
    return re.match(r'^walk \w+ [\w ]+\{$', line) is not None


def parse_walks(path, error):
    """{walk name: [(kinds, steps, where)]}, in the order of the file."""
    walks = {}
    for m, steps, where in blocks(path, r'^walk (\w+) ([\w ]+)\{$', 'walk', childgen.parse_step, error):
        walks.setdefault(m.group(1), []).append((m.group(2).split(), steps, where))
    return walks


def emit_walks(astgen, schema, schema_path, outdir):
    def error(msg):
        raise astgen.SchemaError(msg)

    records, kind_payload = schema.records, {k.name: k.payload for k in schema.kinds}

    def leaf(slot, e, t, ind, where):
        # a clause record is handed out as it is: the walk's list may hold such pointers too
        if not ((t.tag == 'prim' and t.arg == 'node') or (t.tag == 'named' and t.arg in records)):
            error('%s: slot %s reaches neither a node nor a record' % (where, slot))
        return ['%sout.emplace_back(&%s);' % (' ' * ind, e)]

    c = ['// Generated from the node schema; do not edit.', '#pragma once', '', '#include "sql/ast/ast.hpp"', '',
         'namespace vernatic::walks {']
    for name, rows in parse_walks(schema_path, error).items():
        paths = childgen.PathWriter(astgen, records, schema.enums, error, leaf)
        # a record's steps, or None where rows of this walk read the same record differently
        steps_of = {}
        seen = set()
        for ks, steps, where in rows:
            for k in ks:
                if k not in kind_payload or kind_payload[k] not in records:
                    error('%s: no kind %s with a record' % (where, k))
                if k in seen:
                    error('%s: kind %s has a row of walk %s already' % (where, k, name))
                seen.add(k)
                p = kind_payload[k]
                steps_of[p] = steps if steps_of.get(p, steps) == steps else None
        c.append('')
        for payload, steps in steps_of.items():
            if steps is None:
                continue
            c += ['// The children of a %s record in the %s walk.' % (payload, name), 'template <class Out>',
                  'void %s(const ::vernatic::%s& v, Out& out) {' % (name, payload)]
            for st in steps:
                c += paths.step_code(st, 'v', astgen.T('named', payload), 2, 'walk %s' % name)
            c.append('}')
        c += ['// The children the %s walk visits, in order; a kind without a row is a leaf.' % name,
              'template <class Out>', 'void %s(const Expression& n, Out& out) {' % name, '  switch (n.kind()) {']
        for ks, steps, where in rows:
            groups = {}
            for k in ks:
                groups.setdefault(kind_payload[k], []).append(k)
            for payload, group in groups.items():
                c += ['    case Kind::%s:' % k for k in group[:-1]]
                if steps_of[payload] is not None:
                    c.append('    case Kind::%s:' % group[-1])
                    c.append('      %s(*n.get_as<::vernatic::%s>(), out);\n      return;' % (name, payload))
                    continue
                c.append('    case Kind::%s: {' % group[-1])
                c.append('      const auto& v = *n.get_as<::vernatic::%s>();' % payload)
                for st in steps:
                    c += paths.step_code(st, 'v', astgen.T('named', payload), 6, where)
                c.append('      return;\n    }')
        c += ['    default:', '      return;', '  }', '}']
    c += ['', '}  // namespace vernatic::walks']
    astgen.write(os.path.join(outdir, 'walks_gen.hpp'), '\n'.join(c) + '\n')
