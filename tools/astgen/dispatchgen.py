"""Writes the generator's node dispatcher from the node schema and the writers defined in
the generator's sources.

A writer is a member function of Generator whose definition starts a line of a .cpp file
under the writers directory:

    GenStatus Generator::visit_<Kind>(const <Payload>& ...)               one kind
    GenStatus Generator::visit_<Family>(Kind kind, const <Payload>& ...)  a family's kinds

Its declaration is generated (writers_gen.inc, inside class Generator), so defining the
function is all it takes to add a writer. The dispatcher hands each kind to the first of:
its own writer; the refusal "unsupported expression" when the schema says no dialect
writes it (!no_writer); its family's writer; the not-built refusal.
"""
import os
import re
from fileio import read_text

OUTPUTS = ['writers_gen.inc', 'dispatch_gen.cpp']

WRITER_RE = re.compile(r'^GenStatus\s+Generator::visit_(\w+)\s*\(', re.M)

# The routes, as named in the generated Route enum and in the kinds index.
OWN, FAMILY, UNSUPPORTED, NOT_BUILT = 'Writer', 'FamilyWriter', 'Unsupported', 'NotBuilt'


def find_writers(schema, writers_dir, error):
    """{name: 'file:line'} of the visit_ writers defined under writers_dir."""
    kinds = {k[0] for k in schema.kinds}
    families = {f.name for f in schema.families}
    found = {}
    for root, dirs, files in os.walk(writers_dir):
        dirs.sort()
        for fn in sorted(files):
            if not fn.endswith('.cpp'):
                continue
            path = os.path.join(root, fn)
            text = read_text(path)
            for m in WRITER_RE.finditer(text):
                where = '%s:%d' % (path, text.count('\n', 0, m.start()) + 1)
                name = m.group(1)
                if name not in kinds and name not in families:
                    error('%s: visit_%s names no node kind and no family' % (where, name))
                if name in found:
                    error('%s: a second writer visit_%s (the first is at %s)' % (where, name, found[name]))
                found[name] = where
    for k in schema.kinds:
        if k.no_writer and k[0] in found:
            error('%s: visit_%s writes a kind the schema says no dialect writes (%s)' % (found[k[0]], k[0], k[2]))
    return found


def routes(schema, writers):
    """[(kind, route, family or None)] in declared order."""
    out = []
    for k in schema.kinds:
        fam = schema.family_of(k)
        if k[0] in writers:
            out.append((k, OWN, fam))
        elif k.no_writer:
            out.append((k, UNSUPPORTED, fam))
        elif fam is not None and fam.name in writers:
            out.append((k, FAMILY, fam))
        else:
            out.append((k, NOT_BUILT, fam))
    return out


def cpp_payload(p):
    return '::vernatic::Expression' if p == 'node' else '::vernatic::' + p


def emit_dispatch(astgen, schema, writers_dir, outdir):
    def error(msg):
        raise astgen.SchemaError(msg)

    writers = find_writers(schema, writers_dir, error)
    rs = routes(schema, writers)

    d = ['// Generated from the node schema and the visit_ writers of the generator; do not edit.',
         '// Included at the end of class Generator.',
         ' public:',
         '  // Where the dispatcher sends a kind.',
         '  enum class Route : std::uint8_t { %s, %s, %s, %s };' % (OWN, FAMILY, UNSUPPORTED, NOT_BUILT),
         '  static Route route_of(Kind kind) noexcept;',
         '',
         ' private:',
         '  // The refusal of a kind that no writer takes; a family writer returns it for the',
         '  // kinds of its family it has no form for.',
         '  GenStatus refuse_kind(Kind kind);']
    for f in schema.families:
        if f.name in writers:
            d.append('  GenStatus visit_%s(Kind kind, const %s& payload);' % (f.name, cpp_payload(f.payload)))
    for k in schema.kinds:
        if k[0] in writers:
            d.append('  GenStatus visit_%s(const %s& payload);' % (k[0], cpp_payload(k[1])))
    astgen.write(os.path.join(outdir, 'writers_gen.inc'), '\n'.join(d) + '\n')

    c = ['// Generated from the node schema and the visit_ writers of the generator; do not edit.',
         '#include "sql/generator/internal.hpp"', '', 'namespace vernatic {', '',
         'GenStatus Generator::generate_expression(const Expression& e) {',
         '  // One writer entry per kind, at the kind\'s position: a node costs one indirect call.',
         '  using Entry = GenStatus (*)(Generator&, const Expression&);',
         '  static constexpr Entry kEntries[] = {',
         '      [](Generator&, const Expression& x) -> GenStatus { return generator::not_built(x.kind_name()); },']
    for i, (k, route, fam) in enumerate(rs):
        # The table is indexed by the kind's value, its position in the declared order.
        assert schema.kinds[i] is k
        if route == OWN:
            params, body = 'Generator& g, const Expression& x', 'g.visit_%s(x.get<Kind::%s>())' % (k[0], k[0])
        elif route == FAMILY:
            params = 'Generator& g, const Expression& x'
            body = 'g.visit_%s(Kind::%s, *x.get_as<%s>())' % (fam.name, k[0], cpp_payload(fam.payload))
        elif route == UNSUPPORTED:
            params, body = 'Generator& g, const Expression&', 'g.unsupported("unsupported expression")'
        else:
            params, body = 'Generator&, const Expression& x', 'generator::not_built(x.kind_name())'
        c.append('      [](%s) -> GenStatus { return %s; },' % (params, body))
    c.append('  };')
    c.append('  const auto k = static_cast<std::size_t>(e.kind());')
    c.append('  if (k >= std::size(kEntries)) [[unlikely]]')
    c.append('    return generator::not_built(e.kind_name());')
    c.append('  return kEntries[k](*this, e);')
    c.append('}\n')
    c.append('GenStatus Generator::refuse_kind(Kind kind) {')
    c.append('  switch (kind) {')
    c += ['    case Kind::%s:' % k[0] for k, r, _ in rs if k.no_writer]
    c.append('      return unsupported("unsupported expression");')
    c.append('    default:')
    c.append('      return generator::not_built(::vernatic::kind_name(kind));')
    c.append('  }\n}\n')
    c.append('Generator::Route Generator::route_of(Kind kind) noexcept {')
    c.append('  switch (kind) {')
    for route in (OWN, FAMILY, UNSUPPORTED):
        ks = [k for k, r, _ in rs if r == route]
        if ks:
            c += ['    case Kind::%s:' % k[0] for k in ks]
            c.append('      return Route::%s;' % route)
    c.append('    default:')
    c.append('      return Route::%s;' % NOT_BUILT)
    c.append('  }\n}\n')
    c.append('}  // namespace vernatic')
    astgen.write(os.path.join(outdir, 'dispatch_gen.cpp'), '\n'.join(c) + '\n')
    return rs
