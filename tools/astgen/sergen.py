"""Writes the structured-value (JSON) writers of every record, enum and node kind.

Child nodes are not written in place: each is left as a null slot and queued, and the
caller's loop (src/sql/serialize/serialize.cpp) fills the slots, so that the depth of a
tree costs heap, not call stack. A slot is a reference into an object (a map node, which
never moves) or into an array sized once before any slot in it is taken.
"""
import os

SER_PARTS = 6


def outputs():
    return ['ser_gen.hpp'] + ['ser_gen_%d.cpp' % i for i in range(SER_PARTS)]


def snake(name):
    out = []
    for i, ch in enumerate(name):
        if ch.isupper():
            if i:
                out.append('_')
            out.append(ch.lower())
        else:
            out.append(ch)
    return ''.join(out)


def c_str(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def emit_ser(astgen, records, enums, kinds, order, outdir):
    cpp_type = astgen.cpp_type
    unit_enums = {n for n, e in enums.items() if e.unit_only}
    empty_records = {n for n, r in records.items() if not r.fields}

    def vname(e, v):
        return snake(v.name) if e.snake else v.name

    def val(t, expr, out, ind):
        """Code writing value expr of type t into Json lvalue out."""
        p = ' ' * ind
        if t.tag == 'prim':
            a = t.arg
            if a == 'node':
                return ['%sser_child(%s, %s, w);' % (p, expr, out)]
            if a == 'text':
                return ['%s%s = %s;' % (p, out, expr)]
            if a == 'ctext':
                return ['%s%s = %s.str();' % (p, out, expr)]
            if a == 'bool':
                return ['%s%s = static_cast<bool>(%s);' % (p, out, expr)]
            if a == 'char':
                return ['%s%s = ser_char(%s);' % (p, out, expr)]
            if a in ('u32', 'u64'):
                return ['%s%s = static_cast<std::uint64_t>(%s);' % (p, out, expr)]
            if a in ('i32', 'i64'):
                return ['%s%s = ser_int(%s);' % (p, out, expr)]
            if a == 'Span':
                return ['%s%s = ser_span(%s);' % (p, out, expr)]
            raise AssertionError(a)
        if t.tag == 'named':
            return ['%sser_val(%s, %s, w);' % (p, expr, out)]
        if t.tag == 'box':
            return val(t.arg, '(*%s)' % expr, out, ind)
        if t.tag == 'opt':
            inner = t.arg
            deref = '(*%s)' % expr
            lines = ['%sif (%s) {' % (p, expr)]
            lines += val(inner.arg if inner.tag == 'box' else inner,
                         deref, out, ind + 2)
            lines.append('%s} else {' % p)
            lines.append('%s  %s = nullptr;' % (p, out))
            lines.append('%s}' % p)
            return lines
        if t.tag == 'list':
            k = 'i%d' % ind
            arr = 'a%d' % ind
            lines = ['%s{' % p,
                     '%s  auto& %s = (%s = Json::array()).get_ref<Json::array_t&>();' % (p, arr, out),
                     '%s  %s.resize(%s.size());' % (p, arr, expr),
                     '%s  for (std::size_t %s = 0; %s < %s.size(); ++%s) {' % (p, k, k, expr, k)]
            lines += val(t.arg, '%s[%s]' % (expr, k), '%s[%s]' % (arr, k), ind + 4)
            lines += ['%s  }' % p, '%s}' % p]
            return lines
        if t.tag == 'tuple':
            arr = 't%d' % ind
            n = len(t.arg)
            lines = ['%s{' % p,
                     '%s  auto& %s = (%s = Json::array()).get_ref<Json::array_t&>();' % (p, arr, out),
                     '%s  %s.resize(%d);' % (p, arr, n)]
            for i, x in enumerate(t.arg):
                lines += val(x, 'std::get<%d>(%s)' % (i, expr), '%s[%d]' % (arr, i), ind + 2)
            lines.append('%s}' % p)
            return lines
        raise AssertionError(t)

    def omit_test(f, expr):
        if f.omit == 'absent':
            return '!%s' % expr
        if f.omit == 'empty':
            return '%s.empty()' % expr
        if f.omit == 'false':
            return '!%s' % expr
        if f.omit == 'true':
            return '%s' % expr
        return None

    def fields_code(r, obj, src):
        lines = []
        for f in r.fields:
            expr = astgen.access(f, src)
            slot = '%s[%s]' % (obj, c_str(f.name))
            body = val(f.type, expr, slot, 4)
            test = omit_test(f, expr)
            if test:
                lines.append('  if (!(%s)) {' % test)
                lines += body
                lines.append('  }')
            else:
                lines.append('  {')
                lines += body
                lines.append('  }')
        return lines

    # records whose fields a tagged enum writes into its own object
    merged = set()
    for e in enums.values():
        if e.tag and not e.content:
            for vr in e.variants:
                if vr.style == 'tuple' and len(vr.fields) == 1 and vr.fields[0].type.tag == 'named' \
                        and vr.fields[0].type.arg in records:
                    merged.add(vr.fields[0].type.arg)

    # ---------------- internal header
    h = ['// Generated from the node schema; do not edit.', '#pragma once', '',
         '#include <cstdint>', '#include <utility>', '#include <vector>', '',
         '#include <nlohmann/json.hpp>', '', '#include "sql/ast/ast.hpp"', '',
         'namespace vernatic::ser_detail {', '',
         'using Json = nlohmann::json;', '',
         '// A child node still to be written into its slot; merge: the slot already holds an',
         '// object (a tag entry) that the node\'s kind entry joins.',
         'struct SerItem {', '  const Expression* node;', '  Json* slot;', '  bool merge;', '};',
         'using SerWork = std::vector<SerItem>;', '',
         'inline void ser_child(const Expression& e, Json& slot, SerWork& w) {',
         '  slot = nullptr;', '  w.push_back({&e, &slot, false});', '}',
         'Json ser_char(char32_t c);',
         '// Signed values that are not negative are stored unsigned, like the unsigned fields.',
         'inline Json ser_int(std::int64_t v) {',
         '  return v < 0 ? Json(v) : Json(static_cast<std::uint64_t>(v));', '}',
         'Json ser_span(const Span& s);', '',
         '// The written names of the node kinds, by kind number (index 0 unused).',
         'extern const char* const kWrittenNames[%d];' % (len(kinds) + 1),
         '// Writes the payload of a node of kind k (null for the kinds without one).',
         'void payload_ser(Kind k, const void* p, Json& out, SerWork& w);', '']
    for obj in order:
        h.append('void ser_val(const %s& v, Json& out, SerWork& w);' % (
            obj.cpp if not (isinstance(obj, astgen.Enum) and obj.unit_only) else obj.cpp))
    for n in sorted(merged):
        h.append('void ser_fields(const %s& v, Json& out, SerWork& w);' % records[n].cpp)
    h.append('')
    h.append('}  // namespace vernatic::ser_detail')
    astgen.write(os.path.join(outdir, 'ser_gen.hpp'), '\n'.join(h) + '\n')

    # ---------------- sources
    files = []

    def new_file():
        f = ['// Generated from the node schema; do not edit.', '#include "sql/ast/ser_gen.hpp"', '',
             'namespace vernatic::ser_detail {', '']
        files.append(f)
        return f

    def weight(obj):
        if isinstance(obj, astgen.Record):
            return 4 + len(obj.fields)
        return 4 + sum(4 + len(v.fields) for v in obj.variants)

    per = sum(weight(o) for o in order) / (SER_PARTS - 1)
    c = new_file()
    acc = 0
    for obj in order:
        if acc >= per and len(files) < SER_PARTS - 1:
            c.append('}  // namespace vernatic::ser_detail')
            c = new_file()
            acc = 0
        acc += weight(obj)
        if isinstance(obj, astgen.Record):
            c.append('void ser_val(const %s& v, Json& out, SerWork& w) {' % obj.cpp)
            if not obj.fields:
                c.append('  (void)v;\n  (void)w;\n  out = Json::object();\n}\n')
                continue
            c.append('  (void)w;')
            c.append('  out = Json::object();')
            c.extend(fields_code(obj, 'out', 'v'))
            c.append('}\n')
            continue
        e = obj
        if e.unit_only:
            c.append('void ser_val(const %s& v, Json& out, SerWork& w) {' % e.cpp)
            c.append('  (void)w;')
            c.append('  static const char* const names[] = {%s};' % ', '.join(c_str(vname(e, v)) for v in e.variants))
            c.append('  out = names[static_cast<std::size_t>(v)];\n}\n')
            continue
        c.append('void ser_val(const %s& v, Json& out, SerWork& w) {' % e.cpp)
        c.append('  switch (v.v.index()) {')
        for i, vr in enumerate(e.variants):
            name = c_str(vname(e, vr))
            c.append('    case %d: {' % i)
            c.append('      const auto& x = *std::get_if<%d>(&v.v);' % i)
            c.append('      (void)x;')
            body = []
            if e.tag and e.content:
                body.append('  out = Json::object();')
                body.append('  out[%s] = %s;' % (c_str(e.tag), name))
                if vr.style == 'unit':
                    body.append('  out[%s] = nullptr;' % c_str(e.content))
                elif vr.style == 'tuple' and len(vr.fields) == 1:
                    body += val(vr.fields[0].type, 'x._0', 'out[%s]' % c_str(e.content), 2)
                elif vr.style == 'tuple':
                    body.append('  {')
                    body.append('    auto& ta = (out[%s] = Json::array()).get_ref<Json::array_t&>();' % c_str(e.content))
                    body.append('    ta.resize(%d);' % len(vr.fields))
                    for k, f in enumerate(vr.fields):
                        body += val(f.type, 'x.%s' % f.cpp, 'ta[%d]' % k, 4)
                    body.append('  }')
                else:
                    body.append('  {')
                    body.append('    Json& co = out[%s] = Json::object();' % c_str(e.content))
                    body += [l.replace('  ', '    ', 1) for l in fields_code(vr, 'co', 'x')]
                    body.append('  }')
            elif e.tag:
                body.append('  out = Json::object();')
                body.append('  out[%s] = %s;' % (c_str(e.tag), name))
                if vr.style == 'struct':
                    body += fields_code(vr, 'out', 'x')
                elif vr.style == 'tuple':
                    if len(vr.fields) != 1:
                        raise astgen.SchemaError('%s: a tagged variant holds one value' % vr.where)
                    t = vr.fields[0].type
                    if t.tag == 'prim' and t.arg == 'node':
                        body.append('  w.push_back({&x._0, &out, true});')
                    elif t.tag == 'named' and t.arg in records:
                        body.append('  ser_fields(x._0, out, w);')
                    else:
                        raise astgen.SchemaError('%s: a tagged variant holds a node or a record' % vr.where)
            else:
                if vr.style == 'unit':
                    body.append('  out = %s;' % name)
                elif vr.style == 'tuple' and len(vr.fields) == 1:
                    body.append('  out = Json::object();')
                    body += val(vr.fields[0].type, 'x._0', 'out[%s]' % name, 2)
                elif vr.style == 'tuple':
                    body.append('  out = Json::object();')
                    body.append('  {')
                    body.append('    auto& ta = (out[%s] = Json::array()).get_ref<Json::array_t&>();' % name)
                    body.append('    ta.resize(%d);' % len(vr.fields))
                    for k, f in enumerate(vr.fields):
                        body += val(f.type, 'x.%s' % f.cpp, 'ta[%d]' % k, 4)
                    body.append('  }')
                else:
                    body.append('  out = Json::object();')
                    body.append('  {')
                    body.append('    Json& co = out[%s] = Json::object();' % name)
                    body += [l.replace('  ', '    ', 1) for l in fields_code(vr, 'co', 'x')]
                    body.append('  }')
            c.extend('    ' + l for l in body)
            c.append('      break;\n    }')
        c.append('    default:\n      break;\n  }\n  (void)w;\n}\n')

    # the fields of a record merged into an existing object (tagged enum content)
    for n in sorted(merged):
        r = records[n]
        c.append('void ser_fields(const %s& v, Json& out, SerWork& w) {' % r.cpp)
        c.append('  (void)w;')
        c.extend(fields_code(r, 'out', 'v'))
        c.append('}\n')
    c.append('}  // namespace vernatic::ser_detail')
    while len(files) < SER_PARTS - 1:
        new_file().append('}  // namespace vernatic::ser_detail')

    # ---------------- per-kind dispatch
    c = new_file()
    c.append('const char* const kWrittenNames[%d] = {' % (len(kinds) + 1))
    c.append('  "",')
    for name, _, _ in kinds:
        c.append('  %s,' % c_str(snake(name)))
    c.append('};\n')
    c.append('void payload_ser(Kind k, const void* p, Json& out, SerWork& w) {')
    c.append('  switch (k) {')
    for name, pl, _ in kinds:
        if pl in empty_records:
            continue
        if pl == 'node':
            c.append('    case Kind::%s: ser_child(*static_cast<const Expression*>(p), out, w); return;' % name)
        else:
            c.append('    case Kind::%s: ser_val(*static_cast<const %s*>(p), out, w); return;' % (name, '::vernatic::' + pl))
    c.append('    default: out = nullptr; return;\n  }\n}\n')
    c.append('}  // namespace vernatic::ser_detail')
    for i, f in enumerate(files):
        astgen.write(os.path.join(outdir, 'ser_gen_%d.cpp' % i), '\n'.join(f) + '\n')
