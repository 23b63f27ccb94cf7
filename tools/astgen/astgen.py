#!/usr/bin/env python3
"""Generates the syntax tree's C++ code, the generator's node dispatcher and the index of
the node kinds from the node schema (src/sql/ast/nodes.def).

Usage:
  astgen.py tree SCHEMA OUTDIR              the tree's types and their per-type and per-kind
                                            code, the child tables and the kinds list
  astgen.py dispatch SCHEMA WRITERS OUTDIR  the generator's dispatcher over the visit_
                                            writers defined under WRITERS (dispatchgen)
  astgen.py doc SCHEMA WRITERS DOC          writes the index of the node kinds to DOC
  astgen.py doc --check SCHEMA WRITERS DOC  fails when DOC is not what it would write
  astgen.py outputs tree|dispatch           the files the command writes, relative to its
                                            OUTDIR, as a CMake list (the build reads it)

Every output is written only when its text changed, so that its dependants are not rebuilt.
A fault in the schema stops the run with "file:line: message".
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fileio import read_text  # noqa: E402
import childgen  # noqa: E402
import dispatchgen  # noqa: E402
import kindgen  # noqa: E402
import kindsdoc  # noqa: E402
import rewritegen  # noqa: E402
import walkgen  # noqa: E402
import sergen  # noqa: E402

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq
""".split())

PRIMS = {
    'node': '::vernatic::Expression',
    'text': 'std::string',
    'ctext': '::vernatic::CompactText',
    'bool': 'bool',
    'char': 'char32_t',
    'u32': 'std::uint32_t',
    'u64': 'std::uint64_t',
    'i32': 'std::int32_t',
    'i64': 'std::int64_t',
    'Span': '::vernatic::Span',
}


# The generated sources of the per-type code, compiled in parallel: CPP_PARTS - 1 files of
# per-type code, then three of per-kind dispatch (see emit). Change the count here only:
# the build reads the file list from tree_outputs().
CPP_PARTS = 10


class SchemaError(Exception):
    pass


# ---------------------------------------------------------------- types

class T:
    """A field type: prim / named / opt / list / tuple / box."""

    def __init__(self, tag, arg=None):
        self.tag, self.arg = tag, arg

    def __repr__(self):
        return '%s(%r)' % (self.tag, self.arg)


def parse_type(s, where):
    toks = re.findall(r'\^|\?|\[|\]|\(|\)|,|[A-Za-z_][A-Za-z0-9_]*', s)
    if ''.join(toks) != s.replace(' ', ''):
        raise SchemaError('%s: bad type %r' % (where, s))
    pos = [0]

    def peek():
        return toks[pos[0]] if pos[0] < len(toks) else None

    def take(x=None):
        t = peek()
        if x is not None and t != x:
            raise SchemaError('%s: expected %r in type %r' % (where, x, s))
        pos[0] += 1
        return t

    def one():
        t = take()
        if t == '^':
            r = T('box', one_noopt())
        elif t == '[':
            inner = one()
            take(']')
            r = T('list', inner)
        elif t == '(':
            items = [one()]
            while peek() == ',':
                take(',')
                items.append(one())
            take(')')
            if len(items) < 2:
                raise SchemaError('%s: a tuple needs two or three items' % where)
            r = T('tuple', items)
        elif t == 'comments':
            # a [text] that costs one pointer while empty
            r = T('list', T('prim', 'text'))
            r.compact = True
        elif t and re.match(r'[A-Za-z_]', t):
            r = T('prim', t) if t in PRIMS else T('named', t)
        else:
            raise SchemaError('%s: bad type %r' % (where, s))
        while peek() == '?':
            take('?')
            r = T('opt', r)
        return r

    def one_noopt():
        t = take()
        if t and re.match(r'[A-Za-z_]', t):
            r = T('prim', t) if t in PRIMS else T('named', t)
        else:
            raise SchemaError('%s: ^ must be followed by a name' % where)
        return r

    r = one()
    if pos[0] != len(toks):
        raise SchemaError('%s: trailing tokens in type %r' % (where, s))
    return r


# ---------------------------------------------------------------- schema

class Field:
    def __init__(self, name, type_, where, omit=None):
        self.name = name                      # name as written in debug text
        self.cpp = name + '_' if name in CPP_KEYWORDS else name
        self.type = type_
        self.where = where
        # kept in the record's side block: read through name(), written through name_mut() or
        # set_name(), which keeps the block absent for a default value
        self.side = False
        annots = omit if isinstance(omit, list) else ([] if omit is None else [omit])
        if 'side' in annots:
            self.side = True
            annots = [a for a in annots if a != 'side']
        if len(annots) > 1:
            raise SchemaError('%s: more than one of !omit and !omit_true' % where)
        omit = annots[0] if annots else None
        # when the structured value leaves the field out: None, 'absent', 'empty', 'false', 'true'
        self.omit = None
        if omit == 'omit':
            self.omit = {'opt': 'absent', 'list': 'empty'}.get(type_.tag)
            if self.omit is None and type_.tag == 'prim' and type_.arg == 'bool':
                self.omit = 'false'
            if self.omit is None:
                raise SchemaError('%s: !omit needs an optional, list or bool field' % where)
        elif omit == 'omit_true':
            if not (type_.tag == 'prim' and type_.arg == 'bool'):
                raise SchemaError('%s: !omit_true needs a bool field' % where)
            self.omit = 'true'
        elif omit is not None:
            raise SchemaError('%s: unknown annotation !%s' % (where, omit))


def split_annot(s):
    """'type !omit !side' -> ('type', ['omit', 'side'])."""
    m = re.match(r'^(.*?)((?:\s*!\w+)+)\s*$', s)
    if m:
        return m.group(1), re.findall(r'!(\w+)', m.group(2))
    return s, None


def access(f, expr):
    """The C++ that reads field f of the record value expr."""
    return '%s.%s()' % (expr, f.cpp) if f.side else '%s.%s' % (expr, f.cpp)


def side_fields(r):
    return [f for f in r.fields if f.side]


class Record:
    """A record, or one variant of an enum. style: struct | tuple | unit."""

    def __init__(self, name, where, style='struct', owner=None):
        self.name = name
        self.where = where
        self.style = style
        self.owner = owner
        self.fields = []
        self.pending = False
        self.extra = []       # verbatim C++ member declarations

    @property
    def cpp(self):
        if self.owner:
            return '::vernatic::%s_%s' % (self.owner.name, self.name)
        return '::vernatic::' + self.name


class Enum:
    def __init__(self, name, where, annots=''):
        self.name = name
        self.where = where
        self.variants = []
        # structured-value style: variant names by the kind naming rule; tag and content keys
        self.snake = False
        self.tag = None
        self.content = None
        # each variant's name, upper-cased, is its SQL keyword: variant_keyword() gives it
        self.keywords = False
        for a in annots.split():
            m = re.match(r'^(tag|content)\((\w+)\)$', a)
            if a == 'snake':
                self.snake = True
            elif a == 'keywords':
                self.keywords = True
            elif m:
                setattr(self, m.group(1), m.group(2))
            else:
                raise SchemaError('%s: unknown enum annotation %s' % (where, a))

    @property
    def cpp(self):
        return '::vernatic::' + self.name

    @property
    def unit_only(self):
        return all(v.style == 'unit' for v in self.variants)


def split_top(s, sep=','):
    out, depth, cur = [], 0, ''
    for ch in s:
        if ch in '([':
            depth += 1
        elif ch in ')]':
            depth -= 1
        if ch == sep and depth == 0:
            out.append(cur)
            cur = ''
        else:
            cur += ch
    if cur.strip():
        out.append(cur)
    return [x.strip() for x in out]


class KindDecl(tuple):
    """One node kind: unpacks as (name, payload, where); also knows its group and whether
    it is declared as having no writer."""

    def __new__(cls, name, payload, where, group, no_writer=False):
        k = tuple.__new__(cls, (name, payload, where))
        k.group = group
        k.no_writer = no_writer
        return k

    @property
    def name(self):
        return self[0]

    @property
    def payload(self):
        return self[1]


class Group:
    """A named run of kinds in declaration order."""

    def __init__(self, name, text, where):
        self.name, self.text, self.where = name, text, where
        self.kinds = []


class Family:
    """The kinds carrying one shared record, written alike."""

    def __init__(self, name, payload, where):
        self.name, self.payload, self.where = name, payload, where
        self.kinds = []


class Schema:
    def __init__(self, path):
        self.path = path
        self.records, self.enums, self.kinds, self.order = {}, {}, [], []
        self.groups, self.families = [], []

    def family_of(self, kind):
        for f in self.families:
            if f.payload == kind[1]:
                return f
        return None


def parse_schema(path):
    """(records, enums, kinds, order) of the schema at path."""
    s = read_schema(path)
    return s.records, s.enums, s.kinds, s.order


def read_schema(path):
    schema = Schema(path)
    records, enums, kinds, order = schema.records, schema.enums, schema.kinds, schema.order
    lines = read_text(path).split('\n')
    i = 0

    def err(n, msg):
        raise SchemaError('%s:%d: %s' % (path, n, msg))

    def declare(name, obj, n):
        if name in records or name in enums:
            err(n, 'duplicate declaration of ' + name)
        (records if isinstance(obj, Record) else enums)[name] = obj
        order.append(obj)

    while i < len(lines):
        n = i + 1
        line = lines[i].split('#', 1)[0].strip()
        i += 1
        if not line:
            continue
        m = re.match(r'^record (\w+)\s*(pending)?\s*(\{\s*\})?$', line)
        if m and (m.group(2) or m.group(3)):
            r = Record(m.group(1), '%s:%d' % (path, n))
            r.pending = bool(m.group(2))
            declare(r.name, r, n)
            continue
        m = re.match(r'^record (\w+)\s*\{$', line)
        if m:
            r = Record(m.group(1), '%s:%d' % (path, n))
            declare(r.name, r, n)
            while True:
                if i >= len(lines):
                    err(n, 'unterminated record')
                raw = lines[i].strip()
                i += 1
                if raw.startswith('%'):
                    r.extra.append(raw[1:].strip())
                    continue
                fl = raw.split('#', 1)[0].strip()
                if not fl:
                    continue
                if fl == '}':
                    break
                fm = re.match(r'^(\w+)\s*:\s*(.+)$', fl)
                if not fm:
                    err(i, 'bad field line')
                where = '%s:%d' % (path, i)
                ts, an = split_annot(fm.group(2).strip())
                r.fields.append(Field(fm.group(1), parse_type(ts, where), where, an))
            continue
        m = re.match(r'^enum (\w+)((?:\s+[\w()]+)*)\s*\{(.+)\}$', line)
        if m:
            e = Enum(m.group(1), '%s:%d' % (path, n), m.group(2))
            for v in m.group(3).split():
                e.variants.append(Record(v, e.where, 'unit', e))
            declare(e.name, e, n)
            continue
        m = re.match(r'^enum (\w+)((?:\s+[\w()]+)*)\s*\{$', line)
        if m:
            e = Enum(m.group(1), '%s:%d' % (path, n), m.group(2))
            if e.keywords:
                err(n, 'keywords takes an enum whose variants hold nothing, on one line')
            declare(e.name, e, n)
            while True:
                if i >= len(lines):
                    err(n, 'unterminated enum')
                vl = lines[i].split('#', 1)[0].strip()
                i += 1
                where = '%s:%d' % (path, i)
                if not vl:
                    continue
                if vl == '}':
                    break
                vm = re.match(r'^(\w+)$', vl)
                if vm:
                    e.variants.append(Record(vm.group(1), where, 'unit', e))
                    continue
                vm = re.match(r'^(\w+)\s*\((.*)\)$', vl)
                if vm:
                    v = Record(vm.group(1), where, 'tuple', e)
                    for k, ts in enumerate(split_top(vm.group(2))):
                        v.fields.append(Field('_%d' % k, parse_type(ts, where), where))
                    e.variants.append(v)
                    continue
                vm = re.match(r'^(\w+)\s*\{(.*)\}$', vl)
                if vm:
                    v = Record(vm.group(1), where, 'struct', e)
                    for fs in split_top(vm.group(2)):
                        fm = re.match(r'^(\w+)\s*:\s*(.+)$', fs)
                        if not fm:
                            err(i, 'bad variant field')
                        ts, an = split_annot(fm.group(2).strip())
                        v.fields.append(Field(fm.group(1), parse_type(ts, where), where, an))
                    e.variants.append(v)
                    continue
                err(i, 'bad variant line')
            continue
        if childgen.is_children_line(line):
            # read by childgen; skip the block here
            if line.endswith('{'):
                while i < len(lines) and lines[i].split('#', 1)[0].strip() != '}':
                    i += 1
                i += 1
            continue
        if line == 'kinds {':
            group = None
            while True:
                if i >= len(lines):
                    err(n, 'unterminated kinds')
                kl = lines[i].split('#', 1)[0].strip()
                i += 1
                if not kl:
                    continue
                if kl == '}':
                    break
                gm = re.match(r'^group\s+(\w+)\s*:\s*(.+)$', kl)
                if gm:
                    group = Group(gm.group(1), gm.group(2).strip(), '%s:%d' % (path, i))
                    schema.groups.append(group)
                    continue
                km = re.match(r'^(\w+)(?:\s*:\s*(\w+))?((?:\s+!\w+)*)$', kl)
                if not km:
                    err(i, 'bad kind line')
                if group is None:
                    err(i, 'kind %s comes before the first group' % km.group(1))
                annots = km.group(3).split()
                for a in annots:
                    if a != '!no_writer':
                        err(i, 'unknown kind annotation %s' % a)
                k = KindDecl(km.group(1), km.group(2) or km.group(1), '%s:%d' % (path, i), group.name,
                             '!no_writer' in annots)
                kinds.append(k)
                group.kinds.append(k)
            continue
        if line == 'families {':
            while True:
                if i >= len(lines):
                    err(n, 'unterminated families')
                fl = lines[i].split('#', 1)[0].strip()
                i += 1
                if not fl:
                    continue
                if fl == '}':
                    break
                fm = re.match(r'^(\w+)\s*:\s*(\w+)$', fl)
                if not fm:
                    err(i, 'bad family line')
                schema.families.append(Family(fm.group(1), fm.group(2), '%s:%d' % (path, i)))
            continue
        if rewritegen.is_rewrite_line(line) or walkgen.is_walk_line(line):
            # read by rewritegen or walkgen; skip the block here
            if line.endswith('{'):
                while i < len(lines) and lines[i].split('#', 1)[0].strip() != '}':
                    i += 1
                i += 1
            continue
        err(n, 'unrecognised line: ' + line)
    check(schema)
    return schema


# ---------------------------------------------------------------- checks

def check(schema):
    records, enums, kinds = schema.records, schema.enums, schema.kinds
    if not any(k == 'Null' and p in records and not records[p].fields for k, p, _ in kinds):
        # the node handle's default and moved-from state
        raise SchemaError('the kind Null with an empty record must be declared')
    names = set()
    for k, p, where in kinds:
        if k in names:
            raise SchemaError('%s: duplicate kind %s' % (where, k))
        names.add(k)
        if p != 'node' and p not in records and p not in enums:
            raise SchemaError('%s: kind %s has undeclared payload %s' % (where, k, p))

    def walk(t, where):
        if t.tag == 'named':
            if t.arg not in records and t.arg not in enums:
                raise SchemaError('%s: undeclared type %s' % (where, t.arg))
        elif t.tag in ('opt', 'list', 'box'):
            walk(t.arg, where)
        elif t.tag == 'tuple':
            for x in t.arg:
                walk(x, where)

    for r in all_records(records, enums):
        seen = set()
        for f in r.fields:
            if f.cpp in seen:
                raise SchemaError('%s: duplicate field %s' % (f.where, f.name))
            seen.add(f.cpp)
            walk(f.type, f.where)
            if f.side and r.owner is not None:
                raise SchemaError('%s: !side is for the fields of a record' % f.where)
        if side_fields(r):
            for f in r.fields:
                if f.cpp == 'side_' or any(f.cpp in (g.cpp + '_mut', 'set_' + g.cpp) for g in side_fields(r)):
                    raise SchemaError('%s: %s clashes with the accessors of the side fields' % (f.where, f.name))
            if r.name + '_Side' in records or r.name in enums:
                raise SchemaError('%s: the name %s_Side is taken' % (r.where, r.name))

    # Groups, families and kinds share one name space: the generator's writers are named
    # after kinds and families alike.
    taken = set(names)
    for g in schema.groups:
        if g.name in taken:
            raise SchemaError('%s: group %s: the name is taken' % (g.where, g.name))
        if not g.kinds:
            raise SchemaError('%s: group %s holds no kind' % (g.where, g.name))
        taken.add(g.name)
    payloads = set()
    for f in schema.families:
        if f.name in taken or f.name == 'None':
            raise SchemaError('%s: family %s: the name is taken' % (f.where, f.name))
        taken.add(f.name)
        if f.payload not in records:
            raise SchemaError('%s: family %s: %s is not a record' % (f.where, f.name, f.payload))
        if f.payload in payloads:
            raise SchemaError('%s: family %s: %s has a family already' % (f.where, f.name, f.payload))
        payloads.add(f.payload)
        f.kinds = [k for k in kinds if k[1] == f.payload]
        if len(f.kinds) < 2:
            raise SchemaError('%s: family %s: fewer than two kinds carry %s' % (f.where, f.name, f.payload))


def all_records(records, enums):
    out = list(records.values())
    for e in enums.values():
        out.extend(e.variants)
    return out


# ---------------------------------------------------------------- analysis

def cpp_type(t):
    if t.tag == 'prim':
        return PRIMS[t.arg]
    if t.tag == 'named':
        return '::vernatic::' + t.arg
    if t.tag == 'opt':
        if t.arg.tag == 'box':
            return '::vernatic::OptBox<%s>' % cpp_type(t.arg.arg)
        if t.arg.tag == 'prim' and t.arg.arg == 'Span':
            return '::vernatic::OptSpan'
        return 'std::optional<%s>' % cpp_type(t.arg)
    if t.tag == 'list':
        if getattr(t, 'compact', False):
            return '::vernatic::Comments'
        return 'std::vector<%s>' % cpp_type(t.arg)
    if t.tag == 'box':
        return '::vernatic::Box<%s>' % cpp_type(t.arg)
    if t.tag == 'tuple':
        if len(t.arg) == 2:
            return 'std::pair<%s>' % ', '.join(cpp_type(x) for x in t.arg)
        return 'std::tuple<%s>' % ', '.join(cpp_type(x) for x in t.arg)
    raise AssertionError(t)


def strong_deps(t, out):
    """Types that must be complete before a member of type t is declared."""
    if t.tag == 'named':
        out.append(t.arg)
    elif t.tag == 'opt':
        strong_deps(t.arg, out)
    elif t.tag == 'tuple':
        for x in t.arg:
            strong_deps(x, out)


def weak_deps(t, out):
    if t.tag == 'named':
        out.append(t.arg)
    elif t.tag in ('opt', 'list'):
        weak_deps(t.arg, out)
    elif t.tag == 'tuple':
        for x in t.arg:
            weak_deps(x, out)


def boxed_types(records, enums):
    out = []

    def walk(t):
        if t.tag == 'box':
            if t.arg.tag == 'named' and t.arg.arg not in out:
                out.append(t.arg.arg)
            elif t.arg.tag != 'named':
                raise SchemaError('only named types may be boxed')
        elif t.tag in ('opt', 'list'):
            walk(t.arg)
        elif t.tag == 'tuple':
            for x in t.arg:
                walk(x)
    for r in all_records(records, enums):
        for f in r.fields:
            walk(f.type)
    return out


def topo_order(records, enums, order):
    """Declaration order in which every by-value member type is complete. Lists may
    hold a type declared later; a type holding itself by value must be boxed."""
    state, out = {}, []

    def fields_of(obj):
        if isinstance(obj, Record):
            return obj.fields
        return [f for v in obj.variants for f in v.fields]

    def visit(name):
        st = state.get(name)
        if st == 2:
            return
        if st == 1:
            raise SchemaError('type %s contains itself by value; box it with ^' % name)
        state[name] = 1
        obj = records.get(name) or enums.get(name)
        for f in fields_of(obj):
            s = []
            strong_deps(f.type, s)
            for d in s:
                visit(d)
        state[name] = 2
        out.append(obj)

    for obj in order:
        visit(obj.name)
    return out


def compute_has_nodes(records, enums):
    """Which named types (transitively) hold child nodes."""
    has = {}

    def t_has(t):
        if t.tag == 'prim':
            return t.arg == 'node'
        if t.tag == 'named':
            return has.get(t.arg, False)
        if t.tag in ('opt', 'list', 'box'):
            return t_has(t.arg)
        return any(t_has(x) for x in t.arg)

    changed = True
    while changed:
        changed = False
        for name, r in records.items():
            v = any(t_has(f.type) for f in r.fields)
            if v and not has.get(name):
                has[name] = True
                changed = True
        for name, e in enums.items():
            v = any(t_has(f.type) for vr in e.variants for f in vr.fields)
            if v and not has.get(name):
                has[name] = True
                changed = True
    return has, t_has


# ---------------------------------------------------------------- emit

def c_str(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def emit(records, enums, kinds, order, outdir):
    ordered = topo_order(records, enums, order)
    boxed = boxed_types(records, enums)
    has_nodes, t_has = compute_has_nodes(records, enums)

    def rec_has_nodes(r):
        return any(t_has(f.type) for f in r.fields)

    # ---------------- kinds header
    k = []
    k.append('// Generated from the node schema; do not edit.')
    k.append('#pragma once\n#include <cstdint>\n')
    k.append('namespace vernatic {\n')
    k.append('// The node kinds in their declared order; the value is the position, from 1.')
    k.append('enum class Kind : std::uint16_t {')
    for idx, (name, _, _) in enumerate(kinds):
        k.append('  %s = %d,' % (name, idx + 1))
    k.append('};\n')
    k.append('inline constexpr std::uint16_t kKindCount = %d;\n' % len(kinds))
    k.append('}  // namespace vernatic')
    write(os.path.join(outdir, 'kinds_gen.hpp'), '\n'.join(k) + '\n')

    # ---------------- types header
    h = []
    h.append('// Generated from the node schema; do not edit.')
    h.append('#pragma once\n')
    h.append('#include <cstdint>\n#include <optional>\n#include <string>\n#include <tuple>\n'
             '#include <type_traits>\n#include <utility>\n#include <variant>\n#include <vector>\n')
    h.append('#include "sql/ast/expression.hpp"')
    if any(side_fields(r) for r in records.values()):
        h.append('#include "sql/ast/side_block.hpp"')
    h.append('')
    h.append('namespace vernatic {\n')
    h.append('template <typename T, typename V>\nstruct is_alternative_of : std::false_type {};')
    h.append('template <typename T, typename... Ts>\nstruct is_alternative_of<T, std::variant<Ts...>> '
             ': std::bool_constant<(std::is_same_v<T, Ts> || ...)> {};')
    h.append('template <typename T, typename V>\ninline constexpr bool is_alternative_of_v = is_alternative_of<T, V>::value;\n')
    h.append('// Forward declarations.')
    for obj in order:
        if isinstance(obj, Enum) and obj.unit_only:
            h.append('enum class %s : std::uint8_t;' % obj.name)
        else:
            h.append('struct %s;' % obj.name)
    h.append('')
    for b in boxed:
        h.append('void box_delete(%s* p) noexcept;' % ('::vernatic::' + b))
        h.append('%s* box_default(%s*);' % (('::vernatic::' + b,) * 2))
    h.append('')

    def decl_ops(cpp, nodes, unit_enum=False):
        lines = []
        if unit_enum:
            lines.append('void debug_val(%s v, DebugOut& o);' % cpp)
            return lines
        lines.append('void clone_val(const %s& s, %s& d, CloneWork& w);' % (cpp, cpp))
        lines.append('bool eq_val(const %s& a, const %s& b, EqWork& w);' % (cpp, cpp))
        lines.append('void debug_val(const %s& v, DebugOut& o);' % cpp)
        if nodes:
            lines.append('void take_val(%s& v, TakeWork& w);' % cpp)
            lines.append('void children_val(%s& v, ChildVisit& f);' % cpp)
        else:
            lines.append('inline void take_val(%s&, TakeWork&) {}' % cpp)
            lines.append('inline void children_val(%s&, ChildVisit&) {}' % cpp)
        return lines

    # declare the operations of every named type before any definition, so that the
    # container templates find them whatever the nesting
    for obj in order:
        if isinstance(obj, Enum) and obj.unit_only:
            h.extend(decl_ops(obj.cpp, False, True))
        else:
            h.extend(decl_ops(obj.cpp, has_nodes.get(obj.name, False)))
    h.append('')

    def needs_init(t):
        # Scalars and unit enums need one to start zeroed; class types start empty
        # without, and with one some compilers instantiate their constructors while an
        # element type is still incomplete.
        if t.tag == 'prim':
            return t.arg not in ('node', 'text', 'ctext', 'Span')
        if t.tag == 'named':
            obj = enums.get(t.arg)
            return obj is not None and obj.unit_only
        return False

    def struct_body(r, indent, side=None):
        out = []
        pad = ' ' * indent
        for f in r.fields:
            if f.side != (side is True):
                continue
            init = '{}' if needs_init(f.type) else ''
            out.append('%s  %s %s%s;' % (pad, cpp_type(f.type), f.cpp, init))
        if side is None and side_fields(r):
            out.append('%s  SideBlock<%s_Side> side_;' % (pad, r.name))
            for f in side_fields(r):
                t = cpp_type(f.type)
                ret = t if needs_init(f.type) else 'const %s&' % t
                out.append('%s  %s %s() const noexcept { return side_.get().%s; }' % (pad, ret, f.cpp, f.cpp))
                out.append('%s  %s& %s_mut() { return side_.ensure().%s; }' % (pad, t, f.cpp, f.cpp))
                # a default value leaves an absent block absent
                out.append('%s  void set_%s(%s v) {' % (pad, f.cpp, t))
                out.append('%s    if (side_ || !side_unset(v)) side_.ensure().%s = std::move(v);' % (pad, f.cpp))
                out.append('%s  }' % pad)
        return out

    for obj in ordered:
        if isinstance(obj, Enum):
            if obj.unit_only:
                h.append('enum class %s : std::uint8_t {' % obj.name)
                h.append('  ' + ', '.join(v.name for v in obj.variants))
                h.append('};')
                h.append('inline constexpr std::size_t %s_count = %d;\n' % (obj.name, len(obj.variants)))
                continue
            # The variants are declared at namespace scope: a nested class with default
            # member initializers is not default-constructible inside its enclosing class.
            for v in obj.variants:
                if v.style == 'unit':
                    h.append('struct %s_%s {};' % (obj.name, v.name))
                else:
                    h.append('struct %s_%s {' % (obj.name, v.name))
                    h.extend(struct_body(v, 0))
                    h.append('};')
            h.append('struct %s {' % obj.name)
            for v in obj.variants:
                h.append('  using %s = %s_%s;' % (v.name, obj.name, v.name))
            h.append('  using Variant = std::variant<%s>;' % ', '.join(v.name for v in obj.variants))
            h.append('  Variant v;')
            h.append('  %s() = default;' % obj.name)
            # Only the alternatives themselves convert: asking whether the variant is
            # constructible from any argument makes some compilers instantiate copies of
            # move-only members while overloads are being ranked.
            h.append('  template <typename A, typename = std::enable_if_t<is_alternative_of_v<std::decay_t<A>, Variant>>>')
            h.append('  %s(A&& a) : v(std::forward<A>(a)) {}' % obj.name)
            h.append('  std::size_t index() const noexcept { return v.index(); }')
            h.append('  template <typename A> bool is() const noexcept { return std::holds_alternative<A>(v); }')
            h.append('  template <typename A> A* get_if() noexcept { return std::get_if<A>(&v); }')
            h.append('  template <typename A> const A* get_if() const noexcept { return std::get_if<A>(&v); }')
            h.append('  const char* variant_name() const noexcept;')
            h.append('};\n')
        else:
            if obj.pending:
                h.append('// Placeholder: its fields are not modelled yet.')
            if side_fields(obj):
                h.append('struct %s_Side {' % obj.name)
                h.extend(struct_body(obj, 0, True))
                h.append('};')
            h.append('struct %s {' % obj.name)
            h.extend(struct_body(obj, 0))
            for x in obj.extra:
                h.append('  ' + x)
            h.append('};\n')

    h.append('// Deep copy and structural equality of every record and enum.')
    for obj in order:
        if isinstance(obj, Enum) and obj.unit_only:
            h.append('const char* variant_name(%s v) noexcept;' % obj.cpp)
            if obj.keywords:
                h.append('const char* variant_keyword(%s v) noexcept;  // "YEAR"' % obj.cpp)
            continue
        h.append('%s clone(const %s& v);' % (obj.cpp, obj.cpp))
        h.append('bool operator==(const %s& a, const %s& b);' % (obj.cpp, obj.cpp))
    h.append('')

    # payload traits
    h.append('template <Kind K> struct KindPayload;')
    for name, p, _ in kinds:
        if p == 'node':
            h.append('template <> struct KindPayload<Kind::%s> { using type = ::vernatic::Expression; };' % name)
        else:
            h.append('template <> struct KindPayload<Kind::%s> { using type = ::vernatic::%s; };' % (name, p))
    h.append('template <Kind K> using PayloadOf = typename KindPayload<K>::type;\n')
    payload_types = []
    for name, p, _ in kinds:
        if p not in payload_types:
            payload_types.append(p)
    h.append('// A number for each payload type, so that a kind can be asked whether it carries one.')
    h.append('template <typename T> struct PayloadId { static constexpr std::uint16_t value = 0; };')
    for idx, p in enumerate(payload_types):
        t = '::vernatic::Expression' if p == 'node' else '::vernatic::' + p
        h.append('template <> struct PayloadId<%s> { static constexpr std::uint16_t value = %d; };' % (t, idx + 1))
    h.append('')
    empty_kinds = [name for name, p, _ in kinds if p in records and not records[p].fields]
    h.append('// Kinds whose payload is an empty record: they hold no allocation.')
    h.append('constexpr bool kind_is_empty(Kind k) noexcept {')
    h.append('  switch (k) {')
    for name in empty_kinds:
        h.append('    case Kind::%s:' % name)
    h.append('      return true;\n    default:\n      return false;\n  }\n}\n')
    h.append('}  // namespace vernatic')
    write(os.path.join(outdir, 'nodes_gen.hpp'), '\n'.join(h) + '\n')

    # ---------------- sources, in several files so that they compile in parallel
    files = []

    def new_file():
        f = ['// Generated from the node schema; do not edit.', '#include "sql/ast/ast.hpp"\n',
             'namespace vernatic {\n']
        files.append(f)
        return f

    c = new_file()
    for b in boxed:
        cb = '::vernatic::' + b
        c.append('void box_delete(%s* p) noexcept { node_delete(p); }' % cb)
        c.append('%s* box_default(%s*) { return node_new_default<%s>(); }' % (cb, cb, cb))
    c.append('')

    def rec_ops(r):
        out = []
        cpp = r.cpp
        # clone
        out.append('void clone_val(const %s& s, %s& d, CloneWork& w) {' % (cpp, cpp))
        if not r.fields:
            out.append('  (void)s; (void)d; (void)w;')
        for f in r.fields:
            if not f.side:
                out.append('  clone_val(s.%s, d.%s, w);' % (f.cpp, f.cpp))
        if side_fields(r):
            out.append('  if (s.side_) {')
            out.append('    auto& ds = d.side_.ensure();')
            for f in side_fields(r):
                out.append('    clone_val(s.side_->%s, ds.%s, w);' % (f.cpp, f.cpp))
            out.append('  }')
        out.append('}')
        # eq
        out.append('bool eq_val(const %s& a, const %s& b, EqWork& w) {' % (cpp, cpp))
        if not r.fields:
            out.append('  (void)a; (void)b; (void)w;\n  return true;')
        else:
            out.append('  return ' + ' &&\n         '.join(
                'eq_val(%s, %s, w)' % (access(f, 'a'), access(f, 'b')) for f in r.fields) + ';')
        out.append('}')
        # take, and the complete child traversal
        if rec_has_nodes(r):
            out.append('void take_val(%s& v, TakeWork& w) {' % cpp)
            for f in r.fields:
                if t_has(f.type):
                    if f.side:
                        out.append('  if (v.side_) take_val(v.side_->%s, w);' % f.cpp)
                    else:
                        out.append('  take_val(v.%s, w);' % f.cpp)
            out.append('}')
            out.append('void children_val(%s& v, ChildVisit& f) {' % cpp)
            for fl in r.fields:
                if t_has(fl.type):
                    if fl.side:
                        out.append('  if (v.side_) children_val(v.side_->%s, f);' % fl.cpp)
                    else:
                        out.append('  children_val(v.%s, f);' % fl.cpp)
            out.append('}')
        elif r.owner is not None and r.owner.name in has_nodes:
            pass
        # debug
        out.append('void debug_val(const %s& v, DebugOut& o) {' % cpp)
        if not r.fields:
            out.append('  (void)v;\n  o.put(%s);' % c_str(r.name))
        elif r.style == 'tuple':
            out.append('  o.begin_tuple(%s);' % c_str(r.name))
            for f in r.fields:
                out.append('  o.begin_item();\n  debug_val(v.%s, o);\n  o.end_item();' % f.cpp)
            out.append('  o.end_tuple();')
        else:
            out.append('  o.begin_struct(%s);' % c_str(r.name))
            for f in r.fields:
                out.append('  o.field(%s);\n  debug_val(%s, o);\n  o.end_field();' % (c_str(f.name), access(f, 'v')))
            out.append('  o.end_struct();')
        out.append('}')
        return out

    def weight(obj):
        if isinstance(obj, Record):
            return 4 + len(obj.fields)
        return 4 + sum(4 + len(v.fields) for v in obj.variants)
    per_file = sum(weight(o) for o in order) / (CPP_PARTS - 1)
    acc = 0
    for obj in order:
        if acc >= per_file and len(files) < CPP_PARTS - 1:
            c.append('}  // namespace vernatic')
            c = new_file()
            acc = 0
        acc += weight(obj)
        if isinstance(obj, Record):
            c.extend(rec_ops(obj))
            c.append('%s clone(const %s& v) {\n  %s d;\n  CloneWork w;\n  clone_val(v, d, w);\n'
                     '  drain_clone(w);\n  return d;\n}' % (obj.cpp, obj.cpp, obj.cpp))
            c.append('bool operator==(const %s& a, const %s& b) {\n  EqWork w;\n'
                     '  return eq_val(a, b, w) && drain_eq(w);\n}\n' % (obj.cpp, obj.cpp))
            continue
        e = obj
        if e.unit_only:
            c.append('const char* variant_name(%s v) noexcept {' % e.cpp)
            c.append('  static const char* const names[] = {%s};' % ', '.join(c_str(v.name) for v in e.variants))
            c.append('  auto i = static_cast<std::size_t>(v);')
            c.append('  return i < %d ? names[i] : "?";\n}' % len(e.variants))
            c.append('void debug_val(%s v, DebugOut& o) { o.put(variant_name(v)); }\n' % e.cpp)
            if e.keywords:
                c.append('const char* variant_keyword(%s v) noexcept {' % e.cpp)
                c.append('  static const char* const keywords[] = {%s};'
                         % ', '.join(c_str(v.name.upper()) for v in e.variants))
                c.append('  auto i = static_cast<std::size_t>(v);')
                c.append('  return i < %d ? keywords[i] : "?";\n}\n' % len(e.variants))
            continue
        for v in e.variants:
            c.extend(rec_ops(v))
        cpp = e.cpp
        c.append('const char* %s::variant_name() const noexcept {' % cpp)
        c.append('  static const char* const names[] = {%s};' % ', '.join(c_str(v.name) for v in e.variants))
        c.append('  return names[v.index()];\n}')
        c.append('void clone_val(const %s& s, %s& d, CloneWork& w) {' % (cpp, cpp))
        c.append('  switch (s.v.index()) {')
        for i, v in enumerate(e.variants):
            c.append('    case %d: clone_val(*std::get_if<%d>(&s.v), d.v.emplace<%d>(), w); break;' % (i, i, i))
        c.append('    default: break;\n  }\n}')
        c.append('bool eq_val(const %s& a, const %s& b, EqWork& w) {' % (cpp, cpp))
        c.append('  if (a.v.index() != b.v.index()) return false;')
        c.append('  switch (a.v.index()) {')
        for i, v in enumerate(e.variants):
            c.append('    case %d: return eq_val(*std::get_if<%d>(&a.v), *std::get_if<%d>(&b.v), w);' % (i, i, i))
        c.append('    default: return true;\n  }\n}')
        if has_nodes.get(e.name):
            c.append('void take_val(%s& v, TakeWork& w) {' % cpp)
            c.append('  switch (v.v.index()) {')
            for i, vr in enumerate(e.variants):
                if rec_has_nodes(vr):
                    c.append('    case %d: take_val(*std::get_if<%d>(&v.v), w); break;' % (i, i))
            c.append('    default: break;\n  }\n}')
            c.append('void children_val(%s& v, ChildVisit& f) {' % cpp)
            c.append('  switch (v.v.index()) {')
            for i, vr in enumerate(e.variants):
                if rec_has_nodes(vr):
                    c.append('    case %d: children_val(*std::get_if<%d>(&v.v), f); break;' % (i, i))
            c.append('    default: break;\n  }\n}')
        c.append('void debug_val(const %s& v, DebugOut& o) {' % cpp)
        c.append('  switch (v.v.index()) {')
        for i, vr in enumerate(e.variants):
            c.append('    case %d: debug_val(*std::get_if<%d>(&v.v), o); break;' % (i, i))
        c.append('    default: break;\n  }\n}')
        c.append('%s clone(const %s& v) {\n  %s d;\n  CloneWork w;\n  clone_val(v, d, w);\n'
                 '  drain_clone(w);\n  return d;\n}' % (cpp, cpp, cpp))
        c.append('bool operator==(const %s& a, const %s& b) {\n  EqWork w;\n'
                 '  return eq_val(a, b, w) && drain_eq(w);\n}\n' % (cpp, cpp))

    # per-kind dispatch
    c.append('}  // namespace vernatic')
    while len(files) < CPP_PARTS - 1:
        new_file().append('}  // namespace vernatic')
    c = new_file()
    c.append('namespace ast_detail {\n')
    c.append('const char* const kKindNames[%d] = {' % (len(kinds) + 1))
    c.append('  "",')
    for name, _, _ in kinds:
        c.append('  %s,' % c_str(name))
    c.append('};\n')
    c.append('const char* const kPayloadNames[%d] = {' % (len(kinds) + 1))
    c.append('  "",')
    for name, p, _ in kinds:
        c.append('  %s,' % c_str('' if p == 'node' else p))
    c.append('};\n')

    c.append('const std::uint16_t kPayloadIds[%d] = {' % (len(kinds) + 1))
    c.append('  0,')
    for name, p, _ in kinds:
        c.append('  %d,' % (payload_types.index(p) + 1))
    c.append('};\n')

    def kind_switch(sig, body_fn, default):
        c = files[-1]
        c.append(sig + ' {')
        c.append('  switch (k) {')
        for name, p, _ in kinds:
            if name in empty_kinds:
                continue
            t = '::vernatic::Expression' if p == 'node' else '::vernatic::' + p
            b = body_fn(name, p, t)
            if b is not None:
                c.append('    case Kind::%s: %s' % (name, b))
        c.append('    default: %s' % default)
        c.append('  }\n}\n')

    kind_switch('void payload_delete(Kind k, void* p) noexcept',
                lambda n, p, t: 'node_delete(static_cast<%s*>(p)); return;' % t, 'return;')
    kind_switch('void* payload_new_default(Kind k)',
                lambda n, p, t: 'return node_new_default<%s>();' % t, 'return nullptr;')
    # the dispatch is split too: every switch instantiates code for all the payload types
    def dispatch_file():
        c.append('}  // namespace ast_detail\n')
        c.append('}  // namespace vernatic')
        f = new_file()
        f.append('namespace ast_detail {\n')
        return f

    c = dispatch_file()
    kind_switch('void* payload_clone(Kind k, const void* s, CloneWork& w)',
                lambda n, p, t: '{ auto* d = node_new_default<%s>(); clone_val(*static_cast<const %s*>(s), *d, w); return d; }' % (t, t),
                'return nullptr;')
    kind_switch('bool payload_eq(Kind k, const void* a, const void* b, EqWork& w)',
                lambda n, p, t: 'return eq_val(*static_cast<const %s*>(a), *static_cast<const %s*>(b), w);' % (t, t),
                'return true;')

    def take_body(n, p, t):
        if p == 'node' or has_nodes.get(p):
            return 'take_val(*static_cast<%s*>(p), w); return;' % t
        return None
    c = dispatch_file()
    kind_switch('void payload_take(Kind k, void* p, TakeWork& w)', take_body, 'return;')

    # the tree deletion's one step per node: children out, then the payload freed
    def destroy_body(n, p, t):
        if p == 'node' or has_nodes.get(p):
            return '{ auto* q = static_cast<%s*>(p); take_val(*q, w); node_delete(q); return; }' % t
        return 'node_delete(static_cast<%s*>(p)); return;' % t
    kind_switch('void payload_destroy(Kind k, void* p, TakeWork& w)', destroy_body, 'return;')
    kind_switch('void payload_children(Kind k, void* p, ChildVisit& f)',
                lambda n, p, t: ('children_val(*static_cast<%s*>(p), f); return;' % t
                                 if p == 'node' or has_nodes.get(p) else None), 'return;')
    kind_switch('void payload_debug(Kind k, const void* p, DebugOut& o)',
                lambda n, p, t: 'debug_val(*static_cast<const %s*>(p), o); return;' % t, 'return;')
    c.append('}  // namespace ast_detail\n')
    c.append('}  // namespace vernatic')
    for i, f in enumerate(files):
        write(os.path.join(outdir, 'nodes_gen_%d.cpp' % i), '\n'.join(f) + '\n')


_written = []


def write(path, text):
    _written.append(os.path.basename(path))
    # leave an unchanged output alone so that its dependants are not rebuilt
    try:
        if read_text(path) == text:
            return
    except OSError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def tree_outputs():
    return (['kinds_gen.hpp', 'nodes_gen.hpp'] + ['nodes_gen_%d.cpp' % i for i in range(CPP_PARTS + 2)] +
            sergen.outputs() + childgen.OUTPUTS + kindgen.OUTPUTS + rewritegen.OUTPUTS +
            walkgen.OUTPUTS)


OUTPUTS = {'tree': tree_outputs, 'dispatch': lambda: dispatchgen.OUTPUTS}


def check_written(what):
    # the build knows the outputs only from the list: an output missing from it is never
    # compiled, one missing from the run leaves a stale file behind
    want = OUTPUTS[what]()
    if sorted(_written) != sorted(want):
        raise SchemaError('internal: the files of the %s run and its output list differ: %s' % (
            what, ', '.join(sorted(set(_written) ^ set(want)) or ['a file written twice'])))


def main(argv):
    args = argv[1:]
    try:
        if len(args) == 2 and args[0] == 'outputs' and args[1] in OUTPUTS:
            print(';'.join(OUTPUTS[args[1]]()))
            return 0
        if len(args) == 3 and args[0] == 'tree':
            os.makedirs(args[2], exist_ok=True)
            schema = read_schema(args[1])
            emit(schema.records, schema.enums, schema.kinds, schema.order, args[2])
            sergen.emit_ser(sys.modules[__name__], schema.records, schema.enums, schema.kinds, schema.order, args[2])
            childgen.emit_children(sys.modules[__name__], schema.records, schema.enums, schema.kinds, args[1],
                                   args[2])
            kindgen.emit_kinds(sys.modules[__name__], schema, args[2])
            rewritegen.emit_rewrite(sys.modules[__name__], schema, args[2])
            walkgen.emit_walks(sys.modules[__name__], schema, args[1], args[2])
            check_written('tree')
            return 0
        if len(args) == 4 and args[0] == 'dispatch':
            os.makedirs(args[3], exist_ok=True)
            schema = read_schema(args[1])
            dispatchgen.emit_dispatch(sys.modules[__name__], schema, args[2], args[3])
            check_written('dispatch')
            return 0
        if args[:1] == ['doc'] and len(args) in (4, 5):
            check_only = args[1] == '--check'
            rest = args[2:] if check_only else args[1:]
            if len(rest) == 3:
                return kindsdoc.run(sys.modules[__name__], rest[0], rest[1], rest[2], check_only)
    except SchemaError as e:
        print('astgen: %s' % e, file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main(sys.argv))
