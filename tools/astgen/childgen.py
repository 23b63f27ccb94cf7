"""Writes the child enumeration of the node kinds from the children / lists sections of
the node schema (see the format at the head of that section)."""
import os
import re
from fileio import blocks, read_text

OUTPUTS = ['children_gen.cpp']


def parse_children(path, error):
    named = [(m.group(1).split(), steps, where)
             for m, steps, where in blocks(path, r'^children ([\w ]+)\{$', 'children', parse_step, error)]
    lists = []
    for n, line in enumerate(read_text(path).split('\n'), 1):
        m = re.match(r'^lists ([\w ]+):\s*(\w+)\s*<-\s*(\w+)$', line.split('#', 1)[0].strip())
        if m:
            lists.append((m.group(1).split(), m.group(2), m.group(3), '%s:%d' % (path, n)))
    return named, lists


def parse_step(s, where, error):
    s = s.strip()
    if s in ('%with', '%output'):
        return (s[1:],)
    m = re.match(r'^%frame\s+([\w.@]+)$', s)
    if m:
        return ('frame', m.group(1).split('.'))
    m = re.match(r'^each\s+([\w.@]+)\s*\{(.*)\}$', s)
    if m:
        return ('each', m.group(1).split('.'),
                [parse_step(x, where, error) for x in m.group(2).split(';') if x.strip()])
    m = re.match(r'^(\w+)\s*<-\s*([\w.@]+)$', s)
    if m:
        return ('slot', m.group(1), m.group(2).split('.'))
    error('%s: bad child step %r' % (where, s))


def is_children_line(line):
    return re.match(r'^(children [\w ]+\{|lists [\w ]+:)', line) is not None


def expand(step):
    """The compound steps, in terms of the plain ones."""
    if step[0] == 'with':
        return [('each', ['with'], [('slot', 'with_cte', ['ctes', 'this']),
                                    ('slot', 'with_search', ['search'])])]
    if step[0] == 'output':
        return [('each', ['output'], [('slot', 'output_column', ['columns']),
                                      ('slot', 'output_into_table', ['into_table'])])]
    if step[0] == 'frame':
        p = step[1]
        return [('slot', 'frame_bound', p + ['start', '@' + v]) for v in ('Preceding', 'Following', 'Value')] + \
               [('slot', 'frame_bound', p + ['end', '@' + v]) for v in ('Preceding', 'Following', 'Value')]
    return [step]


class PathWriter:
    """The code that reaches every value a row's paths lead to from a payload. leaf(slot,
    expr, type, indent, where) gives the lines for one value reached."""

    def __init__(self, astgen, records, enums, error, leaf):
        self.astgen, self.records, self.enums, self.error, self.leaf = astgen, records, enums, error, leaf
        self.counter = 0

    def fresh(self):
        self.counter += 1
        return 'x%d' % self.counter

    def walk(self, expr, t, segs, leaf, ind, where):
        """Code reaching every value that segs lead to from expr of type t; leaf(expr, t, ind)
        gives the code for one reached value."""
        error, records, enums = self.error, self.records, self.enums
        p = ' ' * ind
        if t.tag == 'opt':
            v = self.fresh()
            return ['%sif (%s) {' % (p, expr), '%s  const auto& %s = *%s;' % (p, v, expr)] + \
                self.walk(v, t.arg.arg if t.arg.tag == 'box' else t.arg, segs, leaf, ind + 2, where) + ['%s}' % p]
        if t.tag == 'box':
            return self.walk('(*%s)' % expr, t.arg, segs, leaf, ind, where)
        if t.tag == 'list':
            v = self.fresh()
            return ['%sfor (const auto& %s : %s) {' % (p, v, expr)] + \
                self.walk(v, t.arg, segs, leaf, ind + 2, where) + ['%s}' % p]
        if not segs:
            return leaf(expr, t, ind)
        seg, rest = segs[0], segs[1:]
        if t.tag == 'tuple':
            if not seg.isdigit() or int(seg) >= len(t.arg):
                error('%s: %s is not an element of a pair' % (where, seg))
            return self.walk('std::get<%s>(%s)' % (seg, expr), t.arg[int(seg)], rest, leaf, ind, where)
        if t.tag == 'named' and t.arg in records:
            r = records[t.arg]
            for f in r.fields:
                if f.name == seg:
                    if f.side:
                        # an absent side block holds only defaults: nothing to visit
                        return ['%sif (%s.side_) {' % (p, expr)] + \
                            self.walk('%s.side_->%s' % (expr, f.cpp), f.type, rest, leaf, ind + 2, where) + ['%s}' % p]
                    return self.walk('%s.%s' % (expr, f.cpp), f.type, rest, leaf, ind, where)
            error('%s: %s has no field %s' % (where, t.arg, seg))
        if t.tag == 'named' and t.arg in enums and seg.startswith('@'):
            e = enums[t.arg]
            for v in e.variants:
                if v.name == seg[1:]:
                    if v.style != 'tuple' or len(v.fields) != 1:
                        error('%s: %s::%s does not hold one value' % (where, t.arg, v.name))
                    x = self.fresh()
                    return ['%sif (const auto* %s = %s.get_if<%s>()) {' % (p, x, expr, v.cpp)] + \
                        self.walk('%s->_0' % x, v.fields[0].type, rest, leaf, ind + 2, where) + ['%s}' % p]
            error('%s: %s has no variant %s' % (where, t.arg, seg))
        error('%s: cannot take %s of %r' % (where, seg, t))

    def step_code(self, step, expr, t, ind, where):
        out = []
        for st in expand(step):
            if st[0] == 'slot':
                def leaf(e, tt, ind2, slot=st[1]):
                    return self.leaf(slot, e, tt, ind2, where)
                out += self.walk(expr, t, st[2], leaf, ind, where)
            elif st[0] == 'each':
                def leaf(e, tt, ind2, st=st):
                    lines = []
                    for sub in st[2]:
                        lines += self.step_code(sub, e, tt, ind2, where)
                    return lines
                out += self.walk(expr, t, st[1], leaf, ind, where)
            else:
                self.error('%s: bad step' % where)
        return out


def emit_children(astgen, records, enums, kinds, schema_path, outdir):
    def error(msg):
        raise astgen.SchemaError(msg)

    named, lists = parse_children(schema_path, error)
    kind_payload = {k: p for k, p, _ in kinds}

    def node_leaf(slot, e, tt, ind, where):
        if not (tt.tag == 'prim' and tt.arg == 'node'):
            error('%s: slot %s does not reach a node' % (where, slot))
        return ['%sout.push_back({"%s", &%s});' % (' ' * ind, slot, e)]

    paths = PathWriter(astgen, records, enums, error, node_leaf)
    step_code = paths.step_code

    c = ['// Generated from the node schema; do not edit.', '#include "sql/ast/children.hpp"', '',
         'namespace vernatic::ast_detail {', '']
    c.append('void named_children_of(const Expression& n, std::vector<NamedChild>& out) {')
    c.append('  const void* p = n.payload_ptr();')
    c.append('  switch (n.kind()) {')
    seen = set()
    for ks, steps, where in named:
        for k in ks:
            if k not in kind_payload:
                error('%s: no kind %s' % (where, k))
            if k in seen:
                error('%s: kind %s named twice' % (where, k))
            seen.add(k)
            pl = kind_payload[k]
            if pl not in records:
                error('%s: kind %s does not carry a record' % (where, k))
            t = astgen.T('named', pl)
            c.append('    case Kind::%s: {' % k)
            c.append('      const auto& v = *static_cast<const ::vernatic::%s*>(p);' % pl)
            for st in steps:
                c += step_code(st, 'v', t, 6, where)
            c.append('      return;\n    }')
    c.append('    default:\n      return;\n  }\n}\n')
    c.append('bool list_child_of(const Expression& n, ListChild& out) {')
    c.append('  const void* p = n.payload_ptr();')
    c.append('  switch (n.kind()) {')
    seen = set()
    for ks, slot, field, where in lists:
        for k in ks:
            if k not in kind_payload or kind_payload[k] not in records:
                error('%s: no kind %s with a record' % (where, k))
            if k in seen:
                error('%s: kind %s named twice' % (where, k))
            seen.add(k)
            r = records[kind_payload[k]]
            f = next((f for f in r.fields if f.name == field), None)
            if f is None or f.side or f.type.tag != 'list' or not (f.type.arg.tag == 'prim' and f.type.arg.arg == 'node'):
                error('%s: %s.%s is not a list of nodes' % (where, r.name, field))
            c.append('    case Kind::%s:' % k)
            c.append('      out = {"%s", &static_cast<const ::vernatic::%s*>(p)->%s};' % (slot, r.name, f.cpp))
            c.append('      return true;')
    c.append('    default:\n      return false;\n  }\n}\n')
    c.append('}  // namespace vernatic::ast_detail')
    astgen.write(os.path.join(outdir, 'children_gen.cpp'), '\n'.join(c) + '\n')
