"""tools/vocabulary/vocabgen.py: the directives of a list, and the lists it refuses with the line at fault."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "vocabulary"))
import vocabgen  # noqa: E402

DIALECTS = [("generic", "Generic", 0), ("alpha", "Alpha", 1), ("beta", "Beta", 2)]


def lists(**texts):
    d = tempfile.mkdtemp()
    for name, text in texts.items():
        with open(os.path.join(d, f"{name}.txt"), "w", encoding="utf-8") as f:
            f.write(text)
    return d


class Directives(unittest.TestCase):
    def test_include_exclude_union_and_open(self):
        d = lists(generic="# any\n%all\n%open\n",
                  alpha="# alpha docs\nABS 1\ncount * a\nconcat 1+\nsubstr 2-3\n",
                  beta="# beta docs\n%include alpha\n%exclude concat\ncountIf 1 a\nABS 1-2\n")
        got = vocabgen.read_lists(d, DIALECTS)
        beta = got["beta"].entries
        self.assertEqual(sorted(beta), ["ABS", "COUNT", "COUNTIF", "SUBSTR"])
        self.assertEqual(beta["ABS"][1], 0b110)  # the including list's own line wins
        self.assertEqual(beta["COUNTIF"][0], "countIf")  # the spelling is kept, the key folded
        generic = got["generic"]
        self.assertTrue(generic.open)
        self.assertFalse(got["alpha"].open)
        self.assertEqual(sorted(generic.entries), ["ABS", "CONCAT", "COUNT", "COUNTIF", "SUBSTR"])
        self.assertEqual(generic.entries["ABS"][1], 0b110)  # the union widens the counts
        self.assertEqual(vocabgen.bounds(generic.entries["CONCAT"][1]), (1, vocabgen.UNBOUNDED))

    def test_counts_with_gaps_and_no_bound(self):
        self.assertEqual(vocabgen.parse_arity("1,3"), 0b1010)
        self.assertEqual(vocabgen.parse_arity("0-1,4+") & 0xFF, 0b11110011)
        self.assertEqual(vocabgen.bounds(vocabgen.parse_arity("1,3")), (1, 3))
        self.assertEqual(vocabgen.bounds(vocabgen.parse_arity("2,40+")), (2, vocabgen.UNBOUNDED))
        self.assertEqual(vocabgen.bounds(vocabgen.parse_arity("*")), (0, vocabgen.UNBOUNDED))

    def test_stability_is_read_and_a_union_keeps_the_least_stable(self):
        d = lists(generic="# any\n%all\n", alpha="# a\nrandom 0 s volatile\nnow 0 s stable\nabs 1\n",
                  beta="# b\nnow 0 s volatile\nrand\n")
        got = vocabgen.read_lists(d, DIALECTS)
        self.assertEqual(got["alpha"].entries["RANDOM"][3], vocabgen.STABILITY["volatile"])
        self.assertEqual(got["alpha"].entries["NOW"][3], vocabgen.STABILITY["stable"])
        self.assertEqual(got["alpha"].entries["ABS"][3], 0)
        self.assertEqual(got["generic"].entries["NOW"][3], vocabgen.STABILITY["volatile"])
        out = os.path.join(d, "gen.inc")
        vocabgen.write(DIALECTS, got, out)
        with open(out, encoding="utf-8") as f:
            text = f.read()
        self.assertIn('{"random", 0, 0, 1, Stability::Volatile, 0x1u}', text)
        volatile = text[text.index("kVolatileNames"):]
        self.assertIn('"now"', volatile)
        self.assertIn('"random"', volatile)
        self.assertNotIn('"abs"', volatile)

    def test_written_tables_are_sorted_by_folded_name(self):
        d = lists(generic="# any\n%all\n", alpha="# a\nzeta\nAlpha\nbeta\n", beta="# b\n")
        out = os.path.join(d, "gen.inc")
        vocabgen.write(DIALECTS, vocabgen.read_lists(d, DIALECTS), out)
        with open(out, encoding="utf-8") as f:
            text = f.read()
        self.assertLess(text.index('"Alpha"'), text.index('"beta"'))
        self.assertLess(text.index('"beta"'), text.index('"zeta"'))


class Refusals(unittest.TestCase):
    def refused(self, message, **texts):
        base = {"generic": "# g\n", "alpha": "# a\n", "beta": "# b\n"}
        base.update(texts)
        with self.assertRaises(vocabgen.ListError) as e:
            vocabgen.read_lists(lists(**base), DIALECTS)
        self.assertIn(message, str(e.exception))

    def test_faults_name_their_line(self):
        self.refused("alpha.txt:2: cannot read", alpha="# a\nabs one\n")
        self.refused("alpha.txt:2: cannot read", alpha="# a\nabs 1 s fickle\n")
        self.refused("alpha.txt:3: ABS is listed twice (also line 2)", alpha="# a\nabs\nABS 1\n")
        self.refused("alpha.txt:2: argument counts '3-1' run backwards", alpha="# a\nabs 3-1\n")
        self.refused("beta.txt:2: excludes nope", beta="# b\n%exclude nope\n")
        self.refused("alpha.txt:2: unknown directive", alpha="# a\n%include gamma\n")
        self.refused("includes itself", alpha="# a\n%include beta\n", beta="# b\n%include alpha\n")
        self.refused("says where the list comes from", alpha="abs\n")

    def test_every_dialect_has_one_list_and_no_list_is_of_no_dialect(self):
        d = lists(generic="# g\n", alpha="# a\n")
        with self.assertRaises(vocabgen.ListError) as e:
            vocabgen.read_lists(d, DIALECTS)
        self.assertIn("beta.txt: missing", str(e.exception))
        d = lists(generic="# g\n", alpha="# a\n", beta="# b\n", gamma="# c\n")
        with self.assertRaises(vocabgen.ListError) as e:
            vocabgen.read_lists(d, DIALECTS)
        self.assertIn("lists of no dialect: gamma", str(e.exception))


if __name__ == "__main__":
    unittest.main()
