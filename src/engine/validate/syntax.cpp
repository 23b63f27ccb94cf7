/*
 * Finds the first construct of a parsed statement that the given dialect's engine refuses, and
 * turns it into a syntax error naming it. A table pairs a construct with the words shown for it
 * and the dialects that lack it; a visitor over the syntax tree asks that table at the forms it
 * knows. The first hit is kept and ends the walk, so the order of the checks decides what is
 * reported when a statement holds several. Some checks run only on the text as the user wrote it,
 * because the validator also passes in trees of text it has rewritten.
 */
#include "engine/validate/syntax.hpp"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/gsp/alias_words.hpp"
#include "engine/gsp/walk.hpp"

namespace quorlane::validate {
namespace {

using D = SqlDialect;

// The keys of kRows. They are compared by value, so their order carries no meaning, but a
// construct without a row there is never refused, however often the visitor notes it.
enum class Construct : std::uint8_t {
  Top, LimitComma, Fetch, DoubleColon, ILike, NullSafeEqual, TrailingComma, Minus, Qualify, GroupByAll,
  StraightJoin, WithRollup, ReplaceInto, InsertIgnore, InsertOrReplace, OnDuplicateKey, OnConflict, UpdateJoin,
  UpdateFrom, DistinctOn, StarExclude, TryCast, SimilarTo, RLike, Regexp, DoubleEqual, LimitAll, OffsetAlone,
  NullsOrder, FullJoin, IntersectAll, RegexOperator, AggregateFilter, GroupingSets, Lateral, DefaultValue,
  DefaultValues, Glob, SubstringFrom, Convert, Merge, NotGlob, Interval, IntervalText, IntervalExpression,
  IntervalBareExpression, IntervalRange, Apply, JsonArrow, JsonPath, JsonContains, DeleteUsing, Extract,
  CteMaterialized, NestedSetBranch, IntervalFrame, ByName, WithTies, UpdateAliasNoAs, DeleteAlias, DeleteAliasNoAs, BracketArray,
  DistinctArguments, Separator, WithWrite, AliasColumns, DerivedNoAlias, LimitInSubquery, InsertSet, UpdateReturning,
  InsertAlias, Locking, ForShare, ShareMode, TableStatement, GroupsFrame, ValuesRow, StarReplace, JoinNoCondition,
  OuterJoinNoCondition, Only, IndexHints, Xor, EmptyInList, Limit, FetchUnordered, RowSet, RowSetOfValue, RowSetOfSubquery, Overlay, ReservedAlias,
  ReservedBareAlias, ReservedTableAlias, ReservedQualifier, ReservedColumn,
  EmptyParentheses, CallWordTarget
};

// One construct and who refuses it. The shown text lands in the middle of a sentence ("Syntax
// error: SELECT TOP is not ... syntax"), so it has to read as a noun phrase.
struct Row {
  Construct construct;
  std::string_view shown;
  // The dialects whose engines refuse it, as PostgreSQL, MariaDB (for mysql), SQLite and DuckDB
  // do here.
  std::initializer_list<SqlDialect> lacking;
};

// A dialect missing from a row's list counts as having the construct, so a new dialect is refused
// nothing here until it is added row by row. For LIMIT 5, 10 the visitor notes LimitComma: DuckDb
// is in that row and gets the error, MySql is not and passes.
constexpr Row kRows[] = {
    {Construct::Top, "SELECT TOP", {D::Postgres, D::MySql, D::Sqlite, D::DuckDb}},
    {Construct::LimitComma, "LIMIT offset, count", {D::Postgres, D::DuckDb}},
    {Construct::Fetch, "FETCH FIRST", {D::Sqlite}},
    {Construct::DoubleColon, "the :: cast", {D::MySql, D::Sqlite, D::TSql, D::Fabric}},
    {Construct::ILike, "ILIKE", {D::MySql, D::Sqlite, D::TSql, D::Fabric}},
    {Construct::NullSafeEqual, "the <=> operator", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::TrailingComma, "a comma before FROM", {D::Postgres, D::MySql, D::Sqlite}},
    {Construct::Minus, "MINUS", {D::Postgres, D::MySql, D::Sqlite, D::DuckDb}},
    {Construct::Qualify, "QUALIFY", {D::Postgres, D::MySql, D::Sqlite, D::TSql, D::Fabric}},
    {Construct::GroupByAll, "GROUP BY ALL", {D::Postgres, D::MySql, D::Sqlite}},
    {Construct::StraightJoin, "STRAIGHT_JOIN", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::WithRollup, "GROUP BY ... WITH ROLLUP", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::ReplaceInto, "REPLACE INTO", {D::Postgres, D::DuckDb}},
    {Construct::InsertIgnore, "INSERT IGNORE", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::InsertOrReplace, "INSERT OR REPLACE", {D::Postgres, D::MySql}},
    {Construct::OnDuplicateKey, "ON DUPLICATE KEY UPDATE", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::OnConflict, "ON CONFLICT", {D::MySql, D::TSql, D::Fabric}},
    {Construct::UpdateJoin, "UPDATE ... JOIN", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::UpdateFrom, "UPDATE ... FROM", {D::MySql}},
    {Construct::DistinctOn, "DISTINCT ON", {D::MySql, D::Sqlite, D::TSql, D::Fabric}},
    {Construct::StarExclude, "SELECT * EXCLUDE", {D::Postgres, D::MySql, D::Sqlite}},
    {Construct::TryCast, "TRY_CAST", {D::Postgres, D::MySql, D::Sqlite}},
    {Construct::SimilarTo, "SIMILAR TO", {D::MySql, D::Sqlite}},
    {Construct::RLike, "RLIKE", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::Regexp, "REGEXP", {D::Postgres, D::DuckDb}},
    {Construct::DoubleEqual, "the == operator", {D::Postgres, D::MySql}},
    {Construct::LimitAll, "LIMIT ALL", {D::MySql, D::Sqlite}},
    {Construct::OffsetAlone, "OFFSET without LIMIT", {D::MySql, D::Sqlite}},
    {Construct::NullsOrder, "NULLS FIRST or LAST", {D::MySql}},
    {Construct::FullJoin, "FULL JOIN", {D::MySql}},
    {Construct::IntersectAll, "INTERSECT ALL or EXCEPT ALL", {D::Sqlite}},
    {Construct::RegexOperator, "the ~ operators", {D::MySql, D::Sqlite}},
    {Construct::AggregateFilter, "FILTER (WHERE ...)", {D::MySql}},
    {Construct::DistinctArguments, "COUNT(DISTINCT ...) of several values", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::Separator, "SEPARATOR inside a call", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::GroupingSets, "ROLLUP, CUBE or GROUPING SETS", {D::MySql, D::Sqlite}},
    {Construct::Lateral, "LATERAL", {D::MySql, D::Sqlite}},
    {Construct::DefaultValue, "DEFAULT as a value", {D::Sqlite}},
    {Construct::DefaultValues, "DEFAULT VALUES", {D::MySql}},
    {Construct::Glob, "GLOB", {D::Postgres, D::MySql}},
    {Construct::SubstringFrom, "SUBSTRING ... FROM", {D::Sqlite}},
    {Construct::Convert, "CONVERT(x, type) and CONVERT(x USING charset)", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::Merge, "MERGE", {D::MySql, D::Sqlite}},
    {Construct::NotGlob, "NOT GLOB", {D::DuckDb}},
    // INTERVAL: SQLite has none; MariaDB takes an amount and a unit (INTERVAL 1 DAY, INTERVAL '1'
    // DAY), PostgreSQL a quoted amount with or without a unit (INTERVAL '1 day', INTERVAL '1' DAY),
    // DuckDB both, an unquoted amount only as a whole number or in parentheses; a range of units
    // (DAY TO SECOND) only PostgreSQL.
    {Construct::Interval, "INTERVAL", {D::Sqlite}},
    {Construct::IntervalText, "INTERVAL with its unit inside the text", {D::MySql}},
    {Construct::IntervalExpression, "INTERVAL of an unquoted amount", {D::Postgres}},
    {Construct::IntervalBareExpression, "INTERVAL of an unquoted amount that is no whole number", {D::DuckDb}},
    {Construct::IntervalRange, "INTERVAL ... TO ...", {D::MySql, D::DuckDb}},
    {Construct::Apply, "CROSS APPLY or OUTER APPLY", {D::Postgres, D::MySql, D::Sqlite, D::DuckDb}},
    // JSON operators: MariaDB has none (its JSON is functions only), SQLite and DuckDB only -> and ->>.
    {Construct::JsonArrow, "the -> and ->> operators", {D::MySql}},
    {Construct::JsonPath, "the #> and #>> operators", {D::MySql, D::Sqlite, D::DuckDb}},
    {Construct::JsonContains, "the @> and <@ operators", {D::MySql, D::Sqlite}},
    {Construct::DeleteUsing, "DELETE ... USING", {D::Sqlite}},
    {Construct::Extract, "EXTRACT", {D::Sqlite}},
    {Construct::CteMaterialized, "WITH ... AS MATERIALIZED", {D::MySql}},
    {Construct::NestedSetBranch, "a parenthesised branch of a set operation", {D::Sqlite}},
    {Construct::IntervalFrame, "an INTERVAL frame offset", {D::MySql}},
    {Construct::ByName, "UNION BY NAME", {D::Postgres, D::MySql, D::Sqlite}},
    {Construct::WithTies, "FETCH ... WITH TIES", {D::DuckDb}},
    // An alias on the table an UPDATE or a single-table DELETE changes: SQLite takes one only
    // after AS, MariaDB none on a DELETE's (its multi-table form names them in its FROM).
    {Construct::UpdateAliasNoAs, "an UPDATE target's alias without AS", {D::Sqlite}},
    {Construct::DeleteAlias, "an alias on a DELETE's table", {D::MySql}},
    {Construct::DeleteAliasNoAs, "a DELETE target's alias without AS", {D::Sqlite}},
    // PostgreSQL builds an array only as ARRAY[...]; a bare [...] is no expression there.
    {Construct::BracketArray, "an array in brackets without ARRAY", {D::Postgres}},
    // MariaDB reads WITH only before a SELECT (an INSERT takes one before its SELECT).
    {Construct::WithWrite, "WITH before INSERT, UPDATE or DELETE", {D::MySql}},
    {Construct::AliasColumns, "a column list after a FROM item's alias", {D::Sqlite, D::MySql}},
    // PostgreSQL 16 takes a derived table without an alias, so only MariaDB's refusal is kept.
    {Construct::DerivedNoAlias, "a derived table without an alias", {D::MySql}},
    {Construct::LimitInSubquery, "LIMIT in an IN, ANY, ALL or SOME subquery", {D::MySql}},
    {Construct::InsertSet, "INSERT ... SET", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::UpdateReturning, "RETURNING on an UPDATE", {D::MySql}},
    {Construct::InsertAlias, "an alias on an INSERT's table", {D::MySql}},
    // T-SQL locks by table hints (WITH (UPDLOCK)); FOR UPDATE belongs to its cursors only.
    {Construct::Locking, "FOR UPDATE or FOR SHARE", {D::Sqlite, D::DuckDb, D::TSql, D::Fabric}},
    // T-SQL counts rows by TOP, or by OFFSET ... FETCH after an ORDER BY.
    {Construct::Limit, "LIMIT", {D::TSql, D::Fabric}},
    {Construct::FetchUnordered, "FETCH without ORDER BY and OFFSET", {D::TSql, D::Fabric}},
    {Construct::ForShare, "FOR SHARE", {D::MySql}},
    {Construct::ShareMode, "LOCK IN SHARE MODE", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::TableStatement, "TABLE as a query", {D::Sqlite, D::MySql}},
    {Construct::GroupsFrame, "a GROUPS frame", {D::MySql}},
    {Construct::ValuesRow, "VALUES ROW(...)", {D::Postgres, D::MySql, D::Sqlite, D::DuckDb}},
    {Construct::StarReplace, "SELECT * REPLACE", {D::Postgres, D::MySql, D::Sqlite}},
    // SQLite joins without a condition as a cross join; MariaDB only an inner join.
    {Construct::JoinNoCondition, "an inner JOIN without ON or USING", {D::Postgres, D::DuckDb}},
    {Construct::OuterJoinNoCondition, "an outer JOIN without ON or USING", {D::Postgres, D::MySql, D::DuckDb}},
    {Construct::Only, "ONLY before a table", {D::MySql, D::Sqlite}},
    {Construct::IndexHints, "an index hint", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::Xor, "XOR", {D::Postgres, D::Sqlite, D::DuckDb}},
    {Construct::EmptyInList, "an empty IN list", {D::Postgres, D::MySql, D::DuckDb}},
    {Construct::RowSet, "SET (a, b) = (...)", {D::MySql}},
    // PostgreSQL sets a list of one column only from ROW(...) or a subquery, not from (x).
    {Construct::RowSetOfValue, "SET (a) = (x)", {D::Postgres, D::MySql}},
    {Construct::RowSetOfSubquery, "SET (a, b) = (SELECT ...)", {D::MySql}},
    // DuckDB parses OVERLAY but has no function behind it.
    {Construct::Overlay, "OVERLAY ... PLACING", {D::MySql, D::Sqlite, D::DuckDb}},
    // The dialects with a row of reserved aliases in alias_words.def.
    {Construct::ReservedAlias, "a reserved word as an alias without quotes", {D::MySql, D::Sqlite}},
    {Construct::ReservedBareAlias, "a reserved word as an alias without AS or quotes",
     {D::Postgres, D::MySql, D::Sqlite, D::DuckDb}},
    {Construct::ReservedTableAlias, "a reserved word as a table alias without quotes",
     {D::Postgres, D::MySql, D::Sqlite, D::DuckDb}},
    {Construct::ReservedQualifier, "a reserved word as a qualifier without quotes", {D::Sqlite}},
    {Construct::ReservedColumn, "a reserved word as a column's name without quotes", {D::MySql}},
    {Construct::EmptyParentheses, "empty parentheses after a call written without them",
     {D::Postgres, D::Sqlite, D::DuckDb}},
    // The words of the dialect's row of calls written alone (PostgreSQL's USER); SQLite takes its own.
    {Construct::CallWordTarget, "a call written without parentheses as the name of a column written to",
     {D::Postgres, D::MySql}},
};

using ReservedRow = gsp::AliasWordsRow;
using gsp::RefusedAliases;

// The definition file is expanded with this macro into one row per entry; it is included again
// further down with another macro, so the one file feeds both tables.
constexpr ReservedRow kReservedQualifiers[] = {
#define QL_RESERVED_QUALIFIERS(d, words) {D::d, words},
#include "engine/validate/names.def"
};

// Words that are a call when written alone. Here they matter only as the name of a column being
// written to, see written_to.
constexpr ReservedRow kCallWords[] = {
#define QL_BARE_CALLS(d, words) {D::d, words},
#include "sql/bare_calls.def"
};

// The units a dialect's EXTRACT accepts. Unlike kRows this lists what is allowed, not what is
// lacking.
struct UnitsRow {
  SqlDialect dialect;
  // Looked up through in_word_list with the unit's keyword in lower case.
  std::string_view units;
};

// A dialect without a row here has no unit refused, so leaving one out means "not checked", not
// "no units".
constexpr UnitsRow kExtractUnits[] = {
#define QL_EXTRACT_UNITS(d, units) {D::d, units},
#include "engine/validate/names.def"
};

// Whether the dialect's EXTRACT lacks a unit the parser read as one of its own.
bool extract_lacks(SqlDialect d, gsp::DateTimeUnit unit) {
  // A custom unit is not one of the parser's own keywords, so there is nothing to compare with the
  // list and it passes.
  if (unit == gsp::DateTimeUnit::Custom) return false;
  // The first row of the dialect decides, so a second row for the same dialect would never be
  // read.
  for (const UnitsRow& row : kExtractUnits)
    if (row.dialect == d) return !in_word_list(row.units, base::ascii_lower(gsp::unit_keyword(unit)));
  return false;
}

// An unquoted alias the dialect's engine reads as a keyword, not a name, in the rows given.
bool reserved_alias(SqlDialect d, const gsp::Ident& alias,
                    std::span<const ReservedRow> rows = gsp::refused_alias_rows(RefusedAliases::Any)) {
  // Quotes make any word a plain name, so a quoted alias is accepted before the lists are looked
  // at.
  if (alias.quote) return false;
  const std::string word = base::ascii_lower(alias.value);
  // All rows of the dialect are tried, so its words may be spread over several rows, unlike the
  // units above.
  for (const ReservedRow& row : rows) {
    if (row.dialect == d && in_word_list(row.words, word)) return true;
  }
  return false;
}

// A bare DEFAULT reaches this code as an unquoted identifier. Only an expression that is the word
// itself matches; a quoted "default" is an ordinary column name.
bool is_default(const gsp::Expr& e) {
  const auto* i = e.as<gsp::Identifier>();
  return i && !i->ident.quote && base::ascii_lower(i->ident.value) == "default";
}

// ROW(...), a row however many values it holds.
bool row_call(const gsp::Expr& e) {
  // The name must be a single unquoted part: ROW(1) matches, while s.row(1) and "row"(1) are calls
  // of some function by that name.
  const auto* f = e.as<gsp::FunctionCall>();
  return f && f->name.parts.size() == 1 && !f->name.parts.front().quote &&
         base::ascii_lower(f->name.parts.front().value) == "row";
}

// The alias of a DML statement's one target table, if it has one.
const gsp::TableAlias* target_alias(const gsp::TableWithJoins& t) {
  // With joins there is no single target, so the rules on a target's alias do not apply and the
  // caller sees no alias.
  if (!t.joins.empty()) return nullptr;
  const auto* n = t.relation.as<gsp::NamedTable>();
  // The pointer borrows from the syntax tree and is valid only as long as the table it was taken
  // from.
  return n && n->alias ? &*n->alias : nullptr;
}

// Gives the row only if the dialect is in its list. Null therefore means either that the dialect
// has the construct or that no row mentions it. The result points into the constant table, so it
// outlives the visitor that stores it.
const Row* lacking(Construct c, SqlDialect d) {
  for (const Row& r : kRows)
    if (r.construct == c && std::find(r.lacking.begin(), r.lacking.end(), d) != r.lacking.end()) return &r;
  return nullptr;
}

// Each hook notes the refused forms of its node, and those that return a control end with go(),
// which stops the walk once something was found. Within one hook the checks still run to the end,
// but note() ignores whatever comes after the first hit.
class Finder final : public gsp::Visitor {
 public:
  Finder(SqlDialect d, bool as_written) : dialect_(d), as_written_(as_written) {}
  // Null until the first refusal, then never replaced.
  const Row* found = nullptr;
  // Kept apart from found because the message must name the unit, which no fixed row can. It is
  // set only while found is still null.
  std::optional<gsp::DateTimeUnit> refused_unit;

  // Judges what belongs to the statement as a whole. Its queries and expressions are left to the
  // other hooks, which the walk reaches only if nothing is refused here.
  gsp::WalkControl statement(const gsp::Statement& st) override {
    // RETURNING lists take aliases like a SELECT list. They are checked ahead of the statement's
    // own form, so a reserved alias there is reported before, say, REPLACE INTO.
    if (const auto* in = st.as<gsp::Insert>()) aliases(in->returning);
    if (const auto* up = st.as<gsp::Update>()) aliases(up->returning);
    if (const auto* del = st.as<gsp::Delete>()) aliases(del->returning);
    if (const auto* in = st.as<gsp::Insert>()) {
      // The column list and the assignments both name columns to write, so the words refused as
      // such are looked for in both.
      for (const gsp::Ident& c : in->columns) written_to(c);
      for (const auto* list : {&in->set_assignments, &in->on_duplicate})
        for (const gsp::Assignment& a : *list) written_to(a);
      // The verb is compared as exact upper-case text, so these checks depend on the parser
      // storing it in that spelling.
      if (in->verb == "REPLACE") note(Construct::ReplaceInto);
      if (in->verb == "INSERT IGNORE") note(Construct::InsertIgnore);
      // The prefix takes in every verb that begins so, and all of them are reported under the one
      // row.
      if (in->verb.starts_with("INSERT OR ")) note(Construct::InsertOrReplace);
      if (in->has_on_duplicate) note(Construct::OnDuplicateKey);
      if (in->on_conflict) note(Construct::OnConflict);
      if (in->default_values) note(Construct::DefaultValues);
      if (!in->set_assignments.empty()) note(Construct::InsertSet);
      if (in->alias) note_written(Construct::InsertAlias);
      // An INSERT may have no source, so that is tested before its body is read.
      if (const auto* v = in->source ? in->source->body.as<gsp::Values>() : nullptr; v && v->explicit_row)
        note(Construct::ValuesRow);
      // Only a value that is DEFAULT as a whole counts, as the second one in VALUES (1, DEFAULT).
      if (const auto* v = in->source ? in->source->body.as<gsp::Values>() : nullptr)
        for (const auto& row : v->rows)
          for (const gsp::Expr& e : row)
            if (is_default(e)) note(Construct::DefaultValue);
    } else if (const auto* del = st.as<gsp::Delete>()) {
      if (!del->using_.empty()) note_written(Construct::DeleteUsing);
      // Tables named ahead of FROM mark the multi-table form, whose aliases are allowed; only a
      // DELETE with one FROM item is judged on its alias.
      if (del->tables.empty() && del->from.size() == 1)
        if (const gsp::TableAlias* a = target_alias(del->from.front())) {
          // Two rules on one alias: MySql refuses it with or without AS, Sqlite only without. So
          // DELETE FROM t AS x passes in Sqlite and DELETE FROM t x does not.
          note_written(Construct::DeleteAlias);
          if (!a->as_keyword) note_written(Construct::DeleteAliasNoAs);
        }
    } else if (st.as<gsp::Merge>()) {
      note(Construct::Merge);
    } else if (const auto* up = st.as<gsp::Update>()) {
      if (!up->table.joins.empty()) note(Construct::UpdateJoin);
      // A target with joins yields no alias here, as the join itself was noted on the line before.
      if (const gsp::TableAlias* a = target_alias(up->table); a && !a->as_keyword)
        note_written(Construct::UpdateAliasNoAs);
      if (up->from) note(Construct::UpdateFrom);
      if (!up->returning.empty()) note(Construct::UpdateReturning);
      for (const gsp::Assignment& a : up->assignments) {
        written_to(a);
        if (is_default(a.value)) note(Construct::DefaultValue);
        // A list of columns in parentheses counts even when it holds one column, so SET (a) = (x)
        // is noted here first.
        if (a.targets.size() > 1 || a.parenthesized) note(Construct::RowSet);
        // Reached with effect only where the row set itself is allowed. In Postgres SET (a) = (1)
        // is refused here, while SET (a) = ROW(1) and SET (a) = (SELECT 1) pass.
        if (a.parenthesized && a.targets.size() == 1 && !a.value.as<gsp::Subquery>() && !row_call(a.value))
          note(Construct::RowSetOfValue);
        if (a.targets.size() > 1 && a.value.as<gsp::Subquery>()) note(Construct::RowSetOfSubquery);
      }
    }
    // Stopping here keeps the walk from entering the parts of a statement already refused.
    return go();
  }
  // Runs once for each query, nested ones included, and judges the clauses around its body: WITH,
  // locks, LIMIT, FETCH and ORDER BY.
  gsp::WalkControl enter_query(const gsp::Query& q) override {
    if (q.with)
      for (const gsp::Cte& c : q.with->ctes)
        if (c.materialized) note_written(Construct::CteMaterialized);
    // A body that is itself a statement means the WITH stands before a write and not before a
    // SELECT.
    if (q.with && q.body.as<gsp::StatementBody>()) note_written(Construct::WithWrite);
    if (q.body.as<gsp::TableStatement>()) note(Construct::TableStatement);
    for (const gsp::LockClause& l : q.locks) {
      // The clause is told apart by its text: LOCK IN SHARE MODE begins with "lock", the other
      // forms do not. The test is needed because both kinds may contain the word "share".
      const bool share_mode = base::ascii_lower(l.text).starts_with("lock");
      note(share_mode ? Construct::ShareMode : Construct::Locking);
      // FOR SHARE is noted twice, first as any row lock and then by itself, because MySql has FOR
      // UPDATE but not FOR SHARE.
      if (!share_mode && base::ascii_lower(l.text).find("share") != std::string::npos) note(Construct::ForShare);
    }
    if (q.limit_comma) note(Construct::LimitComma);
    if (q.limit || q.limit_all) note_written(Construct::Limit);
    // Missing either part is enough: FETCH with an ORDER BY but no OFFSET is refused in TSql just
    // as one with neither.
    if (q.fetch && (q.order_by.empty() || !q.offset)) note_written(Construct::FetchUnordered);
    if (q.fetch) note(Construct::Fetch);
    if (q.fetch && q.fetch->with_ties) note_written(Construct::WithTies);
    if (q.limit_all) note(Construct::LimitAll);
    // FETCH counts as a limit here, so OFFSET 5 alone is noted but OFFSET 5 with a FETCH is not.
    if (q.offset && !q.limit && !q.limit_all && !q.fetch) note(Construct::OffsetAlone);
    for (const gsp::OrderByItem& o : q.order_by)
      if (o.nulls_first) note(Construct::NullsOrder);
    // The branches of a set operation are gone through by hand, because this hook sees the query's
    // body only as a whole.
    set_operations(q.body);
    return go();
  }
  // This hook returns nothing and so cannot stop the walk. A hit made here is kept in found, and
  // the next hook that returns go() ends the walk.
  void enter_select(const gsp::Select& s) override {
    if (s.top) note(Construct::Top);
    if (s.trailing_comma) note(Construct::TrailingComma);
    if (s.qualify) note(Construct::Qualify);
    if (s.group_by && s.group_by->all) note(Construct::GroupByAll);
    // Modifiers are matched by their exact text; one that is not WITH ROLLUP is passed over.
    if (s.group_by)
      for (const std::string& m : s.group_by->modifiers)
        if (m == "WITH ROLLUP") note(Construct::WithRollup);
    if (s.distinct && s.distinct->kind == gsp::Distinct::Kind::On) note(Construct::DistinctOn);
    // Covers GROUPING SETS held by the GROUP BY clause itself; the forms that are expressions are
    // caught in expression().
    if (s.group_by && s.group_by->grouping_sets) note(Construct::GroupingSets);
    aliases(s.projection);
    for (const gsp::SelectItem& item : s.projection) {
      if (item.options.exclude_form != gsp::WildcardOptions::ExcludeForm::None) note(Construct::StarExclude);
      if (item.options.has_replace) note(Construct::StarReplace);
    }
    for (const gsp::TableWithJoins& t : s.from)
      for (const gsp::Join& j : t.joins) {
        // Only the absence of a condition is seen here; the operator then decides whether one was
        // needed, so CROSS JOIN passes.
        if (j.constraint.kind == gsp::JoinConstraint::Kind::None) join_without_condition(j.op);
        if (j.op == gsp::JoinOperator::StraightJoin) note(Construct::StraightJoin);
        // FULL JOIN and APPLY are recognised by what the operator does, not by its name, so each
        // spelling with the same facts is covered.
        const gsp::JoinOperatorFacts& facts = gsp::join_operator_facts(j.op);
        if (facts.kept == gsp::JoinSides::Both) note(Construct::FullJoin);
        if (facts.lateral) note_written(Construct::Apply);
      }
    // Windows named in a WINDOW clause are judged where they are defined; a reference to one by
    // name is skipped in window().
    for (const gsp::NamedWindow& w : s.named_windows) window(w.window);
  }
  gsp::WalkControl table_factor(const gsp::TableFactor& t) override {
    // A table alias is refused where a select item's after AS is, and at the words of its own row.
    const gsp::TableAlias* alias = nullptr;
    // A factor of another kind leaves the alias null and is not judged on it.
    if (const auto* d = t.as<gsp::DerivedTable>()) alias = d->alias ? &*d->alias : nullptr;
    if (const auto* n = t.as<gsp::NamedTable>()) alias = n->alias ? &*n->alias : nullptr;
    // Two lists apply: the words refused as any alias and those refused only for tables. Either
    // one is enough.
    if (alias && (reserved_alias(dialect_, alias->name) ||
                  reserved_alias(dialect_, alias->name, gsp::refused_alias_rows(RefusedAliases::Table))))
      note(Construct::ReservedTableAlias);
    if (const auto* d = t.as<gsp::DerivedTable>()) {
      if (d->lateral) note(Construct::Lateral);
      if (!d->alias) note_written(Construct::DerivedNoAlias);
      if (d->alias && !d->alias->columns.empty()) note_written(Construct::AliasColumns);
    }
    if (const auto* n = t.as<gsp::NamedTable>()) {
      if (n->alias && !n->alias->columns.empty()) note_written(Construct::AliasColumns);
      if (n->only) note(Construct::Only);
      if (!n->index_hints.empty()) note(Construct::IndexHints);
    }
    return go();
  }
  gsp::WalkControl expression(const gsp::Expr& e) override {
    // Only the leading part is tested, as in a.b.c the a; the parts after a dot are not judged
    // here.
    if (const auto* c = e.as<gsp::CompoundIdentifier>();
        c && c->parts.size() > 1 && reserved_alias(dialect_, c->parts.front(), kReservedQualifiers))
      note(Construct::ReservedQualifier);
    // A lone identifier stands for a column here. A quoted one passes, since reserved_alias
    // ignores quoted names.
    if (const auto* i = e.as<gsp::Identifier>();
        i && reserved_alias(dialect_, i->ident, gsp::refused_alias_rows(RefusedAliases::Column)))
      note_written(Construct::ReservedColumn);
    // Empty parentheses are refused only after certain unqualified words; with an argument, or
    // with a schema before the name, the call is left alone.
    if (const auto* f = e.as<gsp::FunctionCall>(); f && f->args.kind == gsp::FunctionArguments::Kind::List &&
                                                   f->args.list.args.empty() && f->name.parts.size() == 1 &&
                                                   reserved_alias(dialect_, f->name.parts[0],
                                                                  gsp::refused_alias_rows(RefusedAliases::EmptyParentheses)))
      note_written(Construct::EmptyParentheses);
    if (const auto* f = e.as<gsp::FunctionCall>(); f && f->filter) note(Construct::AggregateFilter);
    if (const auto* f = e.as<gsp::FunctionCall>(); f && f->args.kind == gsp::FunctionArguments::Kind::List) {
      const gsp::FunctionArgList& l = f->args.list;
      // COUNT(DISTINCT a) has one argument and passes; COUNT(DISTINCT a, b) has two and is noted.
      // Other aggregates are not tested.
      if (l.duplicate == gsp::DuplicateTreatment::Distinct && l.args.size() > 1 && f->name.parts.size() == 1 &&
          base::ascii_iequals(f->name.parts.front().value, "count"))
        note(Construct::DistinctArguments);
      for (const gsp::ArgClause& c : l.clauses)
        if (c.kind == gsp::ArgClause::Kind::Separator) note(Construct::Separator);
    }
    // An OVER may hold its own definition, so it gets the same checks as a named window.
    if (const auto* f = e.as<gsp::FunctionCall>(); f && f->over) window(*f->over);
    // EXTRACT as a whole is judged before its unit. Where the dialect has no EXTRACT, found is
    // already set and the unit is not looked at, so the message names the broader cause.
    if (const auto* x = e.as<gsp::Extract>()) {
      note_written(Construct::Extract);
      if (as_written_ && !found && !refused_unit && extract_lacks(dialect_, x->field.unit)) refused_unit = x->field.unit;
    }
    if (e.as<gsp::Overlay>()) note(Construct::Overlay);
    // The limit is looked for only on the subquery directly under IN, ANY, ALL or SOME; one nested
    // deeper inside it is not this rule's concern.
    if (const auto* in = e.as<gsp::InSubquery>(); in && in->subquery) limited_subquery(*in->subquery);
    if (const auto* q = e.as<gsp::AnyAll>(); q && q->right)
      if (const auto* sub = q->right->as<gsp::Subquery>(); sub && sub->query) limited_subquery(*sub->query);
    if (const auto* in = e.as<gsp::InList>(); in && in->list.empty()) note(Construct::EmptyInList);
    if (const auto* a = e.as<gsp::ArrayLiteral>(); a && !a->keyword) note_written(Construct::BracketArray);
    // SUBSTRING(x FROM 2 FOR 3) is noted and SUBSTRING(x, 2, 3) is not: the comma form is the one
    // not listed as lacking.
    if (const auto* sub = e.as<gsp::Substring>(); sub && !sub->comma && (sub->from || sub->for_))
      note(Construct::SubstringFrom);
    // With the type first the call is another form, CONVERT(type, x), to which the row does not
    // apply.
    if (const auto* cv = e.as<gsp::Convert>(); cv && !cv->type_first) note(Construct::Convert);
    if (e.as<gsp::Rollup>() || e.as<gsp::Cube>() || e.as<gsp::GroupingSets>()) note(Construct::GroupingSets);
    // A plain CAST(x AS type) matches neither kind and is accepted in all dialects.
    if (const auto* c = e.as<gsp::Cast>()) {
      if (c->kind == gsp::CastKind::DoubleColon) note(Construct::DoubleColon);
      if (c->kind == gsp::CastKind::TryCast) note(Construct::TryCast);
    }
    if (const auto* l = e.as<gsp::Like>()) {
      if (l->kind == gsp::LikeKind::ILike) note(Construct::ILike);
      if (l->kind == gsp::LikeKind::SimilarTo) note(Construct::SimilarTo);
      if (l->kind == gsp::LikeKind::RLike) note(Construct::RLike);
      if (l->kind == gsp::LikeKind::Regexp) note(Construct::Regexp);
      if (l->kind == gsp::LikeKind::Glob) note(Construct::Glob);
      // DuckDb has GLOB but not its negation, so NOT GLOB needs a row of its own. Where GLOB is
      // lacking, the line before has already recorded that.
      if (l->kind == gsp::LikeKind::Glob && l->negated) note(Construct::NotGlob);
    }
    // Guarded as a whole, so interval() may use note() throughout.
    if (const auto* i = e.as<gsp::Interval>(); i && as_written_) interval(*i);
    if (const auto* b = e.as<gsp::BinaryOp>()) {
      if (b->op == gsp::BinaryOperator::Spaceship) note(Construct::NullSafeEqual);
      if (b->op == gsp::BinaryOperator::DoubleEq) note(Construct::DoubleEqual);
      if (b->op == gsp::BinaryOperator::Xor) note(Construct::Xor);
      if (b->op == gsp::BinaryOperator::RegexMatch || b->op == gsp::BinaryOperator::RegexIMatch ||
          b->op == gsp::BinaryOperator::RegexNotMatch || b->op == gsp::BinaryOperator::RegexNotIMatch)
        note(Construct::RegexOperator);
      if (b->op == gsp::BinaryOperator::Arrow || b->op == gsp::BinaryOperator::LongArrow)
        note_written(Construct::JsonArrow);
      if (b->op == gsp::BinaryOperator::HashArrow || b->op == gsp::BinaryOperator::HashLongArrow)
        note_written(Construct::JsonPath);
      if (b->op == gsp::BinaryOperator::AtArrow || b->op == gsp::BinaryOperator::ArrowAt)
        note_written(Construct::JsonContains);
    }
    return go();
  }

 private:
  // A name is refused only if the word is in the dialect's row of kCallWords and the dialect is
  // also listed under CallWordTarget; adding a word to one without the other changes nothing.
  void written_to(const gsp::Ident& column) {
    if (reserved_alias(dialect_, column, kCallWords)) note_written(Construct::CallWordTarget);
  }
  void written_to(const gsp::Assignment& a) {
    // The last part of a target is the column, as in SET t.c = 1 the c; what stands before it is a
    // qualifier. The test for no parts guards the call of back().
    for (const gsp::ObjectName& target : a.targets)
      if (!target.parts.empty()) written_to(target.parts.back());
  }
  void aliases(const std::vector<gsp::SelectItem>& items) {
    for (const gsp::SelectItem& item : items)
      if (item.kind == gsp::SelectItem::Kind::ExprWithAlias) {
        // A word refused even after AS is reported as such; only the others are tried against the
        // list that applies when AS is left out.
        if (reserved_alias(dialect_, item.alias)) note(Construct::ReservedAlias);
        else if (!item.as_keyword && reserved_alias(dialect_, item.alias, gsp::refused_alias_rows(RefusedAliases::Bare)))
          note_written(Construct::ReservedBareAlias);
      }
  }
  // The set operations of one query body; a nested query is entered on its own.
  void set_operations(const gsp::SetExpr& body) {
    const auto* op = body.as<gsp::SetOperation>();
    if (!op) return;
    if (op->op == gsp::SetOperator::Minus) note(Construct::Minus);
    // UNION ALL is exempt, so this covers ALL after INTERSECT, EXCEPT and MINUS.
    if (op->op != gsp::SetOperator::Union && op->quantifier == gsp::SetQuantifier::All) note(Construct::IntersectAll);
    using Q = gsp::SetQuantifier;
    if (op->quantifier == Q::ByName || op->quantifier == Q::AllByName || op->quantifier == Q::DistinctByName)
      note(Construct::ByName);
    // Left before right follows the text, so in a chain such as a UNION b EXCEPT ALL c the
    // operators nested in the left branch are reached too.
    for (const gsp::Own<gsp::SetExpr>* side : {&op->left, &op->right}) {
      if (!*side) continue;
      // A parenthesised branch is a query of its own. The recursive call returns from it at once,
      // and its own set operations are judged when enter_query reaches it.
      if ((*side)->as<gsp::QueryBody>()) note_written(Construct::NestedSetBranch);
      set_operations(**side);
    }
  }
  void join_without_condition(gsp::JoinOperator op) {
    using J = gsp::JoinOperator;
    // Operators named in neither test, cross joins among them, need no condition and are not
    // noted.
    if (op == J::Join || op == J::Inner) note_written(Construct::JoinNoCondition);
    if (op == J::Left || op == J::LeftOuter || op == J::Right || op == J::RightOuter || op == J::Full ||
        op == J::FullOuter)
      note_written(Construct::OuterJoinNoCondition);
  }
  void limited_subquery(const gsp::Query& q) {
    // LIMIT and FETCH both count; an OFFSET alone or LIMIT ALL does not.
    if (q.limit || q.fetch) note(Construct::LimitInSubquery);
  }
  void window(const gsp::WindowRef& w) {
    // A reference by name holds no definition to judge; the window it names is checked in
    // enter_select.
    if (w.kind != gsp::WindowRef::Kind::Spec) return;
    for (const gsp::OrderByItem& o : w.spec.order_by)
      if (o.nulls_first) note(Construct::NullsOrder);
    if (!w.spec.frame) return;
    const gsp::WindowFrame& f = *w.spec.frame;
    if (f.units == gsp::FrameUnits::Groups) note(Construct::GroupsFrame);
    // The end is absent when the frame gives only its start, as in ROWS 1 PRECEDING, so that entry
    // is null and skipped.
    for (const gsp::FrameBound* b : {&f.start, f.end ? &*f.end : nullptr})
      if (b && b->offset && b->offset->as<gsp::Interval>()) note_written(Construct::IntervalFrame);
  }
  // Notes run from the broadest form to the narrowest. For INTERVAL x DAY in DuckDb the first rows
  // do not list it, and the bare expression is what gets recorded.
  void interval(const gsp::Interval& i) {
    note(Construct::Interval);
    const auto* v = i.value ? i.value->as<gsp::Value>() : nullptr;
    const bool text = v && v->kind == gsp::ValueKind::String;
    // INTERVAL '1 day' has no unit outside the text and is noted; INTERVAL '1' DAY has one and is
    // not.
    if (text && !i.leading_field) note(Construct::IntervalText);
    if (!text) note(Construct::IntervalExpression);
    // A number counts as whole only if its text is all digits: 15 does, 1.5 and 1e3 do not.
    const bool whole = v && v->kind == gsp::ValueKind::Number &&
                       v->text.find_first_not_of("0123456789") == std::string::npos;
    // INTERVAL 1 DAY and INTERVAL (x + 1) DAY pass, as a whole number and as a nested expression;
    // INTERVAL 1.5 DAY is noted.
    if (!text && !whole && !(i.value && i.value->as<gsp::Nested>())) note(Construct::IntervalBareExpression);
    if (i.last_field) note(Construct::IntervalRange);
  }
  void note(Construct c) {
    // A construct the dialect has leaves found null, so a later and narrower note can still set
    // it. Once it is set, no lookup is made.
    if (!found) found = lacking(c, dialect_);
  }
  // Judged on the text as written only: the dialect's passes may spell what they write so.
  void note_written(Construct c) {
    if (as_written_) note(c);
  }
  gsp::WalkControl go() const {
    return found || refused_unit ? gsp::WalkControl::Stop : gsp::WalkControl::Continue;
  }
  // Fixed for the whole walk: every row and word list is asked about this one dialect.
  SqlDialect dialect_;
  // False for a tree read from text the validator's passes changed; note_written, the intervals
  // and the EXTRACT units are then silent.
  bool as_written_;
};

}  // namespace

// The validator calls this on the statement as written, when it has a separate reading of it, and
// then on the prepared one with as_written false. If the passes left the text alone, one call with
// as_written true does both.
std::optional<ValidationError> foreign_syntax(const gsp::Statement& statement, SqlDialect dialect, bool as_written) {
  Finder f(dialect, as_written);
  gsp::walk(statement, f);
  // Past this point at least one of the two is set, which is what makes reading refused_unit below
  // valid when found is null.
  if (!f.found && !f.refused_unit) return std::nullopt;
  const std::string shown =
      f.found ? std::string(f.found->shown) : "EXTRACT of " + std::string(gsp::unit_keyword(*f.refused_unit));
  ErrorKind kind;
  kind.type = ErrorKind::Type::SyntaxError;
  return make_error(std::move(kind),
                    "Syntax error: " + shown + " is not " + std::string(sql_dialect_name(dialect)) + " syntax");
}

}  // namespace quorlane::validate
