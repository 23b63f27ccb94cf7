"""Writes the child-rewriting rows of the rewrite walk from the rewrite section of the node
schema: a matcher that hands each child of a node, in row order, to the walk's visitor, and
the rows as data (see the format at the head of that section)."""
import os
import re
from fileio import blocks

# The list rewrites a row may hand a whole list to: the C++ enumerator of ChildRewrite and
# a test of the list's element type.
LIST_REWRITES = {
    'expressions': ('Expressions', lambda t, s: is_node(t)),
    'ctes': ('Ctes', lambda t, s: t.tag == 'named' and t.arg == 'Cte'),
    'assignments': ('Assignments', lambda t, s: t.tag == 'tuple' and len(t.arg) == 2 and is_node(t.arg[1])),
    'key_values': ('KeyValues', lambda t, s: t.tag == 'tuple' and len(t.arg) == 2 and all(map(is_node, t.arg))),
    'condition_results': ('ConditionResults',
                          lambda t, s: t.tag == 'tuple' and len(t.arg) == 2 and all(map(is_node, t.arg))),
    'lateral_views': ('LateralViews', lambda t, s: t.tag == 'named' and t.arg == 'LateralView'),
    'order_lenient': ('OrderLenient', lambda t, s: t.tag == 'named' and t.arg == 'Ordered'),
    'order_strict': ('OrderStrict', lambda t, s: t.tag == 'named' and t.arg == 'Ordered'),
}


def is_node(t):
    return t.tag == 'prim' and t.arg == 'node'


def is_rewrite_line(line):
    return re.match(r'^rewrite [\w ]+\{$', line) is not None


class Row:
    def __init__(self, kinds, steps, where):
        self.kinds, self.steps, self.where = kinds, steps, where


def parse_rewrite(path, error):
    return [Row(m.group(1).split(), steps, where)
            for m, steps, where in blocks(path, r'^rewrite ([\w ]+)\{$', 'rewrite', parse_step, error)]


def parse_step(s, where, error):
    """('slot', name, segs, how) with how 'walk', ('list', name) or ('wrap', Kind);
    ('each', segs, steps)."""
    s = s.strip()
    m = re.match(r'^each\s+([\w.@]+)\s*\{(.*)\}$', s)
    if m:
        return ('each', m.group(1).split('.'),
                [parse_step(x, where, error) for x in m.group(2).split(';') if x.strip()])
    m = re.match(r'^(\w+)\s*<-\s*([\w.@]+)(?:\s+!(\w+)(?:\((\w+)\))?)?$', s)
    if not m:
        error('%s: bad rewrite step %r' % (where, s))
    how = 'walk'
    if m.group(3) == 'wrap':
        if not m.group(4):
            error('%s: !wrap needs the kind to wrap as: !wrap(Kind)' % where)
        how = ('wrap', m.group(4))
    elif m.group(3):
        if m.group(3) not in LIST_REWRITES or m.group(4):
            error('%s: unknown list rewrite !%s (one of %s)' % (where, m.group(3), ', '.join(LIST_REWRITES)))
        how = ('list', m.group(3))
    return ('slot', m.group(1), m.group(2).split('.'), how)


def step_text(step):
    """A step as written in the schema."""
    if step[0] == 'each':
        return 'each %s { %s }' % ('.'.join(step[1]), '; '.join(step_text(x) for x in step[2]))
    _, slot, segs, how = step
    tail = ''
    if how != 'walk':
        tail = ' !wrap(%s)' % how[1] if how[0] == 'wrap' else ' !' + how[1]
    return '%s <- %s%s' % (slot, '.'.join(segs), tail)


def flat_slots(steps):
    """(slot, how) of every slot step, in row order."""
    out = []
    for st in steps:
        if st[0] == 'each':
            out += flat_slots(st[2])
        else:
            out.append((st[1], st[3]))
    return out


def emit_rewrite(astgen, schema, outdir):
    records, enums = schema.records, schema.enums

    def error(msg):
        raise astgen.SchemaError(msg)

    rows = parse_rewrite(schema.path, error)
    kind_payload = {k[0]: k[1] for k in schema.kinds}
    counter = [0]

    def fresh():
        counter[0] += 1
        return 'x%d' % counter[0]

    def walk(expr, t, segs, leaf, stop, ind, where):
        """Code reaching, with write access, every value that segs lead to from expr of type
        t. stop(t) says whether the value at the end of the path is taken whole (a list or
        an optional) instead of being entered; leaf(expr, t, ind) gives the code for it."""
        p = ' ' * ind
        if not segs and stop(t):
            return leaf(expr, t, ind)
        if t.tag == 'opt':
            v = fresh()
            return ['%sif (%s) {' % (p, expr), '%s  auto& %s = *%s;' % (p, v, expr)] + \
                walk(v, t.arg.arg if t.arg.tag == 'box' else t.arg, segs, leaf, stop, ind + 2, where) + ['%s}' % p]
        if t.tag == 'box':
            return walk('(*%s)' % expr, t.arg, segs, leaf, stop, ind, where)
        if t.tag == 'list':
            v = fresh()
            return ['%sfor (auto& %s : %s) {' % (p, v, expr)] + \
                walk(v, t.arg, segs, leaf, stop, ind + 2, where) + ['%s}' % p]
        if not segs:
            return leaf(expr, t, ind)
        seg, rest = segs[0], segs[1:]
        if t.tag == 'tuple':
            if not seg.isdigit() or int(seg) >= len(t.arg):
                error('%s: %s is not an element of a pair' % (where, seg))
            return walk('std::get<%s>(%s)' % (seg, expr), t.arg[int(seg)], rest, leaf, stop, ind, where)
        if t.tag == 'named' and t.arg in records:
            for f in records[t.arg].fields:
                if f.name == seg:
                    if f.side:
                        return ['%sif (%s.side_) {' % (p, expr)] + \
                            walk('%s.side_->%s' % (expr, f.cpp), f.type, rest, leaf, stop, ind + 2, where) + \
                            ['%s}' % p]
                    return walk('%s.%s' % (expr, f.cpp), f.type, rest, leaf, stop, ind, where)
            error('%s: %s has no field %s' % (where, t.arg, seg))
        if t.tag == 'named' and t.arg in enums and seg.startswith('@'):
            for v in enums[t.arg].variants:
                if v.name == seg[1:]:
                    if v.style != 'tuple' and rest:
                        # A variant of named fields: the next segment names one of them.
                        for f in v.fields:
                            if f.name == rest[0]:
                                x = fresh()
                                return ['%sif (auto* %s = %s.get_if<%s>()) {' % (p, x, expr, v.cpp)] + \
                                    walk('%s->%s' % (x, f.cpp), f.type, rest[1:], leaf, stop, ind + 2, where) + \
                                    ['%s}' % p]
                        error('%s: %s::%s has no field %s' % (where, t.arg, v.name, rest[0]))
                    if v.style != 'tuple' or len(v.fields) != 1:
                        error('%s: %s::%s does not hold one value' % (where, t.arg, v.name))
                    x = fresh()
                    return ['%sif (auto* %s = %s.get_if<%s>()) {' % (p, x, expr, v.cpp)] + \
                        walk('%s->_0' % x, v.fields[0].type, rest, leaf, stop, ind + 2, where) + ['%s}' % p]
            error('%s: %s has no variant %s' % (where, t.arg, seg))
        error('%s: cannot take %s of %r' % (where, seg, t))

    def step_code(step, expr, t, ind, where):
        if step[0] == 'each':
            def each_leaf(e, tt, ind2):
                if not (tt.tag == 'named' and tt.arg in records):
                    error('%s: each %s does not reach a record' % (where, '.'.join(step[1])))
                lines = []
                for sub in step[2]:
                    lines += step_code(sub, e, tt, ind2, where)
                return lines
            return walk(expr, t, step[1], each_leaf, lambda tt: False, ind, where)
        _, slot, segs, how = step
        if how == 'walk':
            def leaf(e, tt, ind2):
                if not is_node(tt):
                    error('%s: slot %s does not reach a node' % (where, slot))
                return ['%sif (!v.child("%s", %s)) return false;' % (' ' * ind2, slot, e)]
            return walk(expr, t, segs, leaf, lambda tt: False, ind, where)
        if how[0] == 'list':
            name = how[1]
            enumerator, elem_ok = LIST_REWRITES[name]

            def leaf(e, tt, ind2):
                if tt.tag != 'list' or not elem_ok(tt.arg, schema):
                    error('%s: slot %s: the %s rewrite takes no %s' % (where, slot, name, astgen.cpp_type(tt)))
                return ['%sif (!v.list(ChildRewrite::%s, "%s", %s)) return false;' % (' ' * ind2, enumerator, slot, e)]
            return walk(expr, t, segs, leaf, lambda tt: tt.tag == 'list', ind, where)
        kind = how[1]

        def leaf(e, tt, ind2):
            inner = tt.arg.arg if tt.tag == 'opt' and tt.arg.tag == 'box' else tt.arg if tt.tag == 'opt' else None
            if inner is None or inner.tag != 'named' or inner.arg not in records:
                error('%s: slot %s: only an optional record can be wrapped' % (where, slot))
            if kind_payload.get(kind) != inner.arg:
                error('%s: slot %s: kind %s does not carry %s' % (where, slot, kind, inner.arg))
            pad = ' ' * ind2
            return ['%sif (%s && !v.template wrapped<Kind::%s>("%s", %s)) return false;' % (pad, e, kind, slot, e)]
        return walk(expr, t, segs, leaf, lambda tt: tt.tag == 'opt', ind, where)

    seen = {}
    matcher, table, has = [], [], []
    for row in rows:
        payloads = set()
        for k in row.kinds:
            if k not in kind_payload:
                error('%s: no kind %s' % (row.where, k))
            if k in seen:
                error('%s: kind %s has a row already (%s)' % (row.where, k, seen[k]))
            seen[k] = row.where
            payloads.add(kind_payload[k])
        if len(payloads) != 1:
            error('%s: the kinds of one row must carry one record' % row.where)
        pl = payloads.pop()
        if pl not in records:
            error('%s: kind %s does not carry a record' % (row.where, row.kinds[0]))
        for k in row.kinds:
            matcher.append('    case Kind::%s:' % k)
        matcher.append('    {')
        matcher.append('      auto& p = *n.get_as<::vernatic::%s>();' % pl)
        body = []
        for st in row.steps:
            body += step_code(st, 'p', astgen.T('named', pl), 6, row.where)
        matcher += body
        matcher.append('      return true;\n    }')
        name = 'kRewriteRow_%s' % row.kinds[0]
        items = []
        for slot, how in flat_slots(row.steps):
            if how == 'walk':
                items.append('{"%s", ChildRewrite::Walk, Kind::Null}' % slot)
            elif how[0] == 'list':
                items.append('{"%s", ChildRewrite::%s, Kind::Null}' % (slot, LIST_REWRITES[how[1]][0]))
            else:
                items.append('{"%s", ChildRewrite::Wrap, Kind::%s}' % (slot, how[1]))
        table.append('inline constexpr RewriteSlot %s[] = {%s};' % (name, ', '.join(items)))
        for k in row.kinds:
            has.append((k, name))

    out = ['// Generated from the node schema; do not edit. Included by sql/ast/rewrite_children.hpp.', '']
    out.append('namespace vernatic {\n')
    out.append('namespace ast_detail {')
    out += table
    out.append('}  // namespace ast_detail\n')
    out.append('constexpr std::span<const RewriteSlot> rewrite_row(Kind k) noexcept {')
    out.append('  switch (k) {')
    for k, name in has:
        out.append('    case Kind::%s: return ast_detail::%s;' % (k, name))
    out.append('    default: return {};\n  }\n}\n')
    # The kinds whose payload holds operand nodes (a data type's own nodes aside: the walk's type
    # rewrite reaches those), so that a check can find the kinds no row and no walk step reaches.
    has, t_has = astgen.compute_has_nodes(records, enums)

    def bare(t):
        while t.tag in ('opt', 'box', 'list'):
            t = t.arg
        return t

    def holds(pl):
        return pl in records and any(t_has(f.type) and not (bare(f.type).tag == 'named' and bare(f.type).arg == 'DataType')
                                     for f in records[pl].fields)
    holding = [k for k, pl in kind_payload.items() if pl and holds(pl)]
    out.append('constexpr bool holds_operands(Kind k) noexcept {')
    out.append('  switch (k) {')
    for k in holding:
        out.append('    case Kind::%s:' % k)
    out.append('      return true;' if holding else '')
    out.append('    default:\n      return false;\n  }\n}\n')
    out.append('template <typename V>')
    out.append('bool rewrite_children(Expression& n, V& v) {')
    out.append('  switch (n.kind()) {')
    out += matcher
    out.append('    default:\n      return true;\n  }\n}\n')
    out.append('}  // namespace vernatic')
    astgen.write(os.path.join(outdir, 'rewrite_children_gen.inc'), '\n'.join(out) + '\n')
    return rows


OUTPUTS = ['rewrite_children_gen.inc']
