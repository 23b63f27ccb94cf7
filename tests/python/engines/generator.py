"""A seeded generator of portable queries over the fixed schema.

The same seed gives the same queries in the same order. Each query is meant to run on every engine as
written; `keep()` decides on the engines' answers which ones join the corpus (manage.py generate).
Orderings are total wherever rows are ordered or cut (ORDER BY a unique key, or every output column when
none may be NULL, as engines place NULLs differently), so the engines' rows are fully determined.
"""
import dataclasses
import datetime
import random

from . import schema

SEED = 20240611
COUNT = 400          # queries kept in the corpus
MIN_ENGINES = 3      # a query some engine refuses is kept when at least this many run it and agree
MAX_ROWS = 300


@dataclasses.dataclass(frozen=True)
class Col:
    alias: str
    name: str
    kind: str
    nullable: bool
    unique: bool = False   # no two rows of the FROM clause share a value
    table: str = ""        # the base table, whose values make good literals

    @property
    def sql(self):
        return f"{self.alias}.{self.name}" if self.alias else self.name


@dataclasses.dataclass(frozen=True)
class Item:
    """A select-list entry: its text, the name it is known by outside, and what ordering may rely on."""
    sql: str
    name: str
    kind: str
    nullable: bool
    unique: bool = False

    def text(self):
        return self.sql if self.sql == self.name or self.sql.endswith("." + self.name) else f"{self.sql} AS {self.name}"


ALIASES = {"items": "i", "shops": "s", "orders": "o"}


def columns(table, alias, nullable=False, unique=True):
    """The table's columns under `alias`; `nullable` when an outer join may blank them, `unique` when its key
    stays unique in the FROM clause."""
    out = []
    for name, kind, null in schema.TABLES[table]:
        if " " in name:
            continue  # needs quoting that MySQL reads otherwise; the dialect cases cover it
        k = {"dec1": "dec"}.get(kind, kind)
        out.append(Col(alias, name, k, null or nullable, unique=unique and name == "id", table=table))
    return out


def _values(table, name):
    idx = [c[0] for c in schema.TABLES[table]].index(name)
    return sorted({r[idx] for r in schema.ROWS[table] if r[idx] is not None}, key=str)


class Generator:
    def __init__(self, seed=SEED):
        self.r = random.Random(seed)
        self.n_alias = 0
        self.shapes = [
            self.q_filter, self.q_predicates, self.q_case_cast, self.q_join, self.q_outer_join,
            self.q_aggregate, self.q_subquery, self.q_derived, self.q_cte, self.q_setop, self.q_window,
            self.q_strings, self.q_dates, self.q_distinct_limit,
        ]
        self.count = 0

    # ---------------------------------------------------------------- small helpers

    def pick(self, seq):
        return self.r.choice(list(seq))

    def chance(self, p):
        return self.r.random() < p

    def lit_for(self, col):
        """A literal of the column's kind, mostly one the column holds, so that predicates select rows."""
        vals = _values(col.table, col.name) if col.table else []
        if col.kind == "int":
            v = self.pick(vals) if vals and self.chance(0.8) else self.r.randint(0, 12)
            return str(v)
        if col.kind == "dec":
            v = self.pick(vals) if vals and self.chance(0.7) else self.pick(["1.5", "2", "3.05", "0.6", "4.25"])
            return str(v)
        if col.kind == "text":
            v = self.pick(vals) if vals else "apple"
            return schema.literal(v)
        if col.kind == "date":
            v = self.pick(vals) if vals and self.chance(0.7) else datetime.date(2024, self.r.randint(1, 12), 15)
            text = f"'{v.isoformat()}'"
            return f"DATE {text}" if self.chance(0.3) else text
        if col.kind == "bool":
            return self.pick(["TRUE", "FALSE"])
        raise ValueError(col.kind)

    def of(self, scope, kind, nullable=None):
        cols = [c for c in scope if c.kind == kind and (nullable is None or c.nullable == nullable)]
        return self.pick(cols) if cols else None

    # ---------------------------------------------------------------- expressions: (sql, nullable)

    def int_expr(self, scope, depth=0):
        base = self.of(scope, "int") or Col("", "1", "int", False)
        choices = ["col", "col", "plus", "times", "mod", "abs", "coalesce", "length", "case", "extract",
                   "cast"]
        c = self.pick(choices) if depth < 2 else "col"
        if c == "col":
            return base.sql, base.nullable
        if c == "plus":
            a, an = self.int_expr(scope, depth + 1)
            other = self.of(scope, "int")
            if other and self.chance(0.5):
                return f"{a} {self.pick('+-')} {other.sql}", an or other.nullable
            return f"{a} {self.pick('+-')} {self.r.randint(1, 9)}", an
        if c == "times":
            return f"{base.sql} * {self.r.randint(2, 5)}", base.nullable
        if c == "mod":
            return f"{base.sql} % {self.r.randint(2, 5)}", base.nullable
        if c == "abs":
            return f"ABS({base.sql} - {self.r.randint(1, 12)})", base.nullable
        if c == "coalesce":
            n = self.of(scope, "int", nullable=True)
            if n:
                return f"COALESCE({n.sql}, {self.r.randint(0, 9)})", False
            return base.sql, base.nullable
        if c == "length":
            t = self.of(scope, "text")
            if t:
                return f"LENGTH({t.sql})", t.nullable
            return base.sql, base.nullable
        if c == "case":
            p, _ = self.pred(scope, depth + 1)
            a, an = self.int_expr(scope, depth + 1)
            return f"CASE WHEN {p} THEN {a} ELSE {self.r.randint(0, 9)} END", an
        if c == "extract":
            d = self.of(scope, "date")
            if d:
                return f"EXTRACT({self.pick(['YEAR', 'MONTH', 'DAY'])} FROM {d.sql})", d.nullable
            return base.sql, base.nullable
        if c == "cast":
            d = self.of(scope, "dec")
            if d:
                return f"CAST({d.sql} * {self.r.randint(2, 4)} AS INTEGER)", d.nullable
            return base.sql, base.nullable
        raise AssertionError(c)

    def dec_expr(self, scope, depth=0):
        d = self.of(scope, "dec")
        if not d:
            return self.int_expr(scope, depth)
        c = self.pick(["col", "times", "plus", "div", "round", "abs", "cast"]) if depth < 2 else "col"
        if c == "col":
            return d.sql, d.nullable
        if c == "times":
            i = self.of(scope, "int")
            if i:
                return f"{d.sql} * {i.sql}", d.nullable or i.nullable
            return f"{d.sql} * 3", d.nullable
        if c == "plus":
            return f"{d.sql} {self.pick('+-')} {self.pick(['0.5', '1.25', '2'])}", d.nullable
        if c == "div":
            return f"{d.sql} / {self.pick(['2', '4', '0.5', '1.25'])}", d.nullable
        if c == "round":
            return f"ROUND({d.sql} * {self.pick(['1.1', '0.3', '2.5'])}, {self.r.randint(0, 2)})", d.nullable
        if c == "abs":
            return f"ABS({d.sql} - {self.pick(['3', '2.5'])})", d.nullable
        if c == "cast":
            i = self.of(scope, "int")
            if i:
                return f"CAST({i.sql} AS DECIMAL(10,2))", i.nullable
            return d.sql, d.nullable
        raise AssertionError(c)

    def text_expr(self, scope, depth=0):
        t = self.of(scope, "text")
        if not t:
            i, n = self.int_expr(scope, depth)
            return f"CAST({i} AS VARCHAR(20))", n
        c = self.pick(["col", "col", "upper", "lower", "substr", "replace", "trim", "concat", "coalesce", "case",
                       "cast"]) if depth < 2 else "col"
        if c == "col":
            return t.sql, t.nullable
        if c == "upper":
            return f"UPPER({t.sql})", t.nullable
        if c == "lower":
            return f"LOWER({t.sql})", t.nullable
        if c == "substr":
            if self.chance(0.5):
                return f"SUBSTR({t.sql}, {self.r.randint(1, 3)}, {self.r.randint(1, 4)})", t.nullable
            return f"SUBSTR({t.sql}, {self.r.randint(1, 3)})", t.nullable
        if c == "replace":
            a = self.pick("aeiopl")
            return f"REPLACE({t.sql}, '{a}', '{self.pick(['', 'x', a + a])}')", t.nullable
        if c == "trim":
            return f"TRIM({t.sql})", t.nullable
        if c == "concat":
            other = self.of(scope, "text") or t
            return f"CONCAT({t.sql}, '-', {other.sql})", t.nullable or other.nullable
        if c == "coalesce":
            n = self.of(scope, "text", nullable=True)
            if n:
                return f"COALESCE({n.sql}, '{self.pick(['none', '-', 'n/a'])}')", False
            return t.sql, t.nullable
        if c == "case":
            p, _ = self.pred(scope, depth + 1)
            return f"CASE WHEN {p} THEN '{self.pick(['yes', 'hit', 'a'])}' ELSE '{self.pick(['no', 'miss', 'b'])}' END", False
        if c == "cast":
            i = self.of(scope, "int") or t
            return f"CAST({i.sql} AS VARCHAR(20))", i.nullable
        raise AssertionError(c)

    def date_expr(self, scope, depth=0):
        d = self.of(scope, "date")
        if not d:
            return "CAST('2024-03-01' AS DATE)", False
        c = self.pick(["col", "col", "plus", "minus", "cast"])
        if c == "col":
            return d.sql, d.nullable
        if c == "plus":
            return f"{d.sql} + INTERVAL '{self.r.randint(1, 40)}' DAY", d.nullable
        if c == "minus":
            return f"{d.sql} - INTERVAL '{self.r.randint(1, 3)}' MONTH", d.nullable
        return f"CAST({d.sql} AS DATE)", d.nullable

    def expr(self, scope, kind=None, depth=0):
        kind = kind or self.pick(["int", "int", "dec", "text", "text", "date"])
        fn = {"int": self.int_expr, "dec": self.dec_expr, "text": self.text_expr, "date": self.date_expr}[kind]
        sql, nullable = fn(scope, depth)
        return sql, kind, nullable

    # ---------------------------------------------------------------- predicates: (sql, features)

    def compare(self, scope):
        col = self.pick([c for c in scope if c.kind != "bool"])
        op = self.pick(["=", "<>", "<", "<=", ">", ">="] if col.kind != "text" else ["=", "<>", "<", ">"])
        if col.kind in ("int", "dec") and self.chance(0.3):
            e, _ = (self.int_expr if col.kind == "int" else self.dec_expr)(scope, 1)
            return f"{e} {op} {self.lit_for(col)}", ()
        return f"{col.sql} {op} {self.lit_for(col)}", ()

    def special(self, scope):
        c = self.pick(["in", "notin", "between", "notbetween", "like", "notlike", "isnull", "isnotnull", "bool"])
        if c in ("in", "notin"):
            col = self.pick([x for x in scope if x.kind in ("int", "text", "dec")])
            lits = sorted({self.lit_for(col) for _ in range(self.r.randint(2, 4))})
            return f"{col.sql} {'NOT ' if c == 'notin' else ''}IN ({', '.join(lits)})", ("in",)
        if c in ("between", "notbetween"):
            col = self.pick([x for x in scope if x.kind in ("int", "dec", "date")])
            a, b = sorted([self.lit_for(col), self.lit_for(col)], key=_lit_order)
            return f"{col.sql} {'NOT ' if c == 'notbetween' else ''}BETWEEN {a} AND {b}", ("between",)
        if c in ("like", "notlike"):
            col = self.of(scope, "text")
            if not col:
                return self.compare(scope)
            word = self.pick(["apple", "pear", "kiwi", "plum", "lime", "melon", "grape", "first", "gift", "rush",
                              "Oslo", "Bergen"])
            pattern = self.pick([word[0] + "%", "%" + word[-2:], "%" + word[1:3] + "%", "_" + word[1] + "%",
                                 word[:2] + "_" * (len(word) - 2)])
            return f"{col.sql} {'NOT ' if c == 'notlike' else ''}LIKE '{pattern}'", ("like",)
        if c in ("isnull", "isnotnull"):
            cols = [x for x in scope if x.nullable]
            if not cols:
                return self.compare(scope)
            return f"{self.pick(cols).sql} IS {'NOT ' if c == 'isnotnull' else ''}NULL", ("is",)
        b = self.of(scope, "bool")
        if not b:
            return self.compare(scope)
        return (f"NOT {b.sql}" if self.chance(0.4) else b.sql), ("boolean",)

    def pred(self, scope, depth=0):
        """A condition; the features say which constructs it uses."""
        if depth < 2 and self.chance(0.35):
            a, fa = self.pred(scope, depth + 1)
            b, fb = self.pred(scope, depth + 1)
            s = f"{a} {self.pick(['AND', 'OR'])} {b}"
            if self.chance(0.3):
                s = f"NOT ({s})" if self.chance(0.4) else f"({s})"
            return s, fa + fb
        if self.chance(0.5):
            return self.special(scope)
        return self.compare(scope)

    # ---------------------------------------------------------------- select lists and orderings

    def fresh(self):
        self.n_alias += 1
        return f"x{self.n_alias}"

    def items(self, scope, n, exprs=0.5):
        out, names = [], set()
        for _ in range(n):
            if self.chance(exprs):
                sql, kind, nullable = self.expr(scope)
                out.append(Item(sql, self.fresh(), kind, nullable))
            else:
                c = self.pick(scope)
                name = c.name if c.name not in names else self.fresh()
                out.append(Item(c.sql, name, c.kind, c.nullable, c.unique))
            names.add(out[-1].name)
        return out

    def order(self, items, limit=0.3, force=False):
        """An ORDER BY that fixes the order of every row, or nothing when none can; LIMIT only with one."""
        keys = [it for it in items if it.unique and not it.nullable]
        if keys:
            k = self.pick(keys)
            by = [f"{self.pick([k.name, str(items.index(k) + 1)])}{self.pick(['', ' DESC', ' ASC'])}"]
        elif items and all(not it.nullable for it in items):
            idx = list(range(len(items)))
            self.r.shuffle(idx)
            by = [f"{self.pick([str(i + 1), items[i].name])}{self.pick(['', ' DESC'])}" for i in idx]
        else:
            return "", ()
        if not force and not self.chance(0.75):
            return "", ()
        s = " ORDER BY " + ", ".join(by)
        if self.chance(limit):
            s += f" LIMIT {self.r.randint(1, 5)}"
            if self.chance(0.4):
                s += f" OFFSET {self.r.randint(1, 3)}"
            return s, ("order", "limit")
        return s, ("order",)

    def select(self, items):
        return ", ".join(it.text() for it in items)

    # ---------------------------------------------------------------- query shapes: (sql, features)

    def one_table(self):
        table = self.pick(["items", "items", "orders", "shops"])
        alias = ALIASES[table]
        if self.chance(0.5):
            return table, table, columns(table, "")
        return table, f"{table} AS {alias}" if self.chance(0.5) else f"{table} {alias}", columns(table, alias)

    def q_filter(self):
        _, src, scope = self.one_table()
        items = self.items(scope, self.r.randint(1, 4), exprs=0.3)
        w, f = self.pred(scope)
        o, fo = self.order(items)
        return f"SELECT {self.select(items)} FROM {src} WHERE {w}{o}", ("filter",) + f + fo

    def q_predicates(self):
        _, src, scope = self.one_table()
        items = self.items(scope, self.r.randint(1, 3), exprs=0.2)
        w, f = self.special(scope)
        if self.chance(0.5):
            w2, f2 = self.special(scope)
            w, f = f"{w} {self.pick(['AND', 'OR'])} {w2}", f + f2
        o, fo = self.order(items)
        return f"SELECT {self.select(items)} FROM {src} WHERE {w}{o}", ("predicates",) + f + fo

    def q_case_cast(self):
        _, src, scope = self.one_table()
        items = self.items(scope, 1, exprs=0)
        feats = []
        for _ in range(self.r.randint(1, 2)):
            if self.chance(0.5):
                col = self.pick([c for c in scope if c.kind in ("int", "text")])
                whens = sorted({self.lit_for(col) for _ in range(self.r.randint(1, 3))})
                body = " ".join(f"WHEN {w} THEN '{chr(97 + n)}'" for n, w in enumerate(whens))
                els = " ELSE 'other'" if self.chance(0.7) else ""
                items.append(Item(f"CASE {col.sql} {body}{els} END", self.fresh(), "text",
                                  not els or col.nullable))
                feats.append("case")
            elif self.chance(0.5):
                p, fp = self.pred(scope, 1)
                a, kind, an = self.expr(scope, self.pick(["int", "text"]), 1)
                b = "0" if kind == "int" else "'none'"
                items.append(Item(f"CASE WHEN {p} THEN {a} ELSE {b} END", self.fresh(), kind, an))
                feats += ["case", *fp]
            else:
                col = self.pick([c for c in scope if c.kind in ("int", "dec", "text")])
                to = self.pick({"int": ["DECIMAL(10,2)", "VARCHAR(20)", "DOUBLE PRECISION", "REAL"],
                                "dec": ["INTEGER", "VARCHAR(20)", "DECIMAL(10,1)", "DOUBLE PRECISION"],
                                "text": ["VARCHAR(5)", "CHAR(3)"]}[col.kind])
                kind = {"DECIMAL": "dec", "VARCHAR": "text", "CHAR": "text", "DOUBLE": "dec", "REAL": "dec",
                        "INTEGER": "int"}[to.split("(")[0].split()[0]]
                items.append(Item(f"CAST({col.sql} AS {to})", self.fresh(), kind, col.nullable))
                feats.append("cast")
        o, fo = self.order(items)
        where = ""
        if self.chance(0.4):
            w, fw = self.pred(scope)
            where = f" WHERE {w}"
            feats += fw
        return f"SELECT {self.select(items)} FROM {src}{where}{o}", tuple(feats) + fo

    def join_pair(self, kind="JOIN"):
        """Two or three tables joined on their keys: (FROM text, scope)."""
        c = self.pick(["items-shops", "orders-items", "orders-items-shops", "self"])
        left_null = kind in ("RIGHT JOIN", "FULL JOIN")
        right_null = kind in ("LEFT JOIN", "FULL JOIN")
        if c == "items-shops":
            scope = columns("items", "i", left_null) + columns("shops", "s", right_null, unique=False)
            return f"items i {kind} shops s ON i.shop_id = s.id", scope
        if c == "orders-items":
            scope = columns("orders", "o", left_null) + columns("items", "i", right_null, unique=False)
            return f"orders o {kind} items i ON o.item_id = i.id", scope
        if c == "orders-items-shops":
            second = self.pick(["JOIN", "LEFT JOIN"])
            scope = (columns("orders", "o", left_null) + columns("items", "i", right_null, unique=False)
                     + columns("shops", "s", right_null or second == "LEFT JOIN", unique=False))
            return f"orders o {kind} items i ON o.item_id = i.id {second} shops s ON i.shop_id = s.id", scope
        scope = columns("items", "i", left_null, unique=False) + columns("items", "j", right_null, unique=False)
        return f"items i {kind} items j ON i.shop_id = j.shop_id AND i.id < j.id", scope

    def q_join(self):
        if self.chance(0.2):
            scope = columns("items", "i", unique=False) + columns("shops", "s", unique=False)
            src, feats = "items i CROSS JOIN shops s", ("cross join",)
        else:
            src, scope = self.join_pair(self.pick(["JOIN", "INNER JOIN"]))
            feats = ("join",)
        items = self.items(scope, self.r.randint(2, 4), exprs=0.3)
        w, f = self.pred(scope) if self.chance(0.7) or "CROSS" in src else ("", ())
        o, fo = self.order(items)
        return f"SELECT {self.select(items)} FROM {src}{' WHERE ' + w if w else ''}{o}", feats + f + fo

    def q_outer_join(self):
        kind = self.pick(["LEFT JOIN", "LEFT JOIN", "LEFT OUTER JOIN", "RIGHT JOIN", "FULL JOIN"])
        src, scope = self.join_pair(kind.replace("OUTER ", ""))
        src = src.replace(kind.replace("OUTER ", ""), kind, 1)
        items = self.items(scope, self.r.randint(2, 3), exprs=0.3)
        w, f = self.pred(scope) if self.chance(0.5) else ("", ())
        o, fo = self.order(items)
        return f"SELECT {self.select(items)} FROM {src}{' WHERE ' + w if w else ''}{o}", ("outer join",) + f + fo

    def aggregate_items(self, scope, grouped):
        out = []
        for _ in range(self.r.randint(1, 3)):
            fn = self.pick(["COUNT(*)", "COUNT", "SUM", "MIN", "MAX", "AVG", "COUNT DISTINCT"])
            if fn == "COUNT(*)":
                out.append(Item("COUNT(*)", self.fresh(), "int", False))
                continue
            kinds = ("int", "dec") if fn in ("SUM", "AVG") else ("int", "dec", "text", "date")
            col = self.pick([c for c in scope if c.kind in kinds])
            if fn == "COUNT":
                out.append(Item(f"COUNT({col.sql})", self.fresh(), "int", False))
            elif fn == "COUNT DISTINCT":
                out.append(Item(f"COUNT(DISTINCT {col.sql})", self.fresh(), "int", False))
            else:
                out.append(Item(f"{fn}({col.sql})", self.fresh(), col.kind, col.nullable or not grouped))
        return out

    def q_aggregate(self):
        if self.chance(0.4):
            src, scope = self.join_pair(self.pick(["JOIN", "LEFT JOIN"]))
        else:
            _, src, scope = self.one_table()
        feats = ["aggregate"]
        where = ""
        if self.chance(0.4):
            w, fw = self.pred(scope)
            where, feats = f" WHERE {w}", feats + list(fw)
        if self.chance(0.15):
            aggs = self.aggregate_items(scope, grouped=False)
            return f"SELECT {self.select(aggs)} FROM {src}{where}", tuple(feats)
        groupable = [c for c in scope if c.kind in ("int", "text", "date", "bool") and not c.unique]
        keys = [self.pick(groupable)]
        if self.chance(0.3):
            other = self.pick(groupable)
            if other != keys[0]:
                keys.append(other)
        key_items = [Item(k.sql, k.name if k.alias == "" else self.fresh(), k.kind, k.nullable) for k in keys]
        aggs = self.aggregate_items(scope, grouped=True)
        items = key_items + aggs
        feats.append("group by")
        having = ""
        if self.chance(0.5):
            h = self.pick(["COUNT(*) > 1", "COUNT(*) >= 2", f"SUM({self.pick([c.sql for c in scope if c.kind == 'int'])}) > 3",
                           f"MAX({self.pick([c.sql for c in scope if c.kind in ('int', 'dec')])}) < 10",
                           f"MIN({self.pick([c.sql for c in scope if c.kind in ('int', 'dec')])}) > 0"])
            having = f" HAVING {h}"
            feats.append("having")
        o, fo = self.order(items)
        group = ", ".join(k.sql for k in keys)
        return f"SELECT {self.select(items)} FROM {src}{where} GROUP BY {group}{having}{o}", tuple(feats) + fo

    def q_subquery(self):
        c = self.pick(["scalar-where", "in-sub", "exists", "not-exists", "scalar-select", "not-in-sub"])
        scope = columns("items", "i")
        items = self.items(scope, self.r.randint(1, 3), exprs=0.2)
        if c == "scalar-where":
            col = self.pick([x for x in scope if x.kind in ("int", "dec")])
            fn = self.pick(["AVG", "MAX", "MIN"])
            inner_w = f" WHERE j.shop_id = i.shop_id" if self.chance(0.4) else ""
            w = f"i.{col.name} {self.pick(['>', '<', '>=', '='])} (SELECT {fn}(j.{col.name}) FROM items j{inner_w})"
        elif c in ("in-sub", "not-in-sub"):
            inner, _ = self.pred(columns("shops", "s"), 1)
            neg = "NOT " if c == "not-in-sub" else ""
            if self.chance(0.5):
                w = f"i.shop_id {neg}IN (SELECT s.id FROM shops s WHERE {inner})"
            else:
                w = f"i.id {neg}IN (SELECT o.item_id FROM orders o WHERE o.amount {self.pick(['>', '<', '>='])} {self.r.randint(1, 6)})"
        elif c in ("exists", "not-exists"):
            inner, _ = self.pred(columns("orders", "o"), 1)
            w = f"{'NOT ' if c == 'not-exists' else ''}EXISTS (SELECT 1 FROM orders o WHERE o.item_id = i.id AND {inner})"
        else:
            fn = self.pick(["COUNT(*)", "SUM(o.amount)", "MAX(o.placed)"])
            items.append(Item(f"(SELECT {fn} FROM orders o WHERE o.item_id = i.id)", self.fresh(),
                              "int", fn != "COUNT(*)"))
            w = ""
        o, fo = self.order(items)
        return f"SELECT {self.select(items)} FROM items i{' WHERE ' + w if w else ''}{o}", ("subquery",) + fo

    def q_derived(self):
        c = self.pick(["agg", "filter"])
        if c == "agg":
            key = self.pick(["shop_id", "in_stock"])
            fn = self.pick(["COUNT(*)", "SUM(qty)", "MAX(price)", "MIN(qty)"])
            inner = f"SELECT {key}, {fn} AS v FROM items GROUP BY {key}"
            scope = [Col("d", key, "int" if key == "shop_id" else "bool", key == "shop_id"),
                     Col("d", "v", "dec" if "price" in fn else "int", False)]
        else:
            w, _ = self.pred(columns("items", ""))
            inner = f"SELECT id, name, price, qty FROM items WHERE {w}"
            scope = [Col("d", "id", "int", False, True), Col("d", "name", "text", False),
                     Col("d", "price", "dec", False), Col("d", "qty", "int", False)]
        items = self.items(scope, self.r.randint(1, 3), exprs=0.3)
        w2 = ""
        if self.chance(0.5):
            p, _ = self.compare(scope)
            w2 = f" WHERE {p}"
        o, fo = self.order(items)
        return f"SELECT {self.select(items)} FROM ({inner}) AS d{w2}{o}", ("derived table",) + fo

    def q_cte(self):
        c = self.pick(["agg-join", "filter", "two", "recursive"])
        if c == "agg-join":
            fn = self.pick(["SUM(amount)", "COUNT(*)", "MAX(amount)"])
            sql = (f"WITH t AS (SELECT item_id, {fn} AS total FROM orders GROUP BY item_id) "
                   f"SELECT i.name, t.total FROM t JOIN items i ON i.id = t.item_id")
            items = [Item("i.name", "name", "text", False), Item("t.total", "total", "int", False)]
            if self.chance(0.5):
                sql += f" WHERE t.total {self.pick(['>', '>=', '<'])} {self.r.randint(1, 6)}"
        elif c == "filter":
            w, _ = self.pred(columns("items", ""))
            scope = columns("items", "c")
            items = self.items(scope, self.r.randint(1, 3), exprs=0.3)
            sql = f"WITH c AS (SELECT * FROM items WHERE {w}) SELECT {self.select(items)} FROM c"
        elif c == "two":
            sql = ("WITH a AS (SELECT shop_id, COUNT(*) AS n FROM items GROUP BY shop_id), "
                   f"b AS (SELECT id, city FROM shops WHERE {self.pred(columns('shops', ''), 1)[0]}) "
                   "SELECT b.city, a.n FROM a JOIN b ON a.shop_id = b.id")
            items = [Item("b.city", "city", "text", False), Item("a.n", "n", "int", False)]
        else:
            top = self.r.randint(3, 8)
            sql = (f"WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < {top}) "
                   f"SELECT n.k, i.name FROM n {self.pick(['JOIN', 'LEFT JOIN'])} items i ON i.id = n.k * "
                   f"{self.r.randint(1, 2)}")
            items = [Item("n.k", "k", "int", False, True), Item("i.name", "name", "text", True)]
        o, fo = self.order(items)
        return sql + o, ("cte",) + fo

    def q_setop(self):
        op = self.pick(["UNION", "UNION ALL", "INTERSECT", "EXCEPT"])
        c = self.pick(["names", "ids", "cities"])
        if c == "names":
            a, _ = self.pred(columns("items", ""), 1)
            b, _ = self.pred(columns("items", ""), 1)
            sql = f"SELECT name FROM items WHERE {a} {op} SELECT name FROM items WHERE {b}"
        elif c == "ids":
            a, _ = self.pred(columns("items", ""), 1)
            sql = f"SELECT id FROM items WHERE {a} {op} SELECT item_id FROM orders WHERE amount > {self.r.randint(1, 4)}"
        else:
            a, _ = self.pred(columns("shops", ""), 1)
            sql = f"SELECT city FROM shops WHERE {a} {op} SELECT city FROM shops WHERE id > {self.r.randint(1, 3)}"
        if self.chance(0.6):
            sql += f" ORDER BY 1{self.pick(['', ' DESC'])}"
            if self.chance(0.3):
                sql += f" LIMIT {self.r.randint(1, 4)}"
        return sql, ("set operation",)

    def q_window(self):
        table = self.pick(["items", "orders"])
        scope = columns(table, "")
        part_cols = [c.name for c in scope if c.kind in ("int", "bool") and not c.unique]
        order_cols = [c.name for c in scope if not c.nullable and c.kind in ("int", "dec", "date") and not c.unique]
        over_part = f"PARTITION BY {self.pick(part_cols)} " if self.chance(0.6) else ""
        by = self.pick(order_cols)
        fn = self.pick(["ROW_NUMBER()", "RANK()", "DENSE_RANK()", "SUM", "COUNT(*)", "LAG", "LEAD", "MAX", "AVG"])
        if fn == "ROW_NUMBER()":
            over, kind, nullable = f"OVER ({over_part}ORDER BY {by}{self.pick(['', ' DESC'])}, id)", "int", False
        elif fn in ("RANK()", "DENSE_RANK()"):
            over, kind, nullable = f"OVER ({over_part}ORDER BY {by}{self.pick(['', ' DESC'])})", "int", False
        elif fn in ("LAG", "LEAD"):
            col = self.pick([c.name for c in scope if c.kind in ("int", "dec", "text") and not c.nullable])
            fn = f"{fn}({col})"
            over, kind, nullable = f"OVER ({over_part}ORDER BY id)", "int", True
        elif fn == "COUNT(*)":
            over, kind, nullable = f"OVER ({over_part.strip()})", "int", False
        else:
            col = self.pick([c.name for c in scope if c.kind in ("int", "dec") and not c.nullable])
            fn = f"{fn}({col})"
            over = f"OVER ({over_part}ORDER BY {by})" if self.chance(0.5) else f"OVER ({over_part.strip()})"
            kind, nullable = "dec", False
        items = [Item("id", "id", "int", False, True)] + self.items(scope, self.r.randint(0, 1), exprs=0)
        items.append(Item(f"{fn} {over.replace('( ', '(')}", self.fresh(), kind, nullable))
        o, fo = self.order(items, force=self.chance(0.5))
        return f"SELECT {self.select(items)} FROM {table}{o}", ("window",) + fo

    def q_strings(self):
        table = self.pick(["items", "items", "orders", "shops"])
        scope = columns(table, "")
        items = []
        for _ in range(self.r.randint(1, 3)):
            sql, nullable = self.text_expr(scope)
            items.append(Item(sql, self.fresh(), "text", nullable))
        w = ""
        if self.chance(0.5):
            p, _ = self.pred(scope, 1)
            w = f" WHERE {p}"
        o, fo = self.order(items)
        return f"SELECT {self.select(items)} FROM {table}{w}{o}", ("string function",) + fo

    def q_dates(self):
        table = self.pick(["items", "orders", "shops"])
        scope = columns(table, "")
        items = [Item("id", "id", "int", False, True)]
        for _ in range(self.r.randint(1, 2)):
            c = self.pick(["expr", "extract", "compare"])
            if c == "extract":
                d = self.of(scope, "date")
                items.append(Item(f"EXTRACT({self.pick(['YEAR', 'MONTH', 'DAY'])} FROM {d.sql})", self.fresh(),
                                  "int", d.nullable))
            else:
                s, n = self.date_expr(scope)
                items.append(Item(s, self.fresh(), "date", n))
        d = self.of(scope, "date")
        w = f" WHERE {d.sql} {self.pick(['<', '>=', '>', '<='])} {self.lit_for(d)}" if self.chance(0.6) else ""
        o, fo = self.order(items)
        return f"SELECT {self.select(items)} FROM {table}{w}{o}", ("date function",) + fo

    def q_distinct_limit(self):
        _, src, scope = self.one_table()
        cols = [c for c in scope if not c.unique]
        items = []
        for _ in range(self.r.randint(1, 2)):
            c = self.pick(cols)
            if c.name not in [it.name for it in items]:
                items.append(Item(c.sql, c.name, c.kind, c.nullable))
        w = ""
        if self.chance(0.4):
            p, _ = self.pred(scope)
            w = f" WHERE {p}"
        o, fo = self.order(items, limit=0.6)
        return f"SELECT DISTINCT {self.select(items)} FROM {src}{w}{o}", ("distinct",) + fo

    # ---------------------------------------------------------------- the stream

    def next(self):
        """The next query and its features."""
        shape = self.shapes[self.count % len(self.shapes)]
        self.count += 1
        self.n_alias = 0
        sql, feats = shape()
        return sql, tuple(dict.fromkeys(feats))


def _lit_order(lit):
    t = lit.replace("DATE ", "").strip("'")
    try:
        return (0, float(t), "")
    except ValueError:
        return (1, 0.0, t)
