// The tables a statement refers to, without its own common table expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/ast/table_names.hpp"

namespace vernatic {
namespace {

using Names = std::vector<std::string>;

TableRef ref(const char* name) {
  TableRef t;
  t.name.name = name;
  return t;
}

Expression table(const char* name) { return Expression::make<Kind::Table>(ref(name)); }

Expression select_from(std::vector<Expression> tables, std::optional<With> with = std::nullopt) {
  Select s;
  s.expressions.push_back(Expression::make<Kind::Star>());
  From f;
  f.expressions = std::move(tables);
  s.from = std::move(f);
  s.with = std::move(with);
  return Expression::make<Kind::Select>(std::move(s));
}

std::vector<Expression> list(std::initializer_list<const char*> names) {
  std::vector<Expression> out;
  for (const char* n : names) out.push_back(table(n));
  return out;
}

With with_cte(const char* alias, Expression body) {
  With w;
  Cte c;
  c.alias.name = alias;
  c.this_ = std::move(body);
  w.ctes.push_back(std::move(c));
  return w;
}

TEST(TableNames, Cases) {
  struct Case {
    const char* name;
    Expression stmt;
    Names want;
  };
  std::vector<Case> cases;
  {
    // WITH c AS (SELECT * FROM t) SELECT * FROM c JOIN u ON true
    Select s;
    From f;
    f.expressions.push_back(table("c"));
    s.from = std::move(f);
    Join j;
    j.this_ = table("u");
    j.on = Expression::make<Kind::Boolean>(BooleanLiteral{true});
    s.joins.push_back(std::move(j));
    s.with = with_cte("c", select_from(list({"t"})));
    // in walk order: the FROM and JOIN tables come before the WITH bodies
    cases.push_back({"cte names are hidden", Expression::make<Kind::Select>(std::move(s)), {"u", "t"}});
  }
  cases.push_back({"duplicates stay", select_from(list({"t", "t"})), {"t", "t"}});
  cases.push_back({"cte match is case-sensitive", select_from(list({"C"}), with_cte("c", select_from(list({"t"})))),
                   {"C", "t"}});
  {
    // a CTE defined in a nested query hides the name in that query only: the outer x is the table
    Subquery sq;
    sq.this_ = select_from(list({"x"}), with_cte("x", select_from(list({"base"}))));
    cases.push_back({"nested cte leaves the outer table",
                     select_from([&] {
                       std::vector<Expression> v = list({"x"});
                       v.push_back(Expression::make<Kind::Subquery>(std::move(sq)));
                       return v;
                     }()),
                     {"x", "base"}});
  }
  {
    // UPDATE a SET x = 1 FROM b
    Update u;
    u.table = ref("a");
    u.set.emplace_back(Identifier{}, Expression::integer_literal(1));
    From f;
    f.expressions.push_back(table("b"));
    u.from_clause = std::move(f);
    u.extra_tables.push_back(ref("e"));
    cases.push_back({"update target, extra tables, then from", Expression::make<Kind::Update>(std::move(u)),
                     {"a", "e", "b"}});
  }
  {
    Delete d;
    d.table = ref("d");
    d.using_.push_back(ref("us"));
    cases.push_back({"delete target and using", Expression::make<Kind::Delete>(std::move(d)), {"d", "us"}});
  }
  {
    Insert i;
    i.table = ref("target");
    i.query = select_from(list({"src"}));
    cases.push_back({"insert target then query", Expression::make<Kind::Insert>(std::move(i)), {"target", "src"}});
  }
  {
    // CREATE TABLE n AS SELECT * FROM s
    CreateTable ct;
    ct.name = ref("n");
    ct.as_select = select_from(list({"s"}));
    ct.with_cte = with_cte("w", select_from(list({"wt"})));
    cases.push_back({"create table as", Expression::make<Kind::CreateTable>(std::move(ct)), {"n", "s", "wt"}});
  }
  {
    Cache c;
    c.table.name = "cached";
    cases.push_back({"cache", Expression::make<Kind::Cache>(std::move(c)), {"cached"}});
    Uncache u;
    u.table.name = "gone";
    cases.push_back({"uncache", Expression::make<Kind::Uncache>(std::move(u)), {"gone"}});
    CreateSynonym s;
    s.name = ref("syn");
    s.target = ref("real");
    cases.push_back({"synonym", Expression::make<Kind::CreateSynonym>(std::move(s)), {"syn", "real"}});
  }
  cases.push_back({"empty names are skipped", select_from(list({""})), {}});
  {
    // WITH t AS (SELECT * FROM u) SELECT * FROM s2.t
    std::vector<Expression> from;
    TableRef qualified = ref("t");
    qualified.schema = Identifier{};
    qualified.schema->name = "s2";
    from.push_back(Expression::make<Kind::Table>(std::move(qualified)));
    cases.push_back({"a schema-qualified name is a table's", select_from(std::move(from), with_cte("t", select_from(list({"u"})))),
                     {"t", "u"}});
  }
  const WithKey exact = [](const Identifier& id) { return std::string(id.name.str()); };
  for (auto& c : cases) EXPECT_EQ(referenced_table_names(c.stmt, exact, {}), c.want) << c.name;
  // The caller's key decides which names meet.
  const WithKey folded = [](const Identifier& id) {
    std::string s(id.name.str());
    for (char& ch : s) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    return s;
  };
  EXPECT_EQ(referenced_table_names(select_from(list({"C"}), with_cte("c", select_from(list({"t"})))), folded, {}),
            Names{"t"});
}

// WITH t AS (SELECT * FROM t) SELECT * FROM t: the body reads table t unless the query recurses,
// under RECURSIVE or in a dialect that recurses without the keyword.
TEST(TableNames, BodyReadingItsOwnName) {
  const WithKey exact = [](const Identifier& id) { return std::string(id.name.str()); };
  struct Case {
    bool recursive, unmarked_recursion;
    Names want;
  };
  for (const Case& c : {Case{false, false, {"t"}}, Case{false, true, {}}, Case{true, false, {}}}) {
    With w = with_cte("t", select_from(list({"t"})));
    w.recursive = c.recursive;
    WithView view;
    view.unmarked_recursion = c.unmarked_recursion;
    EXPECT_EQ(referenced_table_names(select_from(list({"t"}), std::move(w)), exact, view), c.want)
        << c.recursive << c.unmarked_recursion;
  }
}

// WITH [RECURSIVE] a AS (SELECT * FROM b), b AS (SELECT * FROM u) SELECT * FROM a: b in a's body is
// the later entry only where the engine reads entries after a body.
TEST(TableNames, BodyReadingALaterEntry) {
  const WithKey exact = [](const Identifier& id) { return std::string(id.name.str()); };
  struct Case {
    bool recursive, later_under_recursive, later_always;
    Names want;
  };
  for (const Case& c : {Case{true, true, false, {"u"}}, Case{true, false, false, {"b", "u"}},
                        Case{false, true, false, {"b", "u"}}, Case{false, false, true, {"u"}}}) {
    With w = with_cte("a", select_from(list({"b"})));
    w.ctes.push_back(std::move(with_cte("b", select_from(list({"u"}))).ctes.front()));
    w.recursive = c.recursive;
    WithView view;
    view.later_under_recursive = c.later_under_recursive;
    view.later_always = c.later_always;
    EXPECT_EQ(referenced_table_names(select_from(list({"a"}), std::move(w)), exact, view), c.want)
        << c.recursive << c.later_under_recursive << c.later_always;
  }
}

}  // namespace
}  // namespace vernatic
