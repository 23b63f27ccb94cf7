"""One check: a case's reference rows, its translation to a target, and the target engine's rows of it."""
import re

from . import schema
from .base import EngineError
from .rows import compare, format_rows

CORPUS_DB = "corpus"

# What a failed translation waits for, read off the engine's own error. The first pattern that matches wins.
REASONS = [
    (re.compile(r"The function call \S+ is not supported yet"), "the parser does not read function calls yet"),
    (re.compile(r"^Parse error[^:]*: (?P<what>.+?) is not supported yet"), "the parser does not read {what} yet"),
    (re.compile(r"^Generation error: generating (?P<what>.+?) is not supported yet"),
     "the generator does not write {what} yet"),
    (re.compile(r"^Unsupported: (?P<what>.+?) is not supported in the transpile pipeline yet"),
     "the transpile pipeline does not handle {what} yet"),
]


def reason_for_transpile_error(error):
    for pattern, template in REASONS:
        m = pattern.search(error)
        if m:
            what = m.groupdict().get("what")
            if what and what[:1].isupper() and not what[1:2].isupper():
                what = what[0].lower() + what[1:]  # "A WITH clause" reads "a WITH clause" inside the sentence
            return template.format(what=what)
    return f"transpiling fails: {error}"


class CheckFailure(AssertionError):
    """A check that failed: `stage` is reference, transpile, run or rows; `reason` is one line that stays the
    same while the cause stays the same; str() gives the whole account."""

    def __init__(self, stage, reason, details):
        self.stage = stage
        self.reason = reason
        super().__init__(f"{reason}\n{details}")


class Harness:
    def __init__(self, servers):
        self.servers = servers
        self._corpus = {}
        self._references = {}

    def corpus(self, dialect):
        """The engine's database holding the seeded schema, loaded on first use."""
        if dialect not in self._corpus:
            engine = self.servers.get(dialect).database(CORPUS_DB)
            engine.reset()
            schema.load(engine)
            self._corpus[dialect] = engine
        return self._corpus[dialect]

    def reference(self, case):
        """The reference rows of a case; CheckFailure when an engine refuses its query or two disagree."""
        key = (case.reference_queries(), case.ordered)
        if key not in self._references:
            try:
                self._references[key] = (self._reference(case), None)
            except CheckFailure as e:
                self._references[key] = (None, e)
        rows, failure = self._references[key]
        if failure:
            raise failure
        return rows

    def _reference(self, case):
        first = None
        for dialect, sql in case.reference_queries():
            engine = self.corpus(dialect)
            try:
                rows = engine.run(sql)
            except EngineError as e:
                raise CheckFailure("reference", f"the reference query fails on {dialect}",
                                   f"case {case.id} ({case.origin})\nquery on {engine.label}:\n    {sql}\n"
                                   f"error: {e.message}") from None
            if first is None:
                first = (engine.label, sql, rows, dialect)
                continue
            diff = compare(first[2], rows, case.ordered)
            if diff:
                raise CheckFailure("reference", f"the reference engines disagree ({first[3]}, {dialect})",
                                   f"case {case.id} ({case.origin})\n"
                                   f"{first[0]}:\n    {first[1]}\n{format_rows(first[2])}\n"
                                   f"{engine.label}:\n    {sql}\n{format_rows(rows)}\n{diff}")
        return first[2]

    def check(self, case, target, transpile):
        """Passes quietly or raises CheckFailure. `transpile` is the module's transpile function."""
        expected = self.reference(case)
        engine = self.corpus(target)
        head = f"case {case.id} ({case.origin}): {case.source} -> {target} on {engine.label}\nsource:\n    {case.sql}"
        r = transpile(case.sql, case.source, target)
        if not r.get("success"):
            error = r.get("error") or "no error given"
            raise CheckFailure("transpile", reason_for_transpile_error(error), f"{head}\nerror: {error}")
        texts = r["transpiled_sql"]
        if len(texts) != 1:
            raise CheckFailure("transpile", f"transpiling gives {len(texts)} statements, not one",
                               f"{head}\ntranspiled: {texts!r}")
        text = texts[0]
        head += f"\ntranspiled:\n    {text}"
        ref = f"reference rows ({', '.join(e for e, _ in case.reference_queries())}):\n{format_rows(expected)}"
        try:
            rows = engine.run(text)
        except EngineError as e:
            first_line = e.message.strip().splitlines()[0] if e.message.strip() else e.message
            raise CheckFailure("run", f"the {target} engine refuses the translation: {first_line}",
                               f"{head}\n{ref}\nerror: {e.message}") from None
        diff = compare(expected, rows, case.ordered)
        if diff:
            raise CheckFailure("rows", f"the translation to {target} gives other rows",
                               f"{head}\n{ref}\n{engine.label} rows:\n{format_rows(rows)}\n"
                               f"{'ordered' if case.ordered else 'as multisets'}: {diff}")
