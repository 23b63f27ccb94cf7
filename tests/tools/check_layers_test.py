"""The layering check on small trees made for each case."""
import contextlib
import io
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import check_layers  # noqa: E402

TWO = 'low: src/low/\nhigh: src/high/ -> low\n'
THREE = 'low: src/low/\nmid: src/mid/ -> low\ntop: src/top/ -> mid\n'
SIBLINGS = 'low: src/low/\na: src/a/ -> low\nb: src/b/ -> low\n'
NESTED = 'core: src/sql/*\nsub: src/sql/sub/ -> core\n'
SEALED = 'low: src/low/\nbridge!: src/bridge/ -> low\ntop: src/top/ -> bridge\n'
NAMED = ('low: src/low/ | quorlane::low | the floor\n'
         'a: src/a/ -> low | quorlane::a quorlane::extra | one room\n'
         'b: src/b/ -> low | quorlane::b | another\n')

ROOMS = ('common: src/engine/common/ | quorlane quorlane::record | the floor, with the root namespace\n'
         'lint: src/engine/rules/lint/ -> common | quorlane::rules::lint | a room inside a room\n'
         'safety: src/engine/safety/ -> common | quorlane::safety quorlane::pii | a room with a stray name\n'
         'all: src/engine/* -> lint safety | quorlane | no room of its own\n')

# (case, layers file, {path: content}, expected faults)
TREE_CASES = [
    ('an analysis names its namespaces after its directory under engine/', ROOMS,
     {'src/engine/common/c.hpp': '', 'src/engine/rules/lint/l.hpp': '', 'src/engine/safety/s.hpp': '',
      'src/engine/e.hpp': ''},
     ['layers file: line 3: layer safety names namespace quorlane::pii, which is not quorlane::safety or within it']),
    ('a downward include passes', TWO,
     {'src/low/l.hpp': '#pragma once\n', 'src/high/h.cpp': '#include "low/l.hpp"\n#include <vector>\n'}, []),
    ('an upward include fails', TWO,
     {'src/low/l.hpp': '#pragma once\n#include "high/h.hpp"\n', 'src/high/h.hpp': ''},
     ['src/low/l.hpp:2: low may not include "high/h.hpp" (layer high)']),
    ('layers further down are reachable through the arrows', THREE,
     {'src/low/l.hpp': '', 'src/mid/m.hpp': '', 'src/top/t.cpp': '#include "low/l.hpp"\n#include "mid/m.hpp"\n'}, []),
    ('two layers on the same floor may not include each other', SIBLINGS,
     {'src/low/l.hpp': '', 'src/a/a.hpp': '#include "low/l.hpp"\n', 'src/b/b.cpp': '#include "a/a.hpp"\n'},
     ['src/b/b.cpp:1: b may not include "a/a.hpp" (layer a)']),
    ('a quoted include is read beside the file first', TWO,
     {'src/high/h.hpp': '', 'src/high/h.cpp': '#include "h.hpp"\n', 'src/low/l.cpp': '#include "../high/h.hpp"\n'},
     ['src/low/l.cpp:1: low may not include "../high/h.hpp" (layer high)']),
    ('an include in angle brackets counts when it names a file of src/', TWO,
     {'src/high/h.hpp': '', 'src/low/l.cpp': '#include <string>\n  #  include <high/h.hpp>\n'},
     ['src/low/l.cpp:2: low may not include "high/h.hpp" (layer high)']),
    ('a generated header is placed by its path alone', TWO,
     {'src/high/h.cpp': '#include "low/kinds_gen.hpp"\n', 'src/low/l.cpp': '#include "high/nodes_gen.hpp"\n'},
     ['src/low/l.cpp:1: low may not include "high/nodes_gen.hpp" (layer high)']),
    ('a file outside every layer fails', TWO,
     {'src/low/l.hpp': '', 'src/stray/s.cpp': '#include "low/l.hpp"\n', 'src/stray/notes.md': '#include "x"\n'},
     ['src/stray/s.cpp: belongs to no layer; add its directory to the layers file']),
    ('an include of a path outside every layer fails', TWO,
     {'src/high/h.cpp': '#include "nowhere/x.hpp"\n', 'src/low/l.hpp': ''},
     ['src/high/h.cpp:1: includes "nowhere/x.hpp", which belongs to no layer']),
    ('a flat path holds only the files directly in its directory', NESTED,
     {'src/sql/error.hpp': '', 'src/sql/sub/x.cpp': '#include "sql/error.hpp"\n',
      'src/sql/stack.cpp': '#include "sql/sub/x.hpp"\n'},
     ['src/sql/stack.cpp:1: core may not include "sql/sub/x.hpp" (layer sub)']),
    ('a sealed layer is reached but hands nothing below it on', SEALED,
     {'src/low/l.hpp': '', 'src/bridge/b.hpp': '#include "low/l.hpp"\n',
      'src/top/t.cpp': '#include "bridge/b.hpp"\n#include "low/l.hpp"\n'},
     ['src/top/t.cpp:2: top may not include "low/l.hpp" (layer low)']),
    ('a file opens its own namespaces and those of the layers below it', NAMED,
     {'src/low/l.hpp': 'namespace quorlane::low {\n}\n',
      'src/a/a.hpp': 'namespace quorlane::low {\nclass L;\n}\nnamespace quorlane {\nnamespace extra {\n}\n}\n'
                     'namespace quorlane::a::detail {\n}\n',
      'src/b/b.cpp': 'namespace quorlane {\n}\nnamespace quorlane::a {\n}\nnamespace quorlane {\nnamespace b {\n}\n}\n'},
     ['src/b/b.cpp:3: opens namespace quorlane::a, which is not one of layer b (quorlane::b)']),
]

# (case, layers file, part of the one fault expected)
LAYERS_FILE_CASES = [
    ('a cycle', 'a: src/a/ -> c\nb: src/b/ -> a\nc: src/c/ -> b\n', 'the layers form a cycle: a -> c -> b -> a'),
    ('an unknown layer', 'a: src/a/ -> nothing\n', 'line 1: layer a names an unknown layer nothing'),
    ('a layer over itself', 'a: src/a/ -> a\n', 'line 1: layer a names itself'),
    ('a layer twice', 'a: src/a/\n\na: src/b/\n', 'line 3: layer a is declared twice'),
    ('one path in two layers', 'a: src/a/\nb: src/a/\n', 'line 2: path src/a/ is already in layer a'),
    ('a path of unclear extent', 'a: src/a\n', 'must end in "/" (the whole directory) or "/*"'),
    ('a line that is no layer', 'just words\n', 'line 1: expected "name: path... -> lower... | namespace... | purpose"'),
    ('a path that is not a directory', 'a: src/a/\nb: src/gone/ -> a\n', 'line 2: src/gone/ of layer b is not a directory'),
    ('a line naming a layer of a later line', 'b: src/b/ -> a\na: src/a/\n',
     'line 1: layer b names a, declared on a later line; lines run from the bottom up'),
    ('a namespace without a purpose', 'a: src/a/ | quorlane::a\n', 'line 1: expected "name: path... -> lower... | namespace... | purpose"'),
]


REAL_LAYERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'layers.txt')

# Edges of the project's own layers file: (case, including file, included header, fault expected)
REAL_EDGES = [
    ('an engine reads sql.core', 'src/engine/gsp/x.cpp', 'sql/stack.hpp', False),
    ('an engine reads base', 'src/engine/schema/x.cpp', 'base/utf8.hpp', False),
    ('the general parser may not read an engine above it', 'src/engine/gsp/x.cpp', 'engine/schema/model.hpp', True),
    ('engines beside each other stay apart', 'src/engine/gsp/x.cpp', 'engine/data_parity/types.hpp', True),
    ('only the bridge reaches the pipeline', 'src/engine/schema/x.cpp', 'sql/pipeline/schedule.hpp', True),
    ('the bridge reaches the pipeline', 'src/engine/sqlbridge/x.cpp', 'sql/pipeline/schedule.hpp', False),
    ('the bridge does not hand the pipeline on', 'src/engine/assist/x.cpp', 'sql/pipeline/schedule.hpp', True),
    ('an analysis over the bridge reads the bridge', 'src/engine/assist/x.cpp', 'engine/sqlbridge/compare.hpp', False),
    ('the SQL engine never reads an analysis', 'src/sql/parser/x.cpp', 'engine/gsp/ast.hpp', True),
]


def make_tree(test, files, dirs=('src/a',)):
    root = tempfile.mkdtemp(prefix='ql_layers_')
    test.addCleanup(shutil.rmtree, root, True)
    for d in dirs:
        os.makedirs(os.path.join(root, d), exist_ok=True)
    for rel, content in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as f:
            f.write(content)
    return root


class CheckLayersTest(unittest.TestCase):
    def test_trees(self):
        for case, layers, files, expected in TREE_CASES:
            with self.subTest(case):
                dirs = [p.rstrip('*/') for line in layers.splitlines()
                        for p in line.split('|')[0].split(':')[1].split('->')[0].split()]
                faults, _ = check_layers.check(make_tree(self, files, dirs), layers)
                self.assertEqual(faults, expected)

    def test_layers_file_faults(self):
        root = make_tree(self, {})
        for case, layers, message in LAYERS_FILE_CASES:
            with self.subTest(case):
                faults, _ = check_layers.check(root, layers)
                self.assertEqual(len(faults), 1, faults)
                self.assertIn(message, faults[0])

    def test_project_layers(self):
        with open(REAL_LAYERS, encoding='utf-8') as f:
            layers = f.read()
        dirs = [p.rstrip('*/') for line in layers.splitlines() if line.strip() and not line.startswith('#')
                for p in line.split('|')[0].split(':', 1)[1].split('->')[0].split()]
        for case, including, included, fails in REAL_EDGES:
            with self.subTest(case):
                files = {including: '#include "%s"\n' % included, 'src/' + included: ''}
                faults, _ = check_layers.check(make_tree(self, files, dirs), layers)
                self.assertEqual(bool(faults), fails, faults)

    def test_command_reports_and_fails(self):
        root = make_tree(self, {'src/low/l.hpp': '#include "high/h.hpp"\n', 'src/high/h.hpp': ''})
        layers = os.path.join(root, 'layers.txt')
        with open(layers, 'w', encoding='utf-8') as f:
            f.write(TWO)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_layers.main(['--root', root, '--layers', layers])
        self.assertEqual(rc, 1)
        self.assertIn('src/low/l.hpp:1: low may not include "high/h.hpp" (layer high)', out.getvalue())
        with open(os.path.join(root, 'src', 'low', 'l.hpp'), 'w', encoding='utf-8') as f:
            f.write('#pragma once\n')
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            rc = check_layers.main(['--root', root, '--layers', layers])
        self.assertEqual(rc, 0)
        self.assertIn('all within the layering', out.getvalue())


class LayerDocsTest(unittest.TestCase):
    def test_tables_are_written_and_checked(self):
        readme = 'intro\n<!-- layers: begin -->\nold\n<!-- layers: end -->\nrest\n'
        root = make_tree(self, {'src/README.md': readme, 'src/engine/README.md': readme},
                         dirs=('src/low', 'src/engine/a'))
        layers = os.path.join(root, 'layers.txt')
        with open(layers, 'w', encoding='utf-8') as f:
            f.write('low: src/low/ | quorlane::low | the floor\n'
                    'engine.a!: src/engine/a/ -> low | quorlane::a | an analysis\n')
        run = lambda *args: check_layers.main(['--root', root, '--layers', layers, '--doc', *args])
        with contextlib.redirect_stdout(io.StringIO()):
            self.assertEqual(run('--check'), 1)
            self.assertEqual(run(), 0)
            self.assertEqual(run('--check'), 0)
        with open(os.path.join(root, 'src', 'engine', 'README.md'), encoding='utf-8') as f:
            engine = f.read()
        self.assertIn('| engine.a (sealed) | `a/` | low | `quorlane::a` | an analysis |', engine)
        self.assertNotIn('the floor', engine)
        self.assertTrue(engine.startswith('intro\n') and engine.endswith('rest\n'))
        with open(os.path.join(root, 'src', 'README.md'), encoding='utf-8') as f:
            self.assertIn('| low | `low/` | nothing of the project | `quorlane::low` | the floor |', f.read())


if __name__ == '__main__':
    unittest.main()
