#!/usr/bin/env python3
"""Checks of astgen itself: the faults in a schema and in the generator's writers that it
must stop on, the dispatcher's routing order, its output lists and the kinds index check.
Run: python3 tools/astgen/test_astgen.py (ctest runs it as astgen_checks)."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import astgen  # noqa: E402
import dispatchgen  # noqa: E402
from fileio import read_text  # noqa: E402
import rewritegen  # noqa: E402
import walkgen  # noqa: E402

BASE = """
record Null {}
record BinaryOp {
  left: node
  right: node
}
record Inner {
  x: node
}
record Holder {
  this: node
  items: [node]
  pairs: [(node, node)]
  inner: ^Inner?
  plain: Inner
  name: text
}
kinds {
  group Leaves: leaves
  Null
  group Operators: operators
  Add: BinaryOp
  Sub: BinaryOp !no_writer
  Mul: BinaryOp
  Holder
  Inner
}
families {
  Binary: BinaryOp
}
"""


def raise_error(msg):
    raise astgen.SchemaError(msg)


class Tmp:
    _open = []

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()
        Tmp._open.append(self.dir)

    def file(self, name, text):
        path = os.path.join(self.dir.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)
        return path


def schema_error(test, text):
    """The message of the SchemaError that reading (and emitting the rewrite rows of) a
    schema raises."""
    t = Tmp()
    path = t.file('nodes.def', text)
    with test.assertRaises(astgen.SchemaError) as cm:
        s = astgen.read_schema(path)
        rewritegen.emit_rewrite(astgen, s, t.dir.name)
    return str(cm.exception)


class SchemaChecks(unittest.TestCase):
    def test_the_base_schema_is_sound(self):
        t = Tmp()
        s = astgen.read_schema(t.file('nodes.def', BASE))
        self.assertEqual([g.name for g in s.groups], ['Leaves', 'Operators'])
        self.assertEqual([k.name for k in s.groups[1].kinds], ['Add', 'Sub', 'Mul', 'Holder', 'Inner'])
        self.assertEqual([k.name for k in s.families[0].kinds], ['Add', 'Sub', 'Mul'])
        self.assertEqual([k.name for k in s.kinds if k.no_writer], ['Sub'])

    def test_faults(self):
        cases = [
            ('kinds {\n  Null\n  group Leaves: x\n}', 'kind Null comes before the first group'),
            ('kinds {\n  group Add: x\n', 'group Add: the name is taken'),
            ('kinds {\n  group Empty: nothing\n  group Leaves: x\n', 'group Empty holds no kind'),
            ('  Holder !custom\n', 'unknown kind annotation !custom'),
            ('families {\n  Other: BinaryOp\n}', 'family Other: BinaryOp has a family already'),
            ('families {\n  Single: Inner\n}', 'family Single: fewer than two kinds carry Inner'),
            ('families {\n  Holder: Inner\n}', 'family Holder: the name is taken'),
            ('families {\n  Odd: node\n}', 'family Odd: node is not a record'),
        ]
        for change, want in cases:
            with self.subTest(want=want):
                if change.startswith('kinds {\n  Null'):
                    text = BASE.replace('  group Leaves: leaves\n  Null\n', '  Null\n  group Leaves: x\n')
                elif change.startswith('kinds {\n  group Add'):
                    text = BASE.replace('  group Leaves: leaves\n', '  group Add: x\n')
                elif change.startswith('kinds {\n  group Empty'):
                    text = BASE.replace('  group Leaves: leaves\n', '  group Empty: nothing\n  group Leaves: x\n')
                elif change.startswith('  Holder'):
                    text = BASE.replace('  Holder\n', change)
                else:
                    text = BASE + change + '\n'
                self.assertIn(want, schema_error(self, text))

    def test_rewrite_rows_are_checked_against_the_field_types(self):
        cases = [
            ('this <- name', 'slot this does not reach a node'),
            ('this <- nothing', 'Holder has no field nothing'),
            ('items <- items !ctes', 'the ctes rewrite takes no std::vector<::vernatic::Expression>'),
            ('pairs <- pairs !expressions', 'the expressions rewrite takes no'),
            ('items <- items !sideways', 'unknown list rewrite !sideways'),
            ('plain <- plain !wrap(Inner)', 'only an optional record can be wrapped'),
            ('inner <- inner !wrap(Holder)', 'kind Holder does not carry Inner'),
            ('inner <- inner !wrap', '!wrap needs the kind to wrap as'),
            ('each name { x <- x }', 'each name does not reach a record'),
            ('pair <- pairs.2', '2 is not an element of a pair'),
        ]
        for step, want in cases:
            with self.subTest(step=step):
                self.assertIn(want, schema_error(self, BASE + 'rewrite Holder {\n  %s\n}\n' % step))
        for rows, want in [
            ('rewrite Holder {\n  this <- this\n}\nrewrite Holder {\n  this <- this\n}\n',
             'kind Holder has a row already'),
            ('rewrite Add Holder {\n  this <- this\n}\n', 'the kinds of one row must carry one record'),
            ('rewrite Nope {\n  this <- this\n}\n', 'no kind Nope'),
        ]:
            with self.subTest(rows=rows):
                self.assertIn(want, schema_error(self, BASE + rows))

    def test_the_error_names_the_line(self):
        msg = schema_error(self, BASE + 'rewrite Holder {\n  this <- name\n}\n')
        self.assertRegex(msg, r'nodes\.def:\d+: slot this')

    def test_good_rows_become_the_matcher(self):
        t = Tmp()
        s = astgen.read_schema(t.file('nodes.def', BASE + (
            'rewrite Holder {\n  this <- this\n  items <- items !expressions\n'
            '  inner <- inner !wrap(Inner)\n  x <- plain.x\n  pair <- pairs.1\n}\n')))
        rewritegen.emit_rewrite(astgen, s, t.dir.name)
        text = read_text(os.path.join(t.dir.name, 'rewrite_children_gen.inc'))
        self.assertIn('{"this", ChildRewrite::Walk, Kind::Null}, {"items", ChildRewrite::Expressions, Kind::Null}, '
                      '{"inner", ChildRewrite::Wrap, Kind::Inner}, {"x", ChildRewrite::Walk, Kind::Null}, '
                      '{"pair", ChildRewrite::Walk, Kind::Null}', text)
        self.assertIn('if (p.inner && !v.template wrapped<Kind::Inner>("inner", p.inner)) return false;', text)


def walk_text(rows):
    """The walks header that a schema with these walk rows gives."""
    t = Tmp()
    path = t.file('nodes.def', BASE + rows)
    walkgen.emit_walks(astgen, astgen.read_schema(path), path, t.dir.name)
    return read_text(os.path.join(t.dir.name, 'walks_gen.hpp'))


class Walks(unittest.TestCase):
    def test_faults(self):
        for rows, want in [
            ('walk w Holder {\n  name <- name\n}\n', 'slot name reaches neither a node nor a record'),
            ('walk w Holder {\n  x <- nothing\n}\n', 'Holder has no field nothing'),
            ('walk w Nope {\n  x <- x\n}\n', 'no kind Nope with a record'),
            ('walk w Null {\n  x <- x\n}\n', 'Null has no field x'),
            ('walk w Add {\n  l <- left\n}\nwalk w Add Mul {\n  r <- right\n}\n', 'kind Add has a row of walk w already'),
            ('walk w Holder {\n  this <- this\n', 'unterminated walk'),
        ]:
            with self.subTest(rows=rows):
                with self.assertRaises(astgen.SchemaError) as cm:
                    walk_text(rows)
                self.assertIn(want, str(cm.exception))

    def test_rows_become_one_function_per_walk(self):
        text = walk_text('walk first Add Mul {\n  left <- left\n}\n'
                         'walk first Holder {\n  this <- this\n  each pairs { b <- 1; a <- 0 }\n  rec <- inner\n}\n'
                         'walk second Add {\n  right <- right\n}\n')
        self.assertEqual(text.count('(const Expression& n, Out& out)'), 2)
        # kinds of one record share a case, which walks the record; the row's paths are taken in order
        self.assertIn('    case Kind::Add:\n    case Kind::Mul:\n'
                      '      first(*n.get_as<::vernatic::BinaryOp>(), out);\n      return;\n', text)
        self.assertIn('void first(const ::vernatic::BinaryOp& v, Out& out) {\n'
                      '  out.emplace_back(&v.left);\n}', text)
        holder = text[text.index('void first(const ::vernatic::Holder&'):]
        self.assertLess(holder.index('std::get<1>'), holder.index('std::get<0>'))
        self.assertIn('out.emplace_back(&x', holder)  # the record itself, not a node of it
        second = text[text.index('void second'):]
        self.assertNotIn('Kind::Mul', second)

    def test_a_record_read_two_ways_is_walked_only_through_its_kinds(self):
        text = walk_text('walk w Add {\n  left <- left\n}\nwalk w Mul {\n  right <- right\n}\n')
        self.assertNotIn('::vernatic::BinaryOp& v', text)
        add, mul = text[text.index('case Kind::Add'):], text[text.index('case Kind::Mul'):]
        self.assertLess(add.index('&v.left'), add.index('return'))
        self.assertLess(mul.index('&v.right'), mul.index('return'))


SIDE = BASE.replace("""kinds {""", """record Named {
  name: text
  note: comments !side
  at: Span? !omit !side
  inner: ^Inner? !side
}
enum Shape {
  Dot
  Line { a: node, b: node }
}
kinds {""").replace("  Inner\n}", "  Inner\n  Named\n}")


class EnumKeywords(unittest.TestCase):
    def test_each_variant_upper_cased_is_its_keyword(self):
        t = Tmp()
        s = astgen.read_schema(t.file('nodes.def', BASE.replace('kinds {', 'enum Unit keywords { Year Millisecond }\nkinds {')))
        astgen.emit(s.records, s.enums, s.kinds, s.order, t.dir.name)
        texts = [read_text(os.path.join(t.dir.name, n)) for n in os.listdir(t.dir.name) if n.endswith('.cpp')]
        self.assertIn('const char* variant_keyword(::vernatic::Unit v) noexcept;',
                      read_text(os.path.join(t.dir.name, 'nodes_gen.hpp')))
        self.assertTrue(any('keywords[] = {"YEAR", "MILLISECOND"};' in c for c in texts))

    def test_only_an_enum_of_plain_variants_takes_keywords(self):
        self.assertIn('keywords takes an enum whose variants hold nothing',
                      schema_error(self, BASE.replace('kinds {', 'enum Unit keywords {\n  Day(text)\n}\nkinds {')))


class SideFields(unittest.TestCase):
    def emit(self, text):
        t = Tmp()
        s = astgen.read_schema(t.file('nodes.def', text))
        astgen.emit(s.records, s.enums, s.kinds, s.order, t.dir.name)
        astgen.sergen.emit_ser(astgen, s.records, s.enums, s.kinds, s.order, t.dir.name)
        texts = {}
        for name in os.listdir(t.dir.name):
            if name.endswith(('.hpp', '.cpp')):
                texts[name] = read_text(os.path.join(t.dir.name, name))
        return s, texts

    def test_faults(self):
        for change, want in [
            (('  Line { a: node, b: node }', '  Line { a: node, b: node !side }'), '!side is for the fields of a record'),
            (('  name: text\n  note', '  note_mut: text\n  note'), 'note_mut clashes with the accessors'),
            (('  name: text\n  note', '  side_: text\n  note'), 'side_ clashes with the accessors'),
            (('  name: text\n  note', '  set_at: text\n  note'), 'set_at clashes with the accessors'),
            (('  at: Span? !omit !side', '  at: Span? !omit !omit_true !side'), 'more than one of !omit and !omit_true'),
        ]:
            with self.subTest(want=want):
                self.assertIn(want, schema_error(self, SIDE.replace(*change)))

    def test_the_block_holds_the_side_fields_and_the_record_one_pointer(self):
        s, texts = self.emit(SIDE)
        named = s.records['Named']
        self.assertEqual([f.name for f in named.fields if f.side], ['note', 'at', 'inner'])
        self.assertEqual(next(f for f in named.fields if f.name == 'at').omit, 'absent')
        h = texts['nodes_gen.hpp']
        self.assertIn('#include "sql/ast/side_block.hpp"', h)
        block = h[h.index('struct Named_Side {'):h.index('struct Named {')]
        self.assertIn('::vernatic::Comments note;', block)
        self.assertIn('::vernatic::OptSpan at;', block)
        record = h[h.index('struct Named {'):]
        record = record[:record.index('};')]
        self.assertIn('std::string name;', record)
        self.assertIn('SideBlock<Named_Side> side_;', record)
        self.assertIn('const ::vernatic::OptSpan& at() const noexcept { return side_.get().at; }', record)
        self.assertIn('::vernatic::OptSpan& at_mut() { return side_.ensure().at; }', record)
        # a default value written through the setter allocates no block
        self.assertIn('void set_at(::vernatic::OptSpan v) {\n    if (side_ || !side_unset(v)) side_.ensure().at = std::move(v);',
                      record)
        self.assertNotIn('OptSpan at;', record)

    def test_the_operations_read_the_fields_as_before_and_touch_only_a_present_block(self):
        _, texts = self.emit(SIDE)
        code = '\n'.join(texts[n] for n in sorted(texts) if n.endswith('.cpp'))
        clone = code[code.index('void clone_val(const ::vernatic::Named& s'):]
        clone = clone[:clone.index('\n}\n')]
        # a clone of a record without the block allocates none
        self.assertIn('if (s.side_) {', clone)
        self.assertNotIn('_mut()', clone)
        self.assertIn('eq_val(a.at(), b.at(), w)', code)
        self.assertIn('if (v.side_) take_val(v.side_->inner, w);', code)
        self.assertIn('if (v.side_) children_val(v.side_->inner, f);', code)
        self.assertIn('debug_val(v.note(), o);', code)
        # the structured value keeps the field names and the omission of an absent span
        self.assertIn('if (!(!v.at())) {', code)
        self.assertIn('out["note"]', code)

    def test_a_rewrite_row_walks_a_side_field_only_when_the_block_is_there(self):
        t = Tmp()
        s = astgen.read_schema(t.file('nodes.def', SIDE + 'rewrite Named {\n  x <- inner.x\n}\n'))
        rewritegen.emit_rewrite(astgen, s, t.dir.name)
        text = read_text(os.path.join(t.dir.name, 'rewrite_children_gen.inc'))
        self.assertIn('if (p.side_) {\n        if (p.side_->inner) {', text)

    def test_a_schema_without_side_fields_emits_no_block(self):
        _, texts = self.emit(BASE)
        self.assertNotIn('side_block.hpp', texts['nodes_gen.hpp'])
        self.assertNotIn('side_', ''.join(texts.values()))


class Dispatch(unittest.TestCase):
    def run_dispatch(self, writers):
        t = Tmp()
        schema = astgen.read_schema(t.file('nodes.def', BASE))
        t.file('gen/a.cpp', writers)
        with self.assertRaises(astgen.SchemaError) as cm:
            dispatchgen.find_writers(schema, os.path.join(t.dir.name, 'gen'), raise_error)
        return str(cm.exception)

    def test_writer_faults(self):
        self.assertIn('visit_Div names no node kind and no family',
                      self.run_dispatch('GenStatus Generator::visit_Div(const BinaryOp& b) {}\n'))
        self.assertIn('a second writer visit_Add',
                      self.run_dispatch('GenStatus Generator::visit_Add(const BinaryOp&) {}\n'
                                        'GenStatus Generator::visit_Add(const BinaryOp&) {}\n'))
        self.assertIn('visit_Sub writes a kind the schema says no dialect writes',
                      self.run_dispatch('GenStatus Generator::visit_Sub(const BinaryOp&) {}\n'))

    def test_routes(self):
        t = Tmp()
        schema = astgen.read_schema(t.file('nodes.def', BASE))
        cases = [
            ('', {'Add': 'NotBuilt', 'Sub': 'Unsupported', 'Mul': 'NotBuilt', 'Holder': 'NotBuilt'}),
            # own writer first, then the no-writer refusal, then the family writer
            ('GenStatus Generator::visit_Binary(Kind kind, const BinaryOp& b) {}\n'
             'GenStatus Generator::visit_Mul(const BinaryOp& b) {}\n'
             '// GenStatus Generator::visit_Holder(const Holder&) is not at the start of a line\n',
             {'Add': 'FamilyWriter', 'Sub': 'Unsupported', 'Mul': 'Writer', 'Holder': 'NotBuilt'}),
        ]
        for i, (writers, want) in enumerate(cases):
            gen = t.file('gen%d/w.cpp' % i, writers)
            found = dispatchgen.find_writers(schema, os.path.dirname(gen), self.fail)
            got = {k.name: r for k, r, _ in dispatchgen.routes(schema, found)}
            self.assertEqual({k: got[k] for k in want}, want)


class Outputs(unittest.TestCase):
    def test_a_run_writes_exactly_the_listed_files(self):
        t = Tmp()
        schema = os.path.join(ROOT, 'src', 'sql', 'ast', 'nodes.def')
        for what, args in (('tree', ['tree', schema, t.dir.name]),
                           ('dispatch', ['dispatch', schema, os.path.join(ROOT, 'src', 'sql', 'generator'),
                                         os.path.join(t.dir.name, 'd')])):
            with self.subTest(what=what):
                astgen._written.clear()
                self.assertEqual(astgen.main(['astgen.py'] + args), 0)
                out = args[-1]
                self.assertEqual(sorted(os.listdir(out)) if what == 'dispatch' else
                                 sorted(f for f in os.listdir(out) if f != 'd'),
                                 sorted(astgen.OUTPUTS[what]()))
        buf = io.StringIO()
        with contextlib.redirect_stdout(buf):
            self.assertEqual(astgen.main(['astgen.py', 'outputs', 'dispatch']), 0)
        self.assertEqual(buf.getvalue().strip(), ';'.join(dispatchgen.OUTPUTS))

    def test_a_stale_index_is_reported_with_the_refresh_command(self):
        t = Tmp()
        schema = os.path.join(ROOT, 'src', 'sql', 'ast', 'nodes.def')
        writers = os.path.join(ROOT, 'src', 'sql', 'generator')
        doc = os.path.join(t.dir.name, 'kinds.md')
        self.assertEqual(astgen.main(['astgen.py', 'doc', schema, writers, doc]), 0)
        self.assertEqual(astgen.main(['astgen.py', 'doc', '--check', schema, writers, doc]), 0)
        with open(doc, 'a', encoding='utf-8') as f:
            f.write('edited by hand\n')
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            self.assertEqual(astgen.main(['astgen.py', 'doc', '--check', schema, writers, doc]), 1)
        self.assertIn('is stale', err.getvalue())
        self.assertIn('python3 tools/astgen/astgen.py doc src/sql/ast/nodes.def src/sql/generator docs/kinds.md',
                      err.getvalue())


def tearDownModule():
    for d in Tmp._open:
        d.cleanup()


if __name__ == '__main__':
    unittest.main()
