// Parser: statement loop, expression levels, SELECT clauses, errors and deep nesting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/parser/parser.hpp"
#include "sql/worker.hpp"

namespace vernatic {
namespace {

// Declared early because list and shape call each other: a node with several children is rendered
// through list, which calls shape for each child.
std::string shape(const Expression& e);

// A quoted name is printed in double quotes whichever quote character the dialect uses, and a
// quote inside the name is not doubled. The name a"b therefore appears as "a"b" in the expected
// strings.
std::string ident_text(const Identifier& id) { return id.quoted ? "\"" + id.name + "\"" : id.name.str(); }

std::string list(const std::vector<Expression>& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + shape(v[i]);
  return out;
}

// Joins the parts that are present with dots. In db..t the schema is set but has no text, so both
// dots appear. The explicit_as flag decides between "t AS x" and "t x". Column aliases,
// partitions, hints and FINAL are not printed, so the tests for those read the TableRef fields
// directly.
std::string table_text(const TableRef& t) {
  std::string out;
  if (t.catalog) out += ident_text(*t.catalog) + ".";
  if (t.schema) out += ident_text(*t.schema) + ".";
  out += ident_text(t.name);
  if (t.alias) out += (t.alias_explicit_as ? " AS " : " ") + ident_text(*t.alias);
  return out;
}

// A compact rendering of the parts of a tree the tests look at.
std::string shape(const Expression& e) {
  // Tests run from top to bottom and the first match returns, so a kind with a rendering of its
  // own must be tested before the shared payload structs and the kind_name fallback at the end.
  if (const auto* c = e.get_if<Kind::Column>())
    return (c->table() ? ident_text(*c->table()) + "." : std::string()) + ident_text(c->name) + (c->join_mark() ? "(+)" : "");
  if (const auto* l = e.get_if<Kind::Literal>()) {
    // The text is printed as stored, with no escaping, so the SQL literal 'it''s' is expected as
    // 'it's'.
    if (const auto* s = l->get_if<Literal::String>()) return "'" + s->_0 + "'";
    if (const auto* n = l->get_if<Literal::Number>()) return n->_0;
    // Other literals show just their variant name, such as HexString or HexNumber. Tests can tell
    // the variants apart this way, but don't see the value.
    return std::string(l->variant_name());
  }
  if (const auto* id = e.get_if<Kind::Identifier>()) return "Id(" + ident_text(*id) + ")";
  if (const auto* s = e.get_if<Kind::Star>()) return (s->table ? ident_text(*s->table) + "." : std::string()) + "*";
  // An alias may have column names and an empty name of its own. "a AS (x, y)" then comes out as
  // the expression, " AS ", nothing for the name, and "(x, y)".
  if (const auto* a = e.get_if<Kind::Alias>()) {
    std::string cols;
    for (const auto& c : a->column_aliases) cols += (cols.empty() ? "" : ", ") + ident_text(c);
    return shape(a->this_) + " AS " + ident_text(a->alias) + (cols.empty() ? "" : "(" + cols + ")");
  }
  if (const auto* t = e.get_if<Kind::Table>()) return "Table(" + table_text(*t) + ")";
  if (const auto* p = e.get_if<Kind::Paren>()) return "Paren(" + shape(p->this_) + ")";
  if (const auto* t = e.get_if<Kind::Tuple>()) return "Tuple(" + list(t->expressions) + ")";
  if (const auto* s = e.get_if<Kind::Subquery>()) return "Subquery(" + shape(s->this_) + ")";
  if (const auto* b = e.get_if<Kind::Boolean>()) return b->value ? "TRUE" : "FALSE";
  if (const auto* x = e.get_if<Kind::Xor>()) return "Xor(" + shape(*x->this_) + ", " + shape(*x->expression) + ")";
  if (const auto* f = e.get_if<Kind::Function>()) return f->name + (f->no_parens ? "" : "(" + list(f->args) + ")");
  // Prints the name of the target type without its precision or time zone; the timestamp tests
  // read those from the DataType itself.
  if (const auto* c = e.get_if<Kind::Cast>()) return "Cast(" + shape(c->this_) + " AS " + c->to.variant_name() + ")";
  if (const auto* a = e.get_if<Kind::AtTimeZone>()) return "AtTimeZone(" + shape(a->this_) + ", " + shape(a->zone) + ")";
  if (const auto* q = e.get_if<Kind::Any>()) return "Any(" + shape(q->this_) + ", " + shape(q->subquery) + ")";
  if (const auto* q = e.get_if<Kind::All>()) return "All(" + shape(q->this_) + ", " + shape(q->subquery) + ")";
  if (const auto* a = e.get_if<Kind::Annotated>()) {
    std::string out = "Annotated(" + shape(a->this_);
    for (const auto& c : a->trailing_comments) out += ", [" + c + "]";
    return out + ")";
  }
  // Prints the style and then just the fields that are set. An expected string such as "Param
  // Colon index=1" therefore also proves that no name, quoting flag or expression was recorded.
  if (const auto* p = e.get_if<Kind::Parameter>()) {
    std::string out = std::string("Param ") + debug_string(p->style);
    if (p->name) out += " name=" + *p->name;
    if (p->index) out += " index=" + std::to_string(*p->index);
    if (p->quoted) out += " quoted";
    if (p->string_quoted) out += " string_quoted";
    if (p->expression) out += " expression=" + *p->expression;
    return out;
  }
  if (e.is(Kind::Placeholder)) return "?";
  if (const auto* p = e.get_if<Kind::Prior>()) return "Prior(" + shape(p->this_) + ")";
  // The third part appears when a false value is present. For "c ? 1" the parser supplies a Null
  // there, so the expected string still has three parts.
  if (const auto* f = e.get_if<Kind::IfFunc>())
    return "If(" + shape(f->condition) + ", " + shape(f->true_value) + (f->false_value ? ", " + shape(*f->false_value) : "") + ")";
  if (const auto* l = e.get_if<Kind::Lambda>()) {
    std::string ps;
    for (const auto& p : l->parameters) ps += (ps.empty() ? "" : ", ") + ident_text(p);
    return "Lambda((" + ps + ") -> " + shape(l->body) + ")";
  }
  if (const auto* j = e.get_if<Kind::JSONCast>()) {
    std::string to;
    // A borrowed pointer that walks down the nested array types without copying them. For x[][]
    // the loop writes "Array(Array(", the element type adds "Json", and the scan below then closes
    // what was opened.
    const DataType* t = &j->to;
    while (const auto* arr = std::get_if<DataType::Array>(&t->v)) {
      to += "Array(";
      t = &*arr->element_type;
    }
    to += t->variant_name();
    // Appends one ")" for each "Array(" in the text. The string grows while it is being scanned,
    // but an added ")" can't begin another match, so the loop ends: "Array(Array(Json" becomes
    // "Array(Array(Json))".
    for (std::size_t i = 0; i < to.size(); ++i)
      if (to.compare(i, 6, "Array(") == 0) to += ")";
    return "JSONCast(" + shape(j->this_) + ", " + to + ")";
  }
  if (const auto* a = e.get_if<Kind::AtIndex>()) return "AtIndex(" + shape(a->this_) + ", " + shape(a->expression) + ")";
  // From here on one payload struct can serve several kinds, so the printed name comes from
  // kind_name instead of being fixed in the branch. Operators such as Add and Eq need no branch of
  // their own.
  if (const auto* b = e.get_as<BinaryOp>()) return std::string(e.kind_name()) + "(" + shape(b->left) + ", " + shape(b->right) + ")";
  if (const auto* b = e.get_as<BinaryFunc>()) return std::string(e.kind_name()) + "(" + shape(b->this_) + ", " + shape(b->expression) + ")";
  if (const auto* u = e.get_as<UnaryOp>()) return std::string(e.kind_name()) + "(" + shape(u->this_) + ")";
  if (const auto* u = e.get_as<UnaryFunc>()) return std::string(e.kind_name()) + "(" + shape(u->this_) + ")";
  // The square brackets mark a variable argument list, so Coalesce([a, b]) can't be mistaken for a
  // node with two fixed operands.
  if (const auto* v = e.get_as<VarArgFunc>()) return std::string(e.kind_name()) + "([" + list(v->expressions) + "])";
  if (const auto* u = e.get_if<Kind::Union>()) return std::string("Union") + (u->all ? " ALL" : "") + "(" + shape(u->left) + ", " + shape(u->right) + ")";
  if (const auto* u = e.get_if<Kind::Intersect>()) return "Intersect(" + shape(u->left) + ", " + shape(u->right) + ")";
  if (const auto* u = e.get_if<Kind::Except>()) return "Except(" + shape(u->left) + ", " + shape(u->right) + ")";
  // Clauses are printed in a fixed order, not in source order: "OFFSET 5 ROWS LIMIT 3" is expected
  // as "LIMIT 3 OFFSET 5 ROWS". TOP, INTO, FETCH, SAMPLE, CONNECT BY, LIMIT BY and the set of
  // GROUP BY flags are not printed, so a matching string says nothing about them and their tests
  // look at the Select fields.
  if (const auto* s = e.get_if<Kind::Select>()) {
    std::string out = "SELECT ";
    if (s->distinct) out += "DISTINCT ";
    out += list(s->expressions);
    if (s->from) out += " FROM " + list(s->from->expressions);
    for (const auto& j : s->joins) {
      out += std::string(" ") + debug_string(j.kind) + " JOIN " + shape(j.this_);
      if (j.on) out += " ON " + shape(*j.on);
      // A join prints its ON condition and its USING list independently, so if both were set on
      // one node, both would show in the string.
      if (!j.using_.empty()) {
        out += " USING(";
        for (std::size_t i = 0; i < j.using_.size(); ++i) out += (i ? ", " : "") + ident_text(j.using_[i]);
        out += ")";
      }
    }
    if (s->where_clause) out += " WHERE " + shape(s->where_clause->this_);
    if (s->group_by) out += " GROUP BY " + list(s->group_by->expressions);
    if (s->having) out += " HAVING " + shape(s->having->this_);
    if (s->qualify) out += " QUALIFY " + shape(s->qualify->this_);
    if (s->order_by) {
      out += " ORDER BY ";
      for (std::size_t i = 0; i < s->order_by->expressions.size(); ++i) {
        const auto& o = s->order_by->expressions[i];
        // Three outcomes: DESC, a written ASC, or nothing when the query names no direction. The
        // explicit_asc flag separates "a ASC" from a plain "a".
        out += (i ? ", " : "") + shape(o.this_) + (o.desc ? " DESC" : o.explicit_asc ? " ASC" : "");
        // An optional flag with three states: unset prints nothing, true prints NULLS FIRST and
        // false prints NULLS LAST. Testing the optional without looking inside it would lose the
        // last case.
        if (o.nulls_first) out += *o.nulls_first ? " NULLS FIRST" : " NULLS LAST";
      }
    }
    if (s->limit) out += std::string(" LIMIT ") + shape(s->limit->this_) + (s->limit->percent ? " PERCENT" : "");
    if (s->offset) out += " OFFSET " + shape(s->offset->this_) + (s->offset->rows ? " ROWS" : "");
    // The stored text already includes the word OPTION and its parentheses, so just a space is
    // added.
    if (s->option) out += " " + *s->option;
    return out;
  }
  // Kinds without a branch print their bare name and no children. Expected results such as Dot,
  // Pseudocolumn, Apply and JSONExtract come from here, so they check the kind of the node but not
  // its contents. Adding a branch above for one of these kinds changes those expected strings.
  return e.kind_name();
}

// The dialect defaults to none, so most rows give just the SQL and the expected shape.
struct Case {
  const char* sql;
  const char* want;
  std::optional<DialectType> dialect = std::nullopt;
};

// Keeps "no dialect" apart from a named one: an empty optional goes to Parser::parse, and it must
// not be read through *d.
Result<std::vector<Expression>> parse_in(std::string_view sql, std::optional<DialectType> d) {
  if (!d) return Parser::parse(sql);
  return Parser::parse_with_dialect(sql, Dialect::get(*d));
}

// Parses the whole input and joins the statements with " ; ", so one string shows both their
// number and their shapes. A failure comes back as text with an "ERROR: " prefix, which lets a row
// in a table of cases expect an error. Input without statements gives an empty string.
std::string one(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  auto r = parse_in(sql, d);
  if (!r) return "ERROR: " + r.error().to_string();
  std::string out;
  for (std::size_t i = 0; i < r->size(); ++i) out += (i ? " ; " : "") + shape((*r)[i]);
  return out;
}

// If the parse succeeds against expectation, the returned text carries the shape of the tree, so
// the failed comparison shows what was accepted.
std::string error_of(std::string_view sql, std::optional<DialectType> d = std::nullopt) {
  auto r = parse_in(sql, d);
  if (r) return "no error: " + one(sql, d);
  return r.error().to_string();
}

// Uses EXPECT rather than ASSERT, so one failing row doesn't hide the rows after it. The SQL is
// printed because every row fails at this same place.
void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(one(c.sql, c.dialect), c.want) << c.sql;
}

// Empty statements between semicolons are skipped as long as a statement follows somewhere, as in
// ";;SELECT 1;;; SELECT 2;". Empty input and input of comments alone give no statements. In
// ClickHouse, PARALLEL WITH separates statements just as a semicolon does.
TEST(ParserStatements, LoopAndSeparators) {
  run_cases({
      {"", ""},
      {"-- only a comment", ""},
      {"/* block */", ""},
      {"SELECT 1;", "SELECT 1"},
      {";;SELECT 1;;; SELECT 2;", "SELECT 1 ; SELECT 2"},
      // What a statement leaves unread is refused, never dropped.
      {"SELECT 1 SELECT 2 ; SELECT 3", "ERROR: Parse error at line 1, column 16: Invalid expression / Unexpected token",
       DialectType::ClickHouse},
      {"SELECT 1 PARALLEL WITH SELECT 2", "SELECT 1 ; SELECT 2", DialectType::ClickHouse},
  });
  // A lone semicolon is an error, although the same semicolon before a statement is skipped. The
  // column is the one just past the blamed token, a rule that the positions in this file follow:
  // the semicolon is at 1, so the error says 2.
  EXPECT_EQ(error_of(";"), "Parse error at line 1, column 2: Unexpected end of input");
  EXPECT_EQ(error_of("SELECT 1 SELECT 2"), "Parse error at line 1, column 16: Invalid expression / Unexpected token");
}

// An opening parenthesis at the start of a statement may hold a query or an expression, and what
// stands inside decides between Subquery and Paren. Every pair of parentheses keeps a node of its
// own, so "((SELECT 1))" gives two Subquery nodes. An alias may follow in both cases.
TEST(ParserStatements, ParenthesisedStatements) {
  run_cases({
      {"(SELECT 1)", "Subquery(SELECT 1)"},
      {"(SELECT 1) UNION (SELECT 2)", "Union(Subquery(SELECT 1), Subquery(SELECT 2))"},
      {"((SELECT 1))", "Subquery(Subquery(SELECT 1))"},
      {"((SELECT 1)) AS x", "Subquery(Subquery(SELECT 1)) AS x"},
      {"(1 + 2)", "Paren(Add(1, 2))"},
      {"(1 + 2) AS x", "Paren(Add(1, 2)) AS x"},
      {"(1 + 2) AS (a, b)", "Paren(Add(1, 2)) AS (a, b)"},
  });
}

// The expected nesting pins down both precedence and associativity. Repeated operators group to
// the left, even for **: "2 ** 3 ** 2" is Power(Power(2, 3), 2), which is 64, where grouping to
// the right would mean 512. The ^ operator is exclusive-or or power depending on the dialect, and
// || is a logical OR in MySQL.
TEST(ParserExpressions, BinaryLevels) {
  run_cases({
      {"SELECT a - b - c", "SELECT Sub(Sub(a, b), c)"},
      {"SELECT a - b * c", "SELECT Sub(a, Mul(b, c))"},
      {"SELECT a | b & c", "SELECT BitwiseOr(a, BitwiseAnd(b, c))"},
      {"SELECT a << 1 + 2", "SELECT BitwiseLeftShift(a, Add(1, 2))"},
      {"SELECT a ^ b", "SELECT BitwiseXor(a, b)"},
      {"SELECT a ^ b", "SELECT BitwiseXor(a, b)", DialectType::MySQL},
      {"SELECT a ^ b", "SELECT Power(a, b)", DialectType::PostgreSQL},
      {"SELECT a ^ b", "SELECT Power(a, b)", DialectType::DuckDB},
      {"SELECT a # b", "SELECT BitwiseXor(a, b)", DialectType::PostgreSQL},
      {"SELECT a || b", "SELECT Concat(a, b)", DialectType::PostgreSQL},
      {"SELECT a || b", "SELECT Or(a, b)", DialectType::MySQL},
      {"SELECT a ?? b ?? c", "SELECT Coalesce([Coalesce([a, b]), c])"},
      {"SELECT x := 1 := 2", "SELECT PropertyEQ(PropertyEQ(x, 1), 2)"},
      {"SELECT 10 div 3", "SELECT IntDiv(10, 3)"},
      {"SELECT a MOD b, a % b", "SELECT Mod(a, b), Mod(a, b)"},
      {"SELECT 2 ** 3 ** 2", "SELECT Power(Power(2, 3), 2)"},
      {"SELECT x AT TIME ZONE 'UTC'", "SELECT AtTimeZone(x, 'UTC')"},
      {"SELECT x AT TIME ZONE 'a' AT TIME ZONE 'b'", "SELECT AtTimeZone(AtTimeZone(x, 'a'), 'b')"},
      {"SELECT x AT TIME ZONE 'UTC' || 'x'", "SELECT Concat(AtTimeZone(x, 'UTC'), 'x')"},
  });
  // A column named div before FROM stays a name (here the implicit alias of a).
  EXPECT_EQ(one("select a div from t"), "SELECT a AS div FROM Table(t)");
  // ZONE is blamed because it stands where TIME is needed. It covers columns 13 to 16, hence
  // column 17.
  EXPECT_EQ(error_of("SELECT x AT ZONE 'UTC'"), "Parse error at line 1, column 17: Expected TIME after AT");
  EXPECT_EQ(error_of("SELECT x AT TIME 'UTC'"), "Parse error at line 1, column 23: Expected ZONE after AT TIME");
  // With no token left to blame, the error falls back to the last one read, here the plus sign at
  // column 10.
  EXPECT_EQ(error_of("SELECT 1 +"), "Parse error at line 1, column 11: Unexpected token: Plus");
}

// Where || binds: with + and - in most dialects, with | (below all arithmetic, above the
// comparisons) in the dialects that read it so.
TEST(ParserExpressions, ConcatLevel) {
  using D = DialectType;
  // The SQLite rows show a third placement, where || binds tighter than *, / and %. There "a / b
  // || c % d" becomes Mod(Div(a, Concat(b, c)), d), while a unary minus still binds tighter than
  // ||. Without a dialect || shares its level with + and groups to the left, so "'x' || 1 + 2"
  // adds 2 to the concatenation.
  run_cases({
      {"SELECT 'x' || 1 + 2", "SELECT Add(Concat('x', 1), 2)"},
      {"SELECT 'x' || 1 + 2", "SELECT Add(Concat('x', 1), 2)", D::Snowflake},
      {"SELECT 'x' || 1 + 2", "SELECT Add(Concat('x', 1), 2)", D::SQLite},
      {"SELECT 'x' || 1 + 2", "SELECT Concat('x', Add(1, 2))", D::PostgreSQL},
      {"SELECT 'x' || 1 + 2", "SELECT Concat('x', Add(1, 2))", D::DuckDB},
      {"SELECT 'x' || 1 + 2", "SELECT Concat('x', Add(1, 2))", D::Redshift},
      {"SELECT 'x' || 1 + 2", "SELECT Concat('x', Add(1, 2))", D::CockroachDB},
      {"SELECT a - b || c * d", "SELECT Concat(Sub(a, b), Mul(c, d))", D::PostgreSQL},
      {"SELECT a || b || c + 1", "SELECT Concat(Concat(a, b), Add(c, 1))", D::PostgreSQL},
      {"SELECT a || b | c", "SELECT BitwiseOr(Concat(a, b), c)", D::PostgreSQL},
      {"SELECT a << 1 || b", "SELECT Concat(BitwiseLeftShift(a, 1), b)", D::PostgreSQL},
      {"SELECT a || b = c || d", "SELECT Eq(Concat(a, b), Concat(c, d))", D::PostgreSQL},
      {"SELECT a || b < c + 1", "SELECT Lt(Concat(a, b), Add(c, 1))", D::DuckDB},
      {"SELECT x AT TIME ZONE 'UTC' || 'x'", "SELECT Concat(AtTimeZone(x, 'UTC'), 'x')", D::PostgreSQL},
      {"SELECT a || b", "SELECT Or(a, b)", D::MySQL},
      {"SELECT 'x' || 2 * 3", "SELECT Mul(Concat('x', 2), 3)", D::SQLite},
      {"SELECT a * b || c", "SELECT Mul(a, Concat(b, c))", D::SQLite},
      {"SELECT a || b || c * 2", "SELECT Mul(Concat(Concat(a, b), c), 2)", D::SQLite},
      {"SELECT a / b || c % d", "SELECT Mod(Div(a, Concat(b, c)), d)", D::SQLite},
      {"SELECT a + b || c", "SELECT Add(a, Concat(b, c))", D::SQLite},
      {"SELECT -a || b = c", "SELECT Eq(Concat(Neg(a), b), c)", D::SQLite},
      {"SELECT 'x' || 2 * 3", "SELECT Concat('x', Mul(2, 3))", D::Oracle},
  });
}

// Both ** and ^ can produce the same Power node, so original_name is what tells them apart
// afterwards. It holds "**" for that spelling and stays unset for the PostgreSQL ^.
TEST(ParserExpressions, PowerKeepsItsSpelling) {
  auto r = Parser::parse("SELECT 2 ** 3");
  ASSERT_TRUE(r);
  const auto& f = (*r)[0].get<Kind::Select>().expressions[0].get<Kind::Power>();
  EXPECT_EQ(f.original_name, std::optional<std::string>("**"));
  auto pg = Parser::parse_with_dialect("SELECT 2 ^ 3", Dialect::get(DialectType::PostgreSQL));
  ASSERT_TRUE(pg);
  EXPECT_FALSE((*pg)[0].get<Kind::Select>().expressions[0].get<Kind::Power>().original_name);
}

// A unary plus leaves no node, while each minus becomes a Neg and is not folded into the number:
// "- -5" stays Neg(Neg(5)). The prefix @ takes in a whole sum, so "@ a + b" is Abs(Add(a, b)). A
// type name before a literal is read as a cast, but date and time with no literal after them
// remain plain column names.
TEST(ParserExpressions, UnaryAndTypedLiterals) {
  run_cases({
      {"SELECT -5", "SELECT Neg(5)"},
      {"SELECT +5", "SELECT 5"},
      {"SELECT + + 5", "SELECT 5"},
      {"SELECT - -5", "SELECT Neg(Neg(5))"},
      {"SELECT ~a", "SELECT BitwiseNot(a)"},
      {"SELECT |/ 16", "SELECT Sqrt(16)"},
      {"SELECT ||/ 27", "SELECT Cbrt(27)"},
      {"SELECT @ -3", "SELECT Abs(Neg(3))", DialectType::DuckDB},
      {"SELECT @ a + b", "SELECT Abs(Add(a, b))", DialectType::DuckDB},
      {"SELECT @ -3", "SELECT Abs(Neg(3))", DialectType::PostgreSQL},
      {"SELECT JSON '{}'", "SELECT ParseJson('{}')"},
      {"SELECT jsonb '{}'", "SELECT ParseJson('{}')"},
      {"SELECT INT '5'", "SELECT Cast('5' AS Int)"},
      {"SELECT INTEGER 5", "SELECT Cast(5 AS Int)"},
      {"SELECT VARCHAR 'a'", "SELECT Cast('a' AS VarChar)", DialectType::Generic},
      {"SELECT DATE '2020-01-01'", "SELECT Cast('2020-01-01' AS Date)"},
      {"SELECT DATE '2020-01-01'", "SELECT Date", DialectType::PostgreSQL},
      {"SELECT TIME '10:00'", "SELECT Time"},
      {"SELECT date, time", "SELECT date, time"},
      {"SELECT NUMERIC '1.5'", "SELECT Cast('1.5' AS Decimal)"},
  });
  auto sqrt = Parser::parse("SELECT |/ 16");
  ASSERT_TRUE(sqrt);
  // The Sqrt node made from the operator keeps "|/" as its original name, in the way that Power
  // keeps "**".
  EXPECT_EQ((*sqrt)[0].get<Kind::Select>().expressions[0].get<Kind::Sqrt>().original_name, std::optional<std::string>("|/"));
  // In a named dialect the shorthand is not read: INT becomes a name and the string is left over.
  EXPECT_EQ(error_of("SELECT INT '5'", DialectType::PostgreSQL),
            "Parse error at line 1, column 15: Invalid expression / Unexpected token");
}

TEST(ParserExpressions, TimestampForms) {
  // Returns the first projection by value. It is moved out because r is local to the lambda and a
  // reference into it would dangle. The lambda uses EXPECT and a default Expression on failure,
  // since ASSERT macros work just in functions that return void.
  auto item = [](std::string_view sql, std::optional<DialectType> d = std::nullopt) -> Expression {
    auto r = parse_in(sql, d);
    EXPECT_TRUE(r) << sql << ": " << (r ? std::string() : r.error().to_string());
    if (!r) return Expression();
    return std::move((*r)[0].get<Kind::Select>().expressions[0]);
  };
  Expression tz = item("SELECT TIMESTAMP(3) WITH TIME ZONE '2020-01-01'");
  ASSERT_TRUE(tz.is(Kind::Cast));
  // The shape shows the name of the type alone, so the precision and the zone flag are read from
  // the variant inside the cast.
  const auto* ts = std::get_if<DataType::Timestamp>(&tz.get<Kind::Cast>().to.v);
  ASSERT_TRUE(ts);
  EXPECT_EQ(ts->precision, std::optional<std::uint32_t>(3));
  EXPECT_TRUE(ts->timezone);
  // With no string after it, the type stands by itself as a DataType node instead of a Cast. The
  // local-zone form is held as a custom type whose precision is part of its name, TIMESTAMPLTZ(3).
  Expression ltz = item("SELECT TIMESTAMP(3) WITH LOCAL TIME ZONE");
  ASSERT_TRUE(ltz.is(Kind::DataType));
  const auto* custom = std::get_if<DataType::Custom>(&ltz.get<Kind::DataType>().v);
  ASSERT_TRUE(custom);
  EXPECT_EQ(custom->name, "TIMESTAMPLTZ(3)");
  EXPECT_EQ(shape(item("SELECT TIMESTAMP WITHOUT TIME ZONE 'x'")), "Cast('x' AS Timestamp)");
  EXPECT_EQ(shape(item("SELECT TIMESTAMP '2020-01-01'")), "Cast('2020-01-01' AS Timestamp)");
  // In PostgreSQL the typed literal is not turned into a Cast. The capitalised Timestamp names the
  // node, whereas the lower-case timestamp expected next is simply a column name.
  EXPECT_EQ(shape(item("SELECT TIMESTAMP '2020-01-01'", DialectType::PostgreSQL)), "Timestamp");
  EXPECT_EQ(shape(item("SELECT timestamp FROM t")), "timestamp");
  // Without a zone or a string after it, TIMESTAMP(3) is a call.
  EXPECT_EQ(shape(item("SELECT TIMESTAMP(3)")), "TIMESTAMP(3)");
}

// Chains of one operator are built as balanced trees, in the shape that joining neighbours round
// by round gives. Five operands become (a b), (c d), e, then ((a b) (c d)), e, and then a single
// node. AND and OR chains are balanced separately, with each AND group counting as one operand of
// the OR. Parentheses also make one operand, so "(a OR b) OR c OR d" has three. A comment after
// the last operand belongs to no operator and leaves the balancing alone.
TEST(ParserExpressions, LogicalChains) {
  run_cases({
      {"SELECT a OR b", "SELECT Or(a, b)"},
      {"SELECT a OR b OR c", "SELECT Or(Or(a, b), c)"},
      {"SELECT a OR b OR c OR d", "SELECT Or(Or(a, b), Or(c, d))"},
      {"SELECT a OR b OR c OR d OR e", "SELECT Or(Or(Or(a, b), Or(c, d)), e)"},
      {"SELECT a AND b AND c AND d", "SELECT And(And(a, b), And(c, d))"},
      {"SELECT (a OR b) OR c OR d", "SELECT Or(Or(Paren(Or(a, b)), c), d)"},
      {"SELECT a OR b AND c OR d", "SELECT Or(Or(a, And(b, c)), d)"},
      // A comment on a later operator keeps the whole chain left-deep, as one on the first does.
      {"SELECT a OR b OR c /* k */ OR d OR e", "SELECT Or(Or(Or(Or(a, b), c), d), e)"},
      {"SELECT a AND b AND c -- k\n AND d", "SELECT And(And(And(a, b), c), d)"},
      {"SELECT a AND b AND c AND d /* k */", "SELECT Annotated(And(And(a, b), And(c, d)), [/* k */])"},
      {"SELECT a AND b OR c AND d AND e OR f OR g",
       "SELECT Or(Or(And(a, b), And(And(c, d), e)), Or(f, g))"},
      {"SELECT a XOR b XOR c", "SELECT Xor(Xor(a, b), c)", DialectType::MySQL},
      {"SELECT NOT NOT a", "SELECT Not(Not(a))"},
      {"SELECT NOT a = b", "SELECT Not(Eq(a, b))"},
      {"SELECT NOT a AND b", "SELECT And(Not(a), b)"},
  });
  // A block comment on the first OR keeps the chain left-deep and lands on that node.
  auto r = Parser::parse("SELECT a /* c */ OR b OR c OR d");
  ASSERT_TRUE(r);
  // A reference into r, which has to stay alive until the checks below are done.
  const Expression& top = (*r)[0].get<Kind::Select>().expressions[0];
  EXPECT_EQ(shape(top), "Or(Or(Or(a, b), c), d)");
  // Two steps to the left from the top reach Or(a, b), the node of the first OR in the source,
  // since the chain is left-deep here.
  const auto& inner = top.get<Kind::Or>().left.get<Kind::Or>().left.get<Kind::Or>();
  EXPECT_EQ(inner.left_comments, std::vector<std::string>{"/* c */"});
  // The comment has moved to the operator node and isn't also left on column a, so it exists once
  // in the tree.
  EXPECT_TRUE(inner.left.get<Kind::Column>().trailing_comments().empty());
}

// Each level read in one step from its operand must end exactly where reading it level by level
// ends: the same tree, cursor, held-back comments and error.
TEST(ParserExpressions, EachLevelInOneStepReadsAsLevelByLevel) {
  using L = Parser::ExpressionLevel;
  // Valid, partial and broken inputs are mixed on purpose of coverage: "a >", "NOT" and the empty
  // string must fail in the same way on both paths, while "a) x" and "a, b" must stop before the
  // token that doesn't belong to the expression.
  const std::vector<std::string> inputs = {
      "a", "a, b", "a) x", "a AS x", "a b", "1 + 2 * 3 - 4", "a = b AND c < d OR e", "a OR b AND c OR d OR e",
      "a AND b AND c AND d", "(a AND b AND c)", "NOT a = b AND NOT NOT c", "a XOR b XOR c", "x := 1",
      "c ? a : b", "a BETWEEN 1 AND 2 AND b", "a IS NOT NULL OR b IN (1, 2)", "a NOT IN (SELECT 1) OR b",
      "a LIKE 'x' ESCAPE '!'", "a || b || c", "a DIV b MOD c", "x AT TIME ZONE 'UTC' = y", "a SOUNDS LIKE b",
      "a MEMBER OF (j)", "a GLOBAL IN (1)", "a SIMILAR TO 'x'", "-a ** 2", "~a & b | c ^ d", "@a + 1", "@ -a",
      "a << 1 >> 2", "a ?? b", "a <=> b", "a @> b", "a = ANY (SELECT 1)", "/* c */ a = b", "/* c */ a, b",
      "a /* c */ = b", "a -- c\n AND b", "a AND /* c */ b", "a >", "a AND", "NOT", "", "a = = b", "PRIOR a = b",
      "x APPLY(f)", "a ISNULL", "a NOTNULL AND b", "a OVERLAPS b", "f(x) OVER (ORDER BY y) + 1", "CASE WHEN a THEN b END",
      "'a' 'b' = c", "a::INT = 1", "a[1] = b", "a -> 'k' = b", "a #- '{x}'", "a REGEXP_LIKE 'x'", "a.b.c = d"};
  const DialectType dialects[] = {DialectType::Generic,  DialectType::MySQL,  DialectType::PostgreSQL,
                                  DialectType::ClickHouse, DialectType::DuckDB, DialectType::Oracle,
                                  DialectType::TSQL,     DialectType::SQLite};
  const L levels[] = {L::Comparison, L::Not, L::And, L::Xor, L::Or, L::Expression};
  // Reads one input with a new parser and packs the outcome into one string: the tree or the
  // error, the cursor position, and the comments still held back. A single comparison then covers
  // the lot, and the position is recorded after a failure too.
  auto run = [](const std::string& sql, DialectType d, L top, bool one_step) {
    auto p = Parser::from_sql(sql, Dialect::get(d).tokenizer_config, d);
    if (!p) return "tokens: " + p.error().to_string();
    auto r = one_step ? p->parse_levels(top) : p->parse_level_in_steps(top);
    // Uses debug_string instead of shape, because shape leaves out comments and many fields in
    // which the two paths might differ.
    std::string out = r ? debug_string(*r) : "error: " + r.error().to_string();
    out += " @" + std::to_string(p->position());
    for (const auto& c : p->pending_comments()) out += " " + c;
    return out;
  };
  // Every input is read in each listed dialect from each starting level, and the failure text
  // names all three. A change to the one-step path has to keep matching parse_level_in_steps for
  // the whole grid.
  for (DialectType d : dialects)
    for (const std::string& sql : inputs)
      for (L top : levels)
        EXPECT_EQ(run(sql, d, top, true), run(sql, d, top, false))
            << sql << " in " << dialect_name(d) << " at level " << static_cast<int>(top);
}

// Comparisons group to the left like arithmetic, so "a < b < c" compares the result of the first
// with c. SOME gives the same Any node as ANY, but its query is held bare, whereas ANY and ALL
// keep it inside a Subquery node.
TEST(ParserExpressions, Comparisons) {
  run_cases({
      {"SELECT a = b", "SELECT Eq(a, b)"},
      {"SELECT a < b < c", "SELECT Lt(Lt(a, b), c)"},
      {"SELECT a <> b, a >= b, a <= b, a > b", "SELECT Neq(a, b), Gte(a, b), Lte(a, b), Gt(a, b)"},
      {"SELECT a <=> b", "SELECT NullSafeEq(a, b)", DialectType::MySQL},
      {"SELECT x = ANY (SELECT y FROM t)", "SELECT Any(x, Subquery(SELECT y FROM Table(t)))"},
      {"SELECT x = SOME (SELECT y FROM t)", "SELECT Any(x, SELECT y FROM Table(t))"},
      {"SELECT x > ALL (SELECT y FROM t)", "SELECT All(x, Subquery(SELECT y FROM Table(t)))"},
  });
  // ALL after a comparison commits the parser to a parenthesis; it doesn't fall back to reading
  // ALL as a name.
  EXPECT_EQ(error_of("SELECT x = ALL y"),
            "Parse error at line 1, column 17: Expected LParen, got Var ('y') near [x = ALL y]");
  auto r = Parser::parse("SELECT 1 FROM t WHERE a = b /* c */");
  ASSERT_TRUE(r) << r.error().to_string();
  // The comment after the comparison is stored on the Eq node, inside the WHERE clause. The shape
  // wouldn't show it, hence the direct look at the field.
  EXPECT_EQ((*r)[0].get<Kind::Select>().where_clause->this_.get<Kind::Eq>().trailing_comments,
            std::vector<std::string>{"/* c */"});
}

// Adjacent string literals are merged into one CONCAT call with all the parts, not into nested
// pairs. A trailing comma makes "(1,)" a tuple of one, while "((1))" keeps two Paren nodes. The
// word rownum is a pseudocolumn without a dialect and in Oracle, but an ordinary column in
// PostgreSQL.
TEST(ParserExpressions, OperandsAndNames) {
  run_cases({
      {"SELECT NULL, TRUE, FALSE", "SELECT Null, TRUE, FALSE"},
      {"SELECT 'a' 'b' 'c'", "SELECT CONCAT('a', 'b', 'c')"},
      {"SELECT t.c, t.*", "SELECT t.c, t.*"},
      {"SELECT t.c (+)", "SELECT t.c(+)"},
      {"SELECT t.1", "SELECT Dot"},
      {"SELECT (1, 2), (1,), ()", "SELECT Tuple(1, 2), Tuple(1), Tuple()"},
      {"SELECT ((1))", "SELECT Paren(Paren(1))"},
      {"SELECT (SELECT 1)", "SELECT Subquery(SELECT 1)"},
      {"SELECT NOW", "SELECT NOW"},
      {"SELECT rownum", "SELECT Pseudocolumn"},
      {"SELECT rownum", "SELECT Pseudocolumn", DialectType::Oracle},
      {"SELECT rownum", "SELECT rownum", DialectType::PostgreSQL},
      {"SELECT interval", "SELECT Id(interval)"},
      {"SELECT left, top.x", "SELECT left, top.x"},
      // MySQL's 0x1F is a hexadecimal literal, not a name, kept apart from X'1F', which
      // arithmetic reads as text.
      {"SELECT 0x1F", "SELECT HexNumber", DialectType::MySQL},
      {"SELECT X'1F', 0x1F + 1", "SELECT HexString, Add(HexNumber, 1)", DialectType::MySQL},
      // A quoted text of as many characters as the 0x form has is still the quoted form.
      {"SELECT X'\xC3\xA9'", "SELECT HexString", DialectType::MySQL},
      {"SELECT 0x1F", "SELECT HexString", DialectType::TSQL},
  });
  // A closing parenthesis can't start an operand, so SELECT doesn't take it as an empty projection
  // list the way it does when FROM follows.
  EXPECT_EQ(error_of("SELECT )"), "Parse error at line 1, column 9: Unexpected token: RParen");
  EXPECT_EQ(error_of("SELECT ,"), "Parse error at line 1, column 9: Unexpected token: Comma");
}

TEST(ParserExpressions, PostfixForms) {
  auto item = [](std::string_view sql, std::optional<DialectType> d = std::nullopt) -> Expression {
    auto r = parse_in(sql, d);
    EXPECT_TRUE(r) << sql << ": " << (r ? std::string() : r.error().to_string());
    if (!r) return Expression();
    return std::move((*r)[0].get<Kind::Select>().expressions[0]);
  };
  Expression lit = item("SELECT a COLLATE 'de_DE'");
  ASSERT_TRUE(lit.is(Kind::Collation));
  // Two separate flags record how the collation was written: quoted for single quotes and
  // double_quoted for double quotes. Neither is set for a bare name, and the name itself is stored
  // without its quotes.
  EXPECT_TRUE(lit.get<Kind::Collation>().quoted);
  EXPECT_EQ(lit.get<Kind::Collation>().collation, "de_DE");
  Expression dq = item("SELECT a COLLATE \"C\"", DialectType::PostgreSQL);
  EXPECT_TRUE(dq.get<Kind::Collation>().double_quoted);
  Expression plain = item("SELECT a COLLATE utf8_bin");
  EXPECT_FALSE(plain.get<Kind::Collation>().quoted || plain.get<Kind::Collation>().double_quoted);
  // In SingleStore :: is a JSON path step and not a cast. Each step wraps what has been read so
  // far, so j::a::$b becomes a string extraction around a JSON extraction. The $ selects the
  // string form and is not part of the key 'b'.
  EXPECT_EQ(shape(item("SELECT j::a::$b", DialectType::SingleStore)), "JSON_EXTRACT_STRING(JSON_EXTRACT_JSON(j, 'a'), 'b')");
  // A numeric step also becomes a string argument, here '3'.
  EXPECT_EQ(shape(item("SELECT j::3", DialectType::SingleStore)), "JSON_EXTRACT_JSON(j, '3')");
  EXPECT_EQ(error_of("SELECT j::", DialectType::SingleStore),
            "Parse error at line 1, column 11: Expected identifier or number after :: in JSON path");
}

// Backticks, brackets and double quotes all lead to the same quoted flag, which is why the
// expected text shows double quotes for each dialect. A doubled quote inside a name or a string
// stands for one character, so "a""b" is stored as a"b.
TEST(ParserExpressions, QuotingPerDialect) {
  run_cases({
      {"SELECT \"a b\" FROM \"t\"", "SELECT \"a b\" FROM Table(\"t\")"},
      {"SELECT `a b` FROM `db`.`t`", "SELECT \"a b\" FROM Table(\"db\".\"t\")", DialectType::MySQL},
      {"SELECT `a` FROM `p`.`d`.`t`", "SELECT \"a\" FROM Table(\"p\".\"d\".\"t\")", DialectType::BigQuery},
      {"SELECT [a b] FROM [dbo].[t]", "SELECT \"a b\" FROM Table(\"dbo\".\"t\")", DialectType::TSQL},
      {"SELECT \"a\"\"b\" FROM t", "SELECT \"a\"b\" FROM Table(t)", DialectType::PostgreSQL},
      {"SELECT 'it''s'", "SELECT 'it's'", DialectType::PostgreSQL},
  });
}

// Keywords can serve as aliases when no clause can begin at that point. In Spark, LIMIT followed
// by a count is a clause, but at the end of the query, or before a comma in Hive, it is the alias
// of x. An empty projection is accepted and leaves two spaces before FROM in the shape. A trailing
// comma adds no item, and ALL disappears as a quantifier but stays a table name in all.x.
TEST(ParserSelect, ProjectionList) {
  run_cases({
      {"SELECT FROM t", "SELECT  FROM Table(t)"},
      {"SELECT a b, a \"b\", a AS b", "SELECT a AS b, a AS \"b\", a AS b"},
      {"SELECT a AS (x, y)", "SELECT a AS (x, y)"},
      {"SELECT a AS (x, y", "SELECT a AS (x, y)"},
      {"SELECT a left, a full, a all", "SELECT a AS left, a AS full, a AS all"},
      {"SELECT * FROM t", "SELECT * FROM Table(t)"},
      {"SELECT a, FROM t", "SELECT a FROM Table(t)"},
      {"SELECT a,", "SELECT a"},
      {"SELECT a order", "SELECT a AS order"},
      {"SELECT x LIMIT 5", "SELECT x LIMIT 5"},
      {"SELECT x LIMIT 5", "SELECT x LIMIT 5", DialectType::Spark},
      {"SELECT x limit", "SELECT x AS limit", DialectType::Spark},
      {"SELECT x limit, y", "SELECT x AS limit, y", DialectType::Hive},
      {"SELECT DISTINCT a FROM t", "SELECT DISTINCT a FROM Table(t)"},
      {"SELECT ALL a FROM t", "SELECT a FROM Table(t)"},
      {"SELECT all.x FROM t", "SELECT all.x FROM Table(t)"},
  });
  // A star takes no alias, so AS is left over and the statement loop rejects it. AS covers columns
  // 10 and 11, which gives column 12.
  EXPECT_EQ(error_of("SELECT * AS x"), "Parse error at line 1, column 12: Invalid expression / Unexpected token");
}

// In "LIMIT 5, 10" the first number is the offset and the second the count. LIMIT ALL leaves the
// limit unset, so nothing is printed for it. LIMIT and OFFSET may come in either order, but HAVING
// before GROUP BY is refused: the SELECT ends after HAVING and the word GROUP, in columns 30 to
// 34, is reported.
TEST(ParserSelect, Clauses) {
  run_cases({
      {"SELECT a, SUM_X FROM t WHERE a > 1 GROUP BY a HAVING a < 5 ORDER BY a DESC, b NULLS FIRST LIMIT 10 OFFSET 5",
       "SELECT a, SUM_X FROM Table(t) WHERE Gt(a, 1) GROUP BY a HAVING Lt(a, 5) ORDER BY a DESC, b NULLS FIRST LIMIT 10 OFFSET 5"},
      {"SELECT a FROM t LIMIT 5, 10", "SELECT a FROM Table(t) LIMIT 10 OFFSET 5"},
      {"SELECT a FROM t LIMIT ALL", "SELECT a FROM Table(t)"},
      {"SELECT a FROM t LIMIT 10 PERCENT", "SELECT a FROM Table(t) LIMIT 10 PERCENT"},
      {"SELECT a FROM t LIMIT 3 WITH TIES", "SELECT a FROM Table(t) LIMIT 3"},
      {"SELECT a FROM t OFFSET 5 ROWS LIMIT 3", "SELECT a FROM Table(t) LIMIT 3 OFFSET 5 ROWS"},
      {"SELECT a FROM t QUALIFY a = 1", "SELECT a FROM Table(t) QUALIFY Eq(a, 1)"},
      {"SELECT a FROM t OPTION (MAXDOP 1, RECOMPILE)", "SELECT a FROM Table(t) OPTION(MAXDOP 1, RECOMPILE)"},
      {"SELECT a FROM t OPTION (MAXRECURSION = 10)", "SELECT a FROM Table(t) OPTION(MAXRECURSION = 10)"},
  });
  // Clauses out of order stop the SELECT; the statement loop reports the leftover.
  EXPECT_EQ(error_of("SELECT a FROM t HAVING a > 1 GROUP BY a"),
            "Parse error at line 1, column 35: Invalid expression / Unexpected token");
}

TEST(ParserSelect, HeadForms) {
  // Moves the Select out of the local result, and returns an empty one after a failed parse so
  // that the checks that follow have an object to read.
  auto sel = [](std::string_view sql, std::optional<DialectType> d = std::nullopt) -> Select {
    auto r = parse_in(sql, d);
    EXPECT_TRUE(r) << sql << ": " << (r ? std::string() : r.error().to_string());
    if (!r) return Select{};
    return std::move((*r)[0].get<Kind::Select>());
  };
  {
    Select s = sel("SELECT TOP 10 PERCENT WITH TIES a FROM t", DialectType::TSQL);
    ASSERT_TRUE(s.top);
    EXPECT_EQ(shape(s.top->this_), "10");
    EXPECT_TRUE(s.top->percent);
    EXPECT_TRUE(s.top->with_ties);
    // Tells "TOP 10" from "TOP (10)", a difference that the count expression by itself need not
    // show.
    EXPECT_FALSE(s.top->parenthesized);
  }
  {
    // The parentheses are recorded in the flag, and the query in them is still a Subquery node.
    Select s = sel("SELECT TOP (SELECT 1) a", DialectType::TSQL);
    ASSERT_TRUE(s.top);
    EXPECT_TRUE(s.top->parenthesized);
    EXPECT_EQ(shape(s.top->this_), "Subquery(SELECT 1)");
  }
  // DISTINCT and TOP are accepted in either order, so neither check may depend on the other having
  // been read first.
  EXPECT_TRUE(sel("SELECT DISTINCT TOP 5 a", DialectType::TSQL).top);
  EXPECT_TRUE(sel("SELECT TOP 5 DISTINCT a", DialectType::TSQL).distinct);
  // A dot after top makes it the name of a table, so the word can't be taken as the TOP clause
  // before the next token has been looked at.
  EXPECT_FALSE(sel("SELECT top.x FROM top").top);
  EXPECT_TRUE(sel("SELECT UNIQUE a", DialectType::Oracle).distinct);
  // Oracle reads UNIQUE as DISTINCT. In PostgreSQL the same text is a column called UNIQUE with
  // the implicit alias a.
  EXPECT_EQ(shape(sel("SELECT UNIQUE a", DialectType::PostgreSQL).expressions[0]), "UNIQUE AS a");
  {
    Select s = sel("SELECT DISTINCT ON (a, b) a, c FROM t", DialectType::PostgreSQL);
    ASSERT_TRUE(s.distinct_on);
    EXPECT_EQ(list(*s.distinct_on), "a, b");
  }
  // The modifiers are collected in the order in which they are written.
  EXPECT_EQ(sel("SELECT SQL_NO_CACHE STRAIGHT_JOIN a", DialectType::MySQL).operation_modifiers,
            (std::vector<std::string>{"SQL_NO_CACHE", "STRAIGHT_JOIN"}));
  EXPECT_EQ(sel("SELECT AS STRUCT 1 AS x").kind, std::optional<std::string>("STRUCT"));
  {
    Select s = sel("SELECT a INTO t FROM s");
    ASSERT_TRUE(s.into);
    EXPECT_EQ(shape(s.into->this_), "Table(t)");
    // With several targets this_ is a Null placeholder and the whole list, including the first
    // target, is in expressions. The first is held as a table and the second as a plain name,
    // hence "Table(x), y".
    Select many = sel("SELECT a, b INTO x, y FROM s");
    ASSERT_TRUE(many.into);
    EXPECT_EQ(shape(many.into->this_), "Null");
    EXPECT_EQ(list(many.into->expressions), "Table(x), y");
    EXPECT_TRUE(sel("SELECT a INTO TEMP t").into->temporary);
    EXPECT_TRUE(sel("SELECT a BULK COLLECT INTO v").into->bulk_collect);
  }
  {
    Select s = sel("SELECT a FROM t FETCH NEXT 10 PERCENT ROWS WITH TIES");
    ASSERT_TRUE(s.fetch);
    EXPECT_EQ(s.fetch->direction, "NEXT");
    EXPECT_TRUE(s.fetch->percent && s.fetch->rows && s.fetch->with_ties);
    // FETCH FIRST ROW ONLY has no number, so count stays unset instead of being filled with 1. The
    // rows flag is set for the singular ROW as well.
    Select first = sel("SELECT a FROM t FETCH FIRST ROW ONLY");
    ASSERT_TRUE(first.fetch);
    EXPECT_FALSE(first.fetch->count);
    EXPECT_TRUE(first.fetch->rows);
  }
  {
    Select s = sel("SELECT a FROM t DISTRIBUTE BY a CLUSTER BY a DESC, b", DialectType::Hive);
    ASSERT_TRUE(s.distribute_by && s.cluster_by);
    ASSERT_EQ(s.cluster_by->expressions.size(), 2u);
    EXPECT_TRUE(s.cluster_by->expressions[0].desc);
    // An item without a direction sets neither flag, so it can be told from one written with ASC.
    EXPECT_FALSE(s.cluster_by->expressions[1].desc || s.cluster_by->expressions[1].explicit_asc);
  }
  {
    Select s = sel("SELECT 1 FORMAT JSONEachRow SETTINGS a = 1", DialectType::ClickHouse);
    ASSERT_TRUE(s.format && s.settings);
    EXPECT_EQ(shape(*s.format), "Id(JSONEachRow)");
    EXPECT_EQ(list(*s.settings), "Eq(a, 1)");
  }
  // Outside ClickHouse SETTINGS is taken as the alias of 1, so the first token that can't be
  // placed is the a at column 19.
  EXPECT_EQ(error_of("SELECT 1 SETTINGS a = 1"), "Parse error at line 1, column 20: Invalid expression / Unexpected token");
  // The hint comment of a statement lands first in the SELECT's leading comments.
  auto hinted = Parser::parse_with_dialect("SELECT /*+ FULL(t) */ a FROM t", Dialect::get(DialectType::Oracle));
  ASSERT_TRUE(hinted) << hinted.error().to_string();
}

TEST(ParserSelect, SampleClause) {
  // DuckDB is the default dialect, and passing std::nullopt asks for no dialect at all. A query
  // that parses but carries no sample also returns an empty Sample, so the optional is not
  // dereferenced while unset.
  auto sample = [](std::string_view sql, std::optional<DialectType> d = DialectType::DuckDB) -> Sample {
    auto r = parse_in(sql, d);
    EXPECT_TRUE(r) << sql << ": " << (r ? std::string() : r.error().to_string());
    if (!r || !(*r)[0].get<Kind::Select>().sample) return Sample{};
    return std::move(*(*r)[0].get<Kind::Select>().sample);
  };
  // Without a named method the unit decides: a percentage gives System, while a row count, with or
  // without ROWS, gives Reservoir.
  EXPECT_EQ(sample("SELECT * FROM t USING SAMPLE 10%").method, SampleMethod::System);
  EXPECT_TRUE(sample("SELECT * FROM t USING SAMPLE 10%").is_percent);
  EXPECT_EQ(sample("SELECT * FROM t USING SAMPLE 50 ROWS").method, SampleMethod::Reservoir);
  EXPECT_EQ(sample("SELECT * FROM t USING SAMPLE 50").method, SampleMethod::Reservoir);
  Sample rep = sample("SELECT * FROM t USING SAMPLE 50 REPEATABLE (1)");
  EXPECT_EQ(rep.method, SampleMethod::Reservoir);
  ASSERT_TRUE(rep.seed);
  // REPEATABLE fills the seed but leaves the keyword flag off. The flag is true for a seed written
  // with SEED, as in the block sample below.
  EXPECT_FALSE(rep.use_seed_keyword);
  // DuckDB lets a method and a seed follow the size in parentheses, and the method named there
  // replaces the System default of a percentage.
  Sample duck = sample("SELECT * FROM t USING SAMPLE 10% (bernoulli, 42)");
  EXPECT_EQ(duck.method, SampleMethod::Bernoulli);
  ASSERT_TRUE(duck.seed);
  EXPECT_EQ(shape(*duck.seed), "42");
  EXPECT_EQ(sample("SELECT * FROM t USING SAMPLE 10 PERCENT (system)").method, SampleMethod::System);
  // The sample clause can follow the projection directly, with no FROM in between. The flags
  // record that the words SAMPLE and SEED were used.
  Sample block = sample("SELECT * SAMPLE BLOCK (5 ROWS) SEED (7)", std::nullopt);
  EXPECT_EQ(block.method, SampleMethod::Block);
  EXPECT_TRUE(block.use_seed_keyword);
  EXPECT_TRUE(block.use_sample_keyword);
  // USING without SAMPLE after it is not consumed, so the error points at USING itself, in columns
  // 17 to 21, and not at x.
  EXPECT_EQ(error_of("SELECT * FROM t USING x"), "Parse error at line 1, column 22: Invalid expression / Unexpected token");
}

// A comma between plain tables extends the FROM list, but a comma after a join adds an Implicit
// join, so that the order of the tables is kept. Conditions that follow several joins are matched
// from the inside out: in "a JOIN b JOIN c ON p ON q" the first ON belongs to c and the second to
// b. A file name given as a string becomes a quoted table name.
TEST(ParserSelect, FromAndJoins) {
  run_cases({
      {"SELECT * FROM s.t", "SELECT * FROM Table(s.t)"},
      {"SELECT * FROM c.s.t", "SELECT * FROM Table(c.s.t)"},
      {"SELECT * FROM db..t", "SELECT * FROM Table(db..t)"},
      {"SELECT * FROM a.b.c.d", "SELECT * FROM Table(a.b.c.d)"},
      {"SELECT * FROM a, b, WHERE x", "SELECT * FROM Table(a), Table(b) WHERE x"},
      {"SELECT * FROM t x", "SELECT * FROM Table(t x)"},
      {"SELECT * FROM t AS x", "SELECT * FROM Table(t AS x)"},
      {"SELECT * FROM t \"x\"", "SELECT * FROM Table(t \"x\")"},
      {"SELECT * FROM t *", "SELECT * FROM Table(t)"},
      {"SELECT * FROM 'x.csv'", "SELECT * FROM Table(\"x.csv\")"},
      {"SELECT * FROM t format", "SELECT * FROM Table(t AS format)"},
      {"SELECT * FROM t window", "SELECT * FROM Table(t AS window)"},
      {"SELECT * FROM a JOIN b ON a.x = b.x", "SELECT * FROM Table(a) Inner JOIN Table(b) ON Eq(a.x, b.x)"},
      {"SELECT * FROM a LEFT OUTER JOIN b USING (k, m)", "SELECT * FROM Table(a) Left JOIN Table(b) USING(k, m)"},
      {"SELECT * FROM a CROSS JOIN b", "SELECT * FROM Table(a) Cross JOIN Table(b)"},
      {"SELECT * FROM a JOIN b ON x, c", "SELECT * FROM Table(a) Inner JOIN Table(b) ON x Implicit JOIN Table(c)"},
      {"SELECT * FROM a JOIN b JOIN c ON c.x = b.x ON b.y = a.y",
       "SELECT * FROM Table(a) Inner JOIN Table(b) ON Eq(b.y, a.y) Inner JOIN Table(c) ON Eq(c.x, b.x)"},
      {"SELECT * FROM a NATURAL JOIN b", "SELECT * FROM Table(a) Natural JOIN Table(b)"},
  });
  auto r = Parser::parse("SELECT * FROM a LEFT OUTER JOIN b ON x INNER HASH JOIN c ON y");
  ASSERT_TRUE(r);
  const auto& joins = (*r)[0].get<Kind::Select>().joins;
  ASSERT_EQ(joins.size(), 2u);
  // Left and Inner look the same in the shape whether or not OUTER or INNER was written, so these
  // flags keep the spelling.
  EXPECT_TRUE(joins[0].use_outer_keyword);
  EXPECT_TRUE(joins[1].use_inner_keyword);
  EXPECT_EQ(joins[1].join_hint, std::optional<std::string>("HASH"));
  auto groups = Parser::parse("SELECT * FROM a JOIN b JOIN c ON x ON y JOIN d ON z");
  ASSERT_TRUE(groups);
  const auto& gj = (*groups)[0].get<Kind::Select>().joins;
  ASSERT_EQ(gj.size(), 3u);
  // Joins whose conditions are nested share a group. Both ON clauses of b and c come after c, so
  // those two are in group 0, and the join to d, which begins after them, opens group 1.
  EXPECT_EQ(gj[0].nesting_group, 0u);
  EXPECT_EQ(gj[1].nesting_group, 0u);
  EXPECT_EQ(gj[2].nesting_group, 1u);
  // One join can take one condition. No earlier join is waiting for the second ON, so it is left
  // over.
  EXPECT_EQ(one("SELECT * FROM a JOIN b ON x ON y"),
            "ERROR: Parse error at line 1, column 31: Invalid expression / Unexpected token");
  auto deferred = Parser::parse("SELECT * FROM a JOIN b JOIN c ON x ON y");
  ASSERT_TRUE(deferred);
  // The flag marks the join whose ON was written after a later join. The join to c has its
  // condition directly behind it and is not marked.
  EXPECT_TRUE((*deferred)[0].get<Kind::Select>().joins[0].deferred_condition);
  EXPECT_FALSE((*deferred)[0].get<Kind::Select>().joins[1].deferred_condition);
  EXPECT_EQ(error_of("SELECT * FROM"), "Parse error at line 1, column 14: Expected table name or subquery, got From");
  // LEFT after a table commits the parser to a join, so it isn't tried as an alias for a.
  EXPECT_EQ(error_of("SELECT * FROM a LEFT b"),
            "Parse error at line 1, column 23: Expected Join, got Var ('b') near [FROM a LEFT b]");
}

TEST(ParserSelect, MoreTableForms) {
  // Takes the first FROM item, which must be a plain Table node. A table that is wrapped in an
  // Alias can't be fetched this way and is checked by its shape instead.
  auto table = [](std::string_view sql, std::optional<DialectType> d = std::nullopt) -> TableRef {
    auto r = parse_in(sql, d);
    EXPECT_TRUE(r) << sql << ": " << (r ? std::string() : r.error().to_string());
    if (!r) return TableRef{};
    return std::move((*r)[0].get<Kind::Select>().from->expressions[0].get<Kind::Table>());
  };
  TableRef cols = table("SELECT * FROM t AS x (a, b)");
  ASSERT_EQ(cols.column_aliases.size(), 2u);
  EXPECT_EQ(cols.column_aliases[1].name, "b");
  EXPECT_EQ(table("SELECT * FROM t x (a)").column_aliases.size(), 1u);
  // With column names but no table alias, the table is wrapped in an Alias node with an empty
  // name; with a name, as in "t AS x (a, b)", the columns are stored on the TableRef itself.
  EXPECT_EQ(one("SELECT * FROM t AS (a, b)"), "SELECT * FROM Table(t) AS (a, b)");
  EXPECT_EQ(error_of("SELECT * FROM t x ()"), "Parse error at line 1, column 21: Expected identifier, got RParen");
  // BigQuery names may contain dashes and end in a star, so several tokens are joined into one
  // part of the name.
  EXPECT_EQ(table("SELECT * FROM my-project.dataset.t", DialectType::BigQuery).catalog->name, "my-project");
  EXPECT_EQ(table("SELECT * FROM project.dataset.events_*", DialectType::BigQuery).name.name, "events_*");
  EXPECT_EQ(table("SELECT * FROM dataset.*", DialectType::BigQuery).name.name, "*");
  // A TableRef has room for three parts, so with four the first two are merged into the catalog as
  // a.b. The merged text is not one quoted name, and the flag from "a" is dropped.
  TableRef four = table("SELECT * FROM \"a\".b.c.d");
  EXPECT_EQ(four.catalog->name, "a.b");
  EXPECT_FALSE(four.catalog->quoted);
  // A comment before a table name moves to the end of its trailing comments.
  TableRef commented = table("SELECT * FROM\n/* c */\nt");
  EXPECT_EQ(commented.trailing_comments, std::vector<std::string>{"/* c */"});

  // A partition list in parentheses is stored on the table and the alias is read after it. Without
  // parentheses MySQL still ends up with the alias x, while in PostgreSQL the word PARTITION is
  // itself the alias.
  TableRef parts = table("SELECT * FROM t PARTITION (p0, p1) AS x", DialectType::MySQL);
  ASSERT_EQ(parts.partitions.size(), 2u);
  EXPECT_EQ(parts.alias->name, "x");
  EXPECT_EQ(table("SELECT * FROM t PARTITION x", DialectType::MySQL).alias->name, "x");
  EXPECT_EQ(table("SELECT * FROM t PARTITION", DialectType::PostgreSQL).alias->name, "PARTITION");
  EXPECT_TRUE(table("SELECT * FROM t FINAL", DialectType::ClickHouse).final_);
  // The index choice is stored as a hint, in one Identifier whose name is the whole phrase. The
  // alias has to be read first, since INDEXED BY follows it.
  TableRef indexed = table("SELECT * FROM t AS a INDEXED BY s.idx", DialectType::SQLite);
  ASSERT_EQ(indexed.hints.size(), 1u);
  EXPECT_EQ(indexed.hints[0].get<Kind::Identifier>().name, "INDEXED BY s.idx");
  EXPECT_EQ(table("SELECT * FROM t NOT INDEXED", DialectType::SQLite).hints[0].get<Kind::Identifier>().name, "NOT INDEXED");
  // BigQuery's INFORMATION_SCHEMA views are folded into one quoted name. The project then moves
  // into the schema and leaves the catalog unset, and the parser adds the alias TABLES as if AS
  // had been written.
  TableRef info = table("SELECT * FROM proj.INFORMATION_SCHEMA.TABLES", DialectType::BigQuery);
  EXPECT_EQ(info.name.name, "INFORMATION_SCHEMA.TABLES");
  EXPECT_TRUE(info.name.quoted);
  EXPECT_EQ(info.schema->name, "proj");
  EXPECT_FALSE(info.catalog);
  EXPECT_EQ(info.alias->name, "TABLES");
  EXPECT_TRUE(info.alias_explicit_as);
  EXPECT_TRUE(table("SELECT * FROM ONLY t").only);

  // Returns the target of INTO, moved out of the local result; this is the single target, not the
  // list that several targets produce.
  auto into = [](std::string_view sql) -> Expression {
    auto r = Parser::parse(sql);
    EXPECT_TRUE(r) << sql << ": " << (r ? std::string() : r.error().to_string());
    if (!r) return Expression();
    return std::move((*r)[0].get<Kind::Select>().into->this_);
  };
  Expression ident_fn = into("SELECT a INTO IDENTIFIER('db.t')");
  const auto& tr = ident_fn.get<Kind::Table>();
  // When IDENTIFIER(...) stands for a table, the name is left empty and the call is kept in
  // identifier_func, so code reading such a table has to look there first.
  EXPECT_EQ(tr.name.name, "");
  ASSERT_TRUE(tr.identifier_func);
  EXPECT_EQ(shape(*tr.identifier_func), "IDENTIFIER('db.t')");
  EXPECT_EQ(shape(into("SELECT a INTO db..t")), "Table(db..t)");
  EXPECT_EQ(shape(into("SELECT a INTO c.s.t")), "Table(c.s.t)");

  // LIMIT is an alias here because MATCH_CONDITION follows it and not a row count. The alias must
  // be taken for the match condition to be reached, and it wraps the joined table in an Alias
  // node.
  auto r = Parser::parse("SELECT * FROM a ASOF JOIN q LIMIT MATCH_CONDITION (t.ts >= q.ts)");
  ASSERT_TRUE(r) << r.error().to_string();
  const Join& j = (*r)[0].get<Kind::Select>().joins[0];
  EXPECT_EQ(j.kind, JoinKind::AsOf);
  EXPECT_EQ(shape(j.this_), "Table(q) AS LIMIT");
  ASSERT_TRUE(j.match_condition);
  EXPECT_EQ(shape(*j.match_condition), "Gte(t.ts, q.ts)");
}

TEST(ParserSelect, DialectClauses) {
  // Same contract as the helpers above, but the dialect must be given, since these clauses depend
  // on it.
  auto sel = [](std::string_view sql, std::optional<DialectType> d) -> Select {
    auto r = parse_in(sql, d);
    EXPECT_TRUE(r) << sql << ": " << (r ? std::string() : r.error().to_string());
    if (!r) return Select{};
    return std::move((*r)[0].get<Kind::Select>());
  };
  const auto ch = DialectType::ClickHouse;
  {
    // WITH TOTALS without a GROUP BY still creates the group_by part, with an empty list and the
    // flag set. Code that tests group_by must therefore not assume that there are expressions in
    // it.
    Select s = sel("SELECT count FROM t WITH TOTALS", ch);
    ASSERT_TRUE(s.group_by);
    EXPECT_TRUE(s.group_by->totals);
    EXPECT_TRUE(s.group_by->expressions.empty());
    Select r = sel("SELECT a FROM t WITH ROLLUP WITH TOTALS", ch);
    ASSERT_TRUE(r.group_by);
    EXPECT_TRUE(r.group_by->totals);
    // ROLLUP becomes an element of the list, while TOTALS is a flag, so two WITH clauses yield one
    // expression.
    ASSERT_EQ(r.group_by->expressions.size(), 1u);
    EXPECT_TRUE(r.group_by->expressions[0].is(Kind::Rollup));
  }
  // Without the ClickHouse dialect WITH is not consumed at all, so it is the word in columns 17 to
  // 20 that is reported.
  EXPECT_EQ(error_of("SELECT a FROM t WITH TOTALS"), "Parse error at line 1, column 21: Invalid expression / Unexpected token");
  {
    // The first LIMIT is recognised as a per-group limit by the BY after its count; the second is
    // the ordinary limit. Both may stand in one query, and the later one may still use the
    // "offset, count" form, as in LIMIT 1, 5.
    Select s = sel("SELECT a FROM t LIMIT 2 BY a LIMIT 10", ch);
    ASSERT_TRUE(s.limit_by);
    EXPECT_EQ(list(*s.limit_by), "a");
    EXPECT_EQ(shape(s.limit->this_), "10");
    Select o = sel("SELECT a FROM t LIMIT 2 BY a, b LIMIT 1, 5", ch);
    EXPECT_EQ(list(*o.limit_by), "a, b");
    EXPECT_EQ(shape(o.limit->this_), "5");
    EXPECT_EQ(shape(o.offset->this_), "1");
  }
  // Elsewhere LIMIT 2 is complete and BY is the first token left over.
  EXPECT_EQ(error_of("SELECT a FROM t LIMIT 2 BY a"), "Parse error at line 1, column 27: Invalid expression / Unexpected token");
  // ClickHouse lets a star be an operand, so it can take operators as in "* - 1". The word from is
  // a column when an operator follows it and starts the clause otherwise, which is what allows the
  // trailing comma in "a, FROM t".
  run_cases({
      {"SELECT * APPLY(sum) APPLY(toString) FROM t", "SELECT Apply FROM Table(t)", ch},
      {"SELECT * - 1 FROM t", "SELECT Sub(*, 1) FROM Table(t)", ch},
      {"SELECT * IS NOT NULL FROM t", "SELECT Not(Is(*, Null)) FROM Table(t)", ch},
      {"SELECT a, FROM t", "SELECT a FROM Table(t)", ch},
      {"SELECT a, from + 1 FROM t", "SELECT a, Add(from, 1) FROM Table(t)", ch},
      {"SELECT a, HAVING b", "SELECT a HAVING b", ch},
  });
  {
    // EXCLUDE is stored on the Select and not on the item it follows, so b remains a plain column.
    // The parentheses around its columns are optional.
    Select s = sel("SELECT a, b EXCLUDE c FROM t", DialectType::Redshift);
    EXPECT_EQ(list(s.expressions), "a, b");
    ASSERT_TRUE(s.exclude);
    EXPECT_EQ(list(*s.exclude), "c");
    Select p = sel("SELECT a EXCLUDE (c, d) FROM t", DialectType::Redshift);
    ASSERT_TRUE(p.exclude);
    EXPECT_EQ(list(*p.exclude), "c, d");
  }
  {
    Select s = sel("SELECT a FROM t START WITH a = 1 CONNECT BY NOCYCLE b = c", DialectType::Oracle);
    ASSERT_TRUE(s.connect);
    EXPECT_TRUE(s.connect->nocycle);
    EXPECT_EQ(shape(s.connect->connect), "Eq(b, c)");
    ASSERT_TRUE(s.connect->start);
    // START WITH may come before or after CONNECT BY. The condition is read as a full expression
    // with the usual precedence of AND over OR, and it has to stop at START so that the second
    // part can be found.
    Select t = sel("SELECT a FROM t CONNECT BY b = c AND d > 0 OR e START WITH x", DialectType::Oracle);
    ASSERT_TRUE(t.connect);
    EXPECT_EQ(shape(t.connect->connect), "Or(And(Eq(b, c), Gt(d, 0)), e)");
    EXPECT_TRUE(t.connect->start);
  }
  // The missing CONNECT BY is noticed after the start condition has been read, so the error points
  // at the last token, c in column 28.
  EXPECT_EQ(error_of("SELECT a FROM t START WITH c", DialectType::Oracle),
            "Parse error at line 1, column 29: START WITH without CONNECT BY");
}

// In "x: 1" the name before the colon becomes the alias of the expression after it, and that
// expression extends to the next comma.
TEST(ParserSelect, PrefixAlias) {
  run_cases({
      {"SELECT x: 1", "SELECT 1 AS x"},
      {"SELECT x: a + 1, y", "SELECT Add(a, 1) AS x, y", DialectType::DuckDB},
  });
  // A qualified name can't be an alias, so the colon after t.x is left over.
  EXPECT_EQ(error_of("SELECT t.x: 1"), "Parse error at line 1, column 12: Invalid expression / Unexpected token");
  // Elsewhere a name after the colon is a JSON path.
  EXPECT_EQ(one("SELECT x: a", DialectType::Snowflake), "SELECT JSONExtract");
}

// The set operators have equal rank here and group to the left, so INTERSECT takes the whole UNION
// before it as its left side. In the shape an alias after a right operand is not shown, because
// Subquery prints just its query.
TEST(ParserSelect, SetOperations) {
  run_cases({
      {"SELECT 1 UNION SELECT 2 INTERSECT SELECT 3", "Intersect(Union(SELECT 1, SELECT 2), SELECT 3)"},
      {"SELECT 1 UNION ALL SELECT 2", "Union ALL(SELECT 1, SELECT 2)"},
      {"SELECT 1 EXCEPT SELECT 2", "Except(SELECT 1, SELECT 2)"},
      {"SELECT 1 UNION (SELECT 2) AS x", "Union(SELECT 1, Subquery(SELECT 2))"},
      {"SELECT 1 UNION ((SELECT 2) UNION (SELECT 3))",
       "Union(SELECT 1, Subquery(Union(Subquery(SELECT 2), Subquery(SELECT 3))))"},
  });
  auto r = Parser::parse("SELECT 1 UNION (SELECT 2) ORDER BY 1 LIMIT 5 OFFSET 10");
  ASSERT_TRUE(r);
  // ORDER BY, LIMIT and OFFSET after the last operand belong to the Union node. The right operand
  // is closed by its parenthesis, so it can't claim them.
  const auto& u = (*r)[0].get<Kind::Union>();
  EXPECT_TRUE(u.order_by.has_value());
  EXPECT_TRUE(u.limit.has_value());
  EXPECT_TRUE(u.offset.has_value());
  auto by_name = Parser::parse("SELECT a FROM t UNION ALL BY NAME SELECT a FROM u");
  ASSERT_TRUE(by_name);
  EXPECT_TRUE((*by_name)[0].get<Kind::Union>().by_name);
  auto side = Parser::parse("SELECT a FROM t FULL INNER INTERSECT SELECT 2");
  ASSERT_TRUE(side);
  // Words between the left query and the operator are modifiers of the set operation: FULL is
  // stored as the side and INNER as the kind.
  EXPECT_EQ((*side)[0].get<Kind::Intersect>().side, std::optional<std::string>("FULL"));
  EXPECT_EQ((*side)[0].get<Kind::Intersect>().kind, std::optional<std::string>("INNER"));
  auto left = Parser::parse("SELECT a FROM t LEFT UNION SELECT 1");
  ASSERT_TRUE(left) << left.error().to_string();
  // LEFT can also begin a join, so the parser has to look ahead to UNION before deciding. The
  // empty join list shows that no join was started.
  EXPECT_TRUE((*left)[0].get<Kind::Union>().left.get<Kind::Select>().joins.empty());
  EXPECT_EQ((*left)[0].get<Kind::Union>().side, std::optional<std::string>("LEFT"));
  // STRICT alone is no modifier: the right operand starts at it.
  EXPECT_EQ(error_of("SELECT 1 UNION STRICT SELECT 2"),
            "Parse error at line 1, column 22: Expected Select, got Var ('STRICT') near [SELECT 1 UNION STRICT SELECT 2]");
  auto corr = Parser::parse("SELECT 1 UNION STRICT CORRESPONDING BY (a, b) SELECT 2");
  ASSERT_TRUE(corr) << corr.error().to_string();
  const auto& cu = (*corr)[0].get<Kind::Union>();
  // STRICT counts as a modifier when CORRESPONDING follows it. That combination leaves kind unset,
  // while CORRESPONDING alone sets it to INNER, as checked below.
  EXPECT_TRUE(cu.strict && cu.corresponding);
  EXPECT_EQ(list(cu.on_columns), "a, b");
  EXPECT_FALSE(cu.kind);
  auto plain_corr = Parser::parse("SELECT 1 UNION CORRESPONDING SELECT 2");
  ASSERT_TRUE(plain_corr);
  EXPECT_EQ((*plain_corr)[0].get<Kind::Union>().kind, std::optional<std::string>("INNER"));
  // BY after CORRESPONDING requires a list in parentheses; a single bare column is refused.
  EXPECT_EQ(error_of("SELECT 1 UNION CORRESPONDING BY a SELECT 2"),
            "Parse error at line 1, column 34: Expected LParen, got Var ('a') near [UNION CORRESPONDING BY a SELECT 2]");
  // A parenthesis after the operator must open a query or another parenthesis. VALUES is neither,
  // and it is blamed itself: it ends at column 22.
  EXPECT_EQ(error_of("SELECT 1 UNION (VALUES (1))"), "Parse error at line 1, column 23: Expected SELECT or ( after (");
}

TEST(ParserSelect, EveryDialectReadsTheCommonShapes) {
  // The first query is one array element made of two adjacent literals, which the compiler joins;
  // the parentheses show that no comma is missing. The set holds syntax that every dialect has to
  // accept, so a dialect rule that takes over one of these words shows up here.
  const char* queries[] = {
      ("SELECT a, b AS c, t.* FROM s.t AS x LEFT JOIN u ON x.id = u.id WHERE a > 1 AND (b < 2 OR c = 'x') "
       "GROUP BY a, b HAVING a <> 0 ORDER BY a DESC LIMIT 10 OFFSET 2"),
      "SELECT DISTINCT a FROM t, u WHERE t.a = u.b",
      "SELECT * FROM t UNION ALL SELECT * FROM u ORDER BY 1",
      "SELECT -a * (b + 2) / 3 FROM t",
      "SELECT 'it''s', 1.5e3, .5, 0 FROM t",
      "select a from t where not a = 1",
  };
  for (DialectType d : kAllDialects) {
    for (const char* q : queries) {
      auto r = Parser::parse_with_dialect(q, Dialect::get(d));
      EXPECT_TRUE(r) << dialect_name(d) << ": " << q << ": " << (r ? std::string() : r.error().to_string());
      // The result must not be dereferenced after a failed parse. EXPECT_TRUE has already reported
      // the failure and the loop goes on to the next query.
      if (r) {
        EXPECT_EQ(r->size(), 1u);
      }
    }
  }
}

TEST(ParserErrors, ExpectMessageAndPosition) {
  // The text after "near" is an excerpt of the tokens around the error. In these cases it begins
  // three tokens before the blamed position: at the end of "SELECT (1, 2" that leaves "1, 2".
  EXPECT_EQ(error_of("SELECT (1, 2"),
            "Parse error at line 1, column 13: Expected RParen, got end of input ('') near [1, 2]");
  EXPECT_EQ(error_of("SELECT *\nFROM a\nLEFT\nb"),
            "Parse error at line 4, column 2: Expected Join, got Var ('b') near [FROM a LEFT b]");
  // Constructs that are not built yet name themselves instead of giving a tree.
  EXPECT_EQ(error_of("SELECT JSON_TABLE(d, '$' COLUMNS (a INT))"),
            "Parse error at line 1, column 40: A JSON table column type is not supported yet");
  // ESCAPE without an operand is reported as the unexpected token, because at the end of input the
  // last token is blamed.
  EXPECT_EQ(error_of("SELECT a FROM t WHERE a LIKE 'x' ESCAPE"), "Parse error at line 1, column 40: Unexpected token: Escape");
  // A comma promises another action, so the statement can't end there, unlike a projection list,
  // where a trailing comma is accepted.
  EXPECT_EQ(error_of("ALTER TABLE t ADD x INT,"), "Parse error at line 1, column 25: Expected identifier, got end of input");
}

TEST(ParserErrors, NulCharacters) {
  // A NUL inside a string literal is part of its text.
  const std::string inside("SELECT 'a\0b'", 12);
  auto r = Parser::parse(inside);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(shape((*r)[0].get<Kind::Select>().expressions[0]), std::string("'a\0b'", 5));
  // A NUL between tokens is the tokenizer's to judge; the parse ends cleanly either way.
  const std::string outside("SELECT 1\0", 9);
  auto o = Parser::parse(outside);
  // Both outcomes are allowed, but a failure has to come from the tokenizer. A parser error here
  // would mean that the NUL had reached the parser as a token.
  if (!o) {
    EXPECT_EQ(o.error().kind(), Error::Kind::Tokenize) << o.error().to_string();
  }
}

// The parser passes the tokenizer's error on with its kind, rather than wrapping it as a parse
// error.
TEST(ParserErrors, TokenizerErrorComesBackUnchanged) {
  auto r = Parser::parse("SELECT 'unterminated");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), Error::Kind::Tokenize);
}

TEST(ParserDepth, NestingLimit) {
  auto nested = [](std::size_t n) {
    return "SELECT " + std::string(n, '(') + "1" + std::string(n, ')');
  };
  EXPECT_TRUE(Parser::parse(nested(1000)));
  // 1003 parentheses plus the literal inside: 1004 operands open at once, the limit itself.
  EXPECT_TRUE(Parser::parse(nested(1003)));
  auto over = Parser::parse(nested(1004));
  ASSERT_FALSE(over);
  // The literal is the operand that goes over the limit. It follows "SELECT " and 1004
  // parentheses, so it stands at column 7 + 1004 + 1 = 1012, and the column just past it is 1013.
  EXPECT_EQ(over.error().to_string(), "Parse error at line 1, column 1013: Maximum expression nesting depth (1004) exceeded");
}

TEST(ParserDepth, TenThousandParenthesesOnTheWorker) {
  const std::string sql = "SELECT " + std::string(10000, '(') + "1" + std::string(10000, ')');
  // The outcome has two layers: r tells whether the worker delivered a result, and r.value() is
  // the parser's own result. The string is captured by reference and outlives the call.
  auto r = run_on_worker(std::size_t{32} << 20, [&sql] { return Parser::parse(sql); }, "parser-test");
  ASSERT_TRUE(r);
  ASSERT_FALSE(r.value());
  EXPECT_NE(r.value().error().to_string().find("Maximum expression nesting depth (1004) exceeded"), std::string::npos);
  // Statement-level parentheses nest without an operand limit; the stack guard keeps them safe.
  const std::string stmt = std::string(10000, '(') + "SELECT 1" + std::string(10000, ')');
  auto s = run_on_worker(std::size_t{32} << 20, [&stmt] { return Parser::parse(stmt); }, "parser-test");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s.value());
  // The parser can go on after the depth error: the counter is balanced.
  auto p = Parser::from_sql(sql + "; SELECT 2", TokenizerConfig::default_config(), std::nullopt);
  ASSERT_TRUE(p);
  // Just the first statement is read, and it fails deep inside the parentheses. Every operand
  // opened on the way must have been closed again while the error was returned, or the next
  // statement would start with part of its depth used up.
  EXPECT_FALSE(p->parse_statement());
  EXPECT_EQ(p->depth(), 0u);
}

TEST(ParserDepth, LongPrefixRunsNeedNoOperandLimit) {
  // Prefix operators nest without opening operands; the stack guard carries them.
  std::string minus = "SELECT ";
  for (int i = 0; i < 100000; ++i) minus += "- ";  // spaced: two dashes would start a comment
  minus += "1";
  std::string nots = "SELECT 1 FROM t WHERE ";
  for (int i = 0; i < 100000; ++i) nots += "NOT ";
  nots += "a";
  // Pointers avoid copying the two long strings into the vector.
  for (const std::string* sql : std::vector<const std::string*>{&minus, &nots}) {
    // The lambda returns a bool instead of the tree. The temporary result is destroyed before the
    // lambda returns, so the deeply nested tree is also torn down on the worker and not in the
    // test's own thread.
    auto r = run_on_worker(std::size_t{32} << 20, [sql] { return Parser::parse(*sql).has_value(); }, "parser-test");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r.value());
  }
}

// Builds a0 to a4999 joined with AND. A left-deep tree over them would be 4999 nodes deep, and
// code that walks it recursively would need that many frames.
TEST(ParserDepth, LongLogicalChainsAreBalanced) {
  std::string sql = "SELECT a0";
  for (int i = 1; i < 5000; ++i) sql += " AND a" + std::to_string(i);
  auto r = run_on_worker(std::size_t{32} << 20, [&sql] { return Parser::parse(sql); }, "parser-test");
  ASSERT_TRUE(r);
  ASSERT_TRUE(r.value());
  // Depth of a balanced tree over 5000 operands.
  std::size_t depth = 0;
  const Expression* e = &r.value().value()[0].get<Kind::Select>().expressions[0];
  // Follows the left branch, where the full halves are, and counts the AND nodes. Pairing up takes
  // 5000 to 2500, 1250, 625, 313, 157, 79, 40, 20, 10, 5, 3, 2 and 1, which is 13 rounds.
  while (e->is(Kind::And)) {
    e = &e->get<Kind::And>().left;
    ++depth;
  }
  EXPECT_EQ(depth, 13u);
}

TEST(ParserWords, WordTests) {
  auto p = Parser::from_sql("delimited \"Delimited\" 'DELIMITED' FORMAT", TokenizerConfig::default_config(), std::nullopt);
  ASSERT_TRUE(p);
  // check_word compares the text of a token without regard to case and accepts a name, a quoted
  // name and a string alike. check_identifier_word is stricter and turns the string down, so a
  // string can't stand in for a word where a name is meant.
  const bool want_identifier[] = {true, true, false};
  for (bool want : want_identifier) {
    EXPECT_TRUE(p->check_word("DELIMITED"));
    EXPECT_EQ(p->check_identifier_word("DELIMITED"), want);
    p->advance();
  }
  EXPECT_TRUE(p->check_word("FORMAT"));
  // FORMAT is a keyword token, so the identifier test refuses it although its text matches.
  EXPECT_FALSE(p->check_identifier_word("FORMAT"));
  EXPECT_TRUE(p->is_non_reserved_keyword());
  p->advance();
  // Past the last token the tests answer false, so callers need no separate check for the end.
  EXPECT_FALSE(p->check_word("FORMAT"));
  EXPECT_FALSE(p->is_non_reserved_keyword());

  auto q = Parser::from_sql("ON DUPLICATE", TokenizerConfig::default_config(), std::nullopt);
  ASSERT_TRUE(q);
  // A sequence matches as a whole or not at all. ON fits but CONFLICT doesn't, so the cursor goes
  // back to 0, which lets a caller try several sequences in turn.
  EXPECT_FALSE(q->match_word_sequence({"ON", "CONFLICT"}));
  EXPECT_EQ(q->position(), 0u);
  EXPECT_TRUE(q->match_word_sequence({"on", "duplicate"}));
  EXPECT_EQ(q->position(), 2u);
  EXPECT_FALSE(q->match_word_sequence({"ON"}));

  auto u = Parser::from_sql("\xc3\x89", TokenizerConfig::default_config(), std::nullopt);
  ASSERT_TRUE(u);
  // Case is ignored for ASCII letters alone: the upper-case and lower-case forms of an accented
  // letter are different words here.
  EXPECT_FALSE(u->check_word("\xc3\xa9"));
  EXPECT_TRUE(u->check_word("\xc3\x89"));

  auto k = Parser::from_sql("SELECT USING COUNT x LEFT", TokenizerConfig::default_config(), std::nullopt);
  ASSERT_TRUE(k);
  // The expected values follow the tokens in order: SELECT and LEFT count as non-reserved, USING
  // and COUNT do not, and x is false because it is no keyword at all.
  const bool non_reserved[] = {true, false, false, false, true};
  for (bool want : non_reserved) {
    EXPECT_EQ(k->is_non_reserved_keyword(), want) << k->peek().text;
    k->advance();
  }
  // Position 4 is LEFT, which shows that such a keyword may also begin a name.
  k->set_position(4);
  EXPECT_TRUE(k->can_start_name());
  // An error built after the last token points at the last token.
  k->set_position(5);
  EXPECT_EQ(k->error_at_current("x").to_string(), "Parse error at line 1, column 26: x");
}

TEST(ParserWords, CursorAndAliasClasses) {
  auto p = Parser::from_sql("a \"TOTALS\" totals", TokenizerConfig::default_config(), std::nullopt);
  ASSERT_TRUE(p);
  // At the start there is no previous token, and the answer is an empty list rather than a read
  // before the first token.
  EXPECT_TRUE(p->previous_trailing_comments().empty());
  EXPECT_FALSE(p->check_next_word("TOTALS"));  // a quoted identifier is no word
  p->advance();
  // Looks one token past the cursor without moving. From the quoted "TOTALS" the next token is the
  // bare word, which matches regardless of case.
  EXPECT_TRUE(p->check_next_word("TOTALS"));
  p->advance();
  p->advance();
  EXPECT_TRUE(p->at_end());
  EXPECT_EQ(p->advance().text, "totals");  // at the end: the last token again, no move
  EXPECT_EQ(p->position(), 3u);
  // At the end there is no next token, so the look-ahead has to stay within the list.
  EXPECT_FALSE(p->check_next_word("TOTALS"));

  // Asks for three words in turn whether they can be an alias and returns the answers in order.
  // JOIN in ClickHouse is the one that differs, so a general alias list can't replace the
  // dialect's own.
  auto join = [](std::optional<DialectType> d) {
    auto q = Parser::from_sql("JOIN WHERE USING", TokenizerConfig::default_config(), d);
    EXPECT_TRUE(q);
    std::vector<bool> out;
    for (int i = 0; i < 3; ++i) {
      out.push_back(q->can_be_alias());
      q->advance();
    }
    return out;
  };
  EXPECT_EQ(join(DialectType::ClickHouse), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(join(DialectType::PostgreSQL), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(join(std::nullopt), (std::vector<bool>{false, false, false}));

  // A failing operand leaves the depth counter where it was.
  auto f = Parser::from_sql("SELECT (1 +", TokenizerConfig::default_config(), std::nullopt);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->parse_statement());
  EXPECT_EQ(f->depth(), 0u);
}

// parse_identifier takes any word, keywords included, and returns its text. parse_name_token
// returns an Identifier with its quoted flag and refuses the keyword select.
TEST(ParserNames, IdentifierFamily) {
  auto p = Parser::from_sql("select \"q\" select", TokenizerConfig::default_config(), std::nullopt);
  ASSERT_TRUE(p);
  auto kw = p->parse_identifier();
  ASSERT_TRUE(kw);
  EXPECT_EQ(*kw, "select");
  auto q = p->parse_name_token();
  ASSERT_TRUE(q);
  EXPECT_TRUE(q->quoted);
  auto strict = p->parse_name_token();
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().to_string(), "Parse error at line 1, column 18: Expected identifier, got Select");
  // The failed call left the cursor on the second select, so it has to be stepped over by hand to
  // reach the end of the input. The next error reports the same column because the last token is
  // blamed there too.
  p->advance();
  auto end = p->parse_identifier_or_placeholder();
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().to_string(), "Parse error at line 1, column 18: Expected identifier, got end of input");

  auto brace = Parser::from_sql("{id}", Dialect::get(DialectType::ClickHouse).tokenizer_config, DialectType::ClickHouse);
  ASSERT_TRUE(brace);
  auto not_param = brace->parse_identifier();
  ASSERT_FALSE(not_param);
  EXPECT_EQ(not_param.error().to_string(), "Parse error at line 1, column 2: Expected identifier, got LBrace");
  // Without a colon and a type, {id} is no query parameter. The attempt to read one must put the
  // cursor back on the brace, so that a caller can try something else.
  EXPECT_EQ(brace->position(), 0u);

  // A number glued to a name: one quoted MySQL name; separated by a space it is no name.
  auto tokens = [](std::uint32_t gap) {
    return std::vector<Token>{Token(TokenType::Number, "1", Span{0, 1, 1, 2}),
                              Token(TokenType::Var, "abc", Span{1 + gap, 4 + gap, 1, 5 + gap})};
  };
  auto my = std::make_optional<Parser>(tokens(0), "1abc", DialectType::MySQL);
  auto joined = my->parse_name_token();
  ASSERT_TRUE(joined) << joined.error().to_string();
  // The two tokens become one name, marked as quoted because it starts with a digit.
  EXPECT_EQ(joined->name, "1abc");
  EXPECT_TRUE(joined->quoted);
  Parser spaced(tokens(1), "1 abc", DialectType::MySQL);
  auto no_name = spaced.parse_name_token();
  ASSERT_FALSE(no_name);
  // With a space between them the number is no longer part of a name, and it is the number that
  // gets reported.
  EXPECT_EQ(no_name.error().to_string(), "Parse error at line 1, column 2: Expected identifier, got Number");
  // The same adjacent tokens are refused in PostgreSQL, so the joining depends on the dialect as
  // well as on the spans.
  Parser other(tokens(0), "1abc", DialectType::PostgreSQL);
  EXPECT_FALSE(other.parse_name_token());
}

TEST(ParserComments, AnnotatedItemsAndStatements) {
  // An Annotated node is added where the item has no field for comments, as with literals. Columns
  // and binary operators keep the comment inside themselves, and since shape doesn't print it,
  // those rows just show that no wrapper was added.
  run_cases({
      // A comment line before an item that cannot hold comments itself.
      {"SELECT\n-- the answer\n42", "SELECT Annotated(42, [ the answer])"},
      {"SELECT 1 /* one */, col /* c */", "SELECT Annotated(1, [/* one */]), col"},
      {"SELECT 'x' /* note */", "SELECT Annotated('x', [/* note */])"},
      {"SELECT TRUE /* t */ FROM t", "SELECT Annotated(TRUE, [/* t */]) FROM Table(t)"},
      // Kinds that carry their own comments are left bare.
      {"SELECT a + b /* sum */", "SELECT Add(a, b)"},
      // A comment before the semicolon belongs to the last item; one on its own line wraps the statement.
      {"SELECT 1 /* end */;", "SELECT Annotated(1, [/* end */])"},
      {"SELECT 1\n-- a\n-- b\n; SELECT 2", "Annotated(SELECT 1, [ a], [ b]) ; SELECT 2"},
      {"SELECT 1; SELECT 2", "SELECT 1 ; SELECT 2"},
      // A comment line before the right operand of OR wraps that operand.
      {"SELECT a OR\n-- x\nb + 1", "SELECT Or(a, Annotated(Add(b, 1), [ x]))"},
  });
}

TEST(ParserParameters, MarkerForms) {
  // Digits after the marker fill index and a word fills name, so ":1" and ":name" set different
  // fields of the same node. In "${x:y}" the part after the colon is kept as text in expression.
  // The closing s of "%(name)s" may be left out, and "@@session.sql_mode" is one name that
  // includes the dot.
  run_cases({
      {"SELECT ?", "SELECT ?"},
      {"SELECT :1", "SELECT Param Colon index=1"},
      {"SELECT :name", "SELECT Param Colon name=name"},
      // The quotes are kept: without them an empty or case-sensitive name is written as another one.
      {"SELECT :\"q\"", "SELECT Param Colon name=q quoted"},
      {"SELECT $1", "SELECT Param Dollar index=1"},
      {"SELECT $1 + 1", "SELECT Add(Param Dollar index=1, 1)"},
      {"SELECT ${x}", "SELECT Param DollarBrace name=x"},
      {"SELECT ${x:y}", "SELECT Param DollarBrace name=x expression=y"},
      {"SELECT %s", "SELECT Param Percent"},
      {"SELECT %(name)s", "SELECT Param Percent name=name"},
      {"SELECT %(name)", "SELECT Param Percent name=name"},
      {"SELECT @@version", "SELECT Param DoubleAt name=version", DialectType::MySQL},
      {"SELECT @@session.sql_mode", "SELECT Param DoubleAt name=session.sql_mode", DialectType::MySQL},
      {"SELECT a FROM t WHERE a = ? AND b = :b", "SELECT a FROM Table(t) WHERE And(Eq(a, ?), Eq(b, Param Colon name=b))"},
  });
}

TEST(ParserParameters, MarkerErrors) {
  // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit index can hold. It is
  // refused instead of wrapping round to 0.
  EXPECT_EQ(error_of("SELECT :4294967296"), "Parse error at line 1, column 19: Invalid colon parameter: :4294967296");
  EXPECT_EQ(error_of("SELECT :"), "Parse error at line 1, column 9: Expected parameter name after :");
  // The letter after % is case-sensitive. The column is the one just past the percent sign, which
  // stands at 8, so the marker is blamed and not the letter S.
  EXPECT_EQ(error_of("SELECT %S"), "Parse error at line 1, column 9: Expected 's' or '(' after % for parameter");
  EXPECT_EQ(error_of("SELECT ${x"), "Parse error at line 1, column 11: Expected RBrace, got end of input ('') near [${x]");
}

TEST(ParserConstructs, PriorConditionalLambdaJsonCastAtIndex) {
  // A ternary without its second half gets a Null false value. A list in parentheses can turn out
  // to be lambda parameters once the arrow is seen, which includes the empty "()" and a single
  // name. Each pair of empty brackets after a value adds one array level around Json. The CONNECT
  // BY row checks just that the clause parses, as shape doesn't print it.
  run_cases({
      {"SELECT PRIOR a", "SELECT Prior(a)", DialectType::Oracle},
      {"SELECT a FROM t CONNECT BY PRIOR id = parent_id", "SELECT a FROM Table(t)", DialectType::Oracle},
      {"SELECT c ? 1 : 2", "SELECT If(c, 1, 2)", DialectType::ClickHouse},
      {"SELECT c ? 1", "SELECT If(c, 1, Null)", DialectType::ClickHouse},
      {"SELECT x -> x + 1", "SELECT Lambda((x) -> Add(x, 1))", DialectType::ClickHouse},
      {"SELECT (a, b) -> a + b", "SELECT Lambda((a, b) -> Add(a, b))"},
      {"SELECT (t.a, 1) -> 0", "SELECT Lambda((a) -> 0)"},
      {"SELECT (x) -> x + 1", "SELECT Lambda((x) -> Add(x, 1))"},
      {"SELECT () -> 1", "SELECT Lambda(() -> 1)"},
      {"SELECT (a, b) -> a", "SELECT Lambda((a, b) -> a)", DialectType::ClickHouse},
      {"SELECT x[]", "SELECT JSONCast(x, Array(Json))", DialectType::ClickHouse},
      {"SELECT x[][]", "SELECT JSONCast(x, Array(Array(Json)))", DialectType::ClickHouse},
      {"SELECT * FROM s.t x AT i", "SELECT * FROM AtIndex(s.t AS x, Id(i))"},
  });
  // The colon is found where the true expression should begin, so it is blamed: it stands at
  // column 12.
  EXPECT_EQ(error_of("SELECT c ? : 2", DialectType::ClickHouse),
            "Parse error at line 1, column 13: Expected true expression after ? in ClickHouse ternary");
  // The left side is known to be a parameter just when the arrow is reached, so the error points
  // at the arrow, in columns 11 and 12, and not at the 1.
  EXPECT_EQ(error_of("SELECT (1 -> 2)", DialectType::ClickHouse),
            "Parse error at line 1, column 13: Expected identifier as lambda parameter");
}

}  // namespace
}  // namespace vernatic
