"""Writes kinds.inc: the node kinds, their groups and their families as X-macro rows, for
code that builds its own per-kind tables and switches."""
import os

OUTPUTS = ['kinds.inc']

HEAD = """// Generated from the node schema; do not edit.
//
// The node kinds as rows. Define the macros you need, then include this file (it has no
// include guard and undefines all three at its end):
//
//   QL_KIND(Name, Payload, Family)      every kind in declared order: the C++ type of its
//                                       payload and its family, or None
//   QL_KIND_RANGE(Group, First, Last)   every named group in declared order: its first and
//                                       last kind (inclusive)
//   QL_KIND_FAMILY(Family, Payload)     every family and the record its kinds carry
#ifndef QL_KIND
#define QL_KIND(Name, Payload, Family)
#endif
#ifndef QL_KIND_RANGE
#define QL_KIND_RANGE(Group, First, Last)
#endif
#ifndef QL_KIND_FAMILY
#define QL_KIND_FAMILY(Family, Payload)
#endif
"""


def payload_type(p):
    return 'Expression' if p == 'node' else p


def emit_kinds(astgen, schema, outdir):
    out = [HEAD]
    for k in schema.kinds:
        f = schema.family_of(k)
        out.append('QL_KIND(%s, %s, %s)' % (k[0], payload_type(k[1]), f.name if f else 'None'))
    out.append('')
    for g in schema.groups:
        out.append('QL_KIND_RANGE(%s, %s, %s)' % (g.name, g.kinds[0][0], g.kinds[-1][0]))
    out.append('')
    for f in schema.families:
        out.append('QL_KIND_FAMILY(%s, %s)' % (f.name, f.payload))
    out.append('\n#undef QL_KIND\n#undef QL_KIND_RANGE\n#undef QL_KIND_FAMILY')
    astgen.write(os.path.join(outdir, 'kinds.inc'), '\n'.join(out) + '\n')
