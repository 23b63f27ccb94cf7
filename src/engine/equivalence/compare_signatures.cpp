/*
 * Reduces one SQL text to distinct strings, called signatures, for clauses such as FETCH WITH
 * TIES, MATCH_RECOGNIZE, FINAL and Oracle's (+). Two routes fill one shared set. The first walks
 * the parsed tree, then makes a separate pass for ASOF joins. The second scans the token list for
 * clauses chosen by dialect, plus ASOF for every dialect. The routes are independent, so a text
 * that fails to parse can still give token signatures.
 */
#include "engine/equivalence/compare_signatures.hpp"

#include <utility>

#include "base/ascii.hpp"
#include "engine/equivalence/compare_text.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/gsp/walk.hpp"

namespace quorlane::equivalence {

using namespace gsp;

namespace {

// Which token scans a dialect's text gets: each clause is stripped only where the dialect has it.
struct StrippedScans {
  bool final_keyword = false;          // FROM t FINAL
  bool oracle_outer_join = false;      // a.id = b.id(+)
  bool postfix_grouping_sets = false;  // GROUP BY a GROUPING SETS ((a))
};

// A dialect with no row gets all flags false, so of the token scans only the ASOF one runs for it.
StrippedScans scans_for(SqlDialect d) {
  struct Row {
    SqlDialect dialect;
    StrippedScans scans;
  };
  static constexpr Row kRows[] = {
      {SqlDialect::ClickHouse, {true, false, false}},
      {SqlDialect::Oracle, {false, true, false}},
      {SqlDialect::Databricks, {false, false, true}},
      {SqlDialect::Hive, {false, false, true}},
      {SqlDialect::Spark, {false, false, true}},
  };
  for (const Row& r : kRows)
    if (r.dialect == d) return r.scans;
  return {};
}

bool is_word(const Token& t) { return t.kind == TokenKind::Word; }
bool is_quoted_string(const Token& t) {
  return t.kind == TokenKind::String &&
         (t.string_kind == StringKind::SingleQuoted || t.string_kind == StringKind::DoubleQuoted);
}

using key_text::joined;

// Passes the walker's queries and table factors to the two public signature functions. Both
// callbacks return Continue, so the walk goes on into nested queries and factors. The set is held
// by reference and must outlive the visitor.
class Hooks : public Visitor {
 public:
  explicit Hooks(SignatureSet& s) : set_(s) {}
  WalkControl enter_query(const Query& q) override {
    fetch_signatures(q, set_);
    return WalkControl::Continue;
  }
  WalkControl table_factor(const TableFactor& f) override {
    table_factor_signatures(f, set_);
    return WalkControl::Continue;
  }

 private:
  SignatureSet& set_;
};

// Declared ahead because the ASOF functions call each other: query to body to FROM item to factor,
// and back to query for a derived table.
void asof_query(const Query& q, SignatureSet& set);

void asof_factor(const TableFactor& f, SignatureSet& set);

void asof_from_item(const TableWithJoins& item, SignatureSet& set) {
  asof_factor(item.relation, set);
  for (const Join& j : item.joins) {
    // The printed condition is part of the signature, so two ASOF joins that differ only in their
    // match condition give different strings.
    if (join_operator_facts(j.op).match == JoinMatch::AsOf && j.match_condition)
      set.insert("ASOF/MATCH_CONDITION:" + to_sql(*j.match_condition));
    asof_factor(j.relation, set);
  }
}

// Descends through the factors that wrap another source. Any other factor, such as a plain table,
// ends the recursion and adds nothing.
void asof_factor(const TableFactor& f, SignatureSet& set) {
  vernatic::maybe_grow([&] {
    if (const auto* d = f.as<DerivedTable>(); d && d->subquery) {
      asof_query(*d->subquery, set);
    } else if (const auto* n = f.as<NestedJoin>(); n && n->table) {
      asof_from_item(*n->table, set);
    } else if (const auto* p = f.as<PivotFactor>(); p && p->source) {
      asof_factor(*p->source, set);
    } else if (const auto* u = f.as<UnpivotFactor>(); u && u->source) {
      asof_factor(*u->source, set);
    } else if (const auto* m = f.as<MatchRecognizeFactor>(); m && m->source) {
      asof_factor(*m->source, set);
    }
  });
}

// Both sides of a set operation are searched. For a select only the FROM items are followed, not
// its expressions.
void asof_body(const SetExpr& body, SignatureSet& set) {
  vernatic::maybe_grow([&] {
    if (const auto* op = body.as<SetOperation>()) {
      asof_body(*op->left, set);
      asof_body(*op->right, set);
    } else if (const auto* qb = body.as<QueryBody>(); qb && qb->query) {
      asof_query(*qb->query, set);
    } else if (const auto* s = body.as<Select>()) {
      for (const TableWithJoins& item : s->from) asof_from_item(item, set);
    }
  });
}

void asof_query(const Query& q, SignatureSet& set) {
  asof_body(q.body, set);
  if (q.with)
    for (const Cte& cte : q.with->ctes)
      if (cte.query) asof_query(*cte.query, set);
}

}  // namespace

// TIES and PERCENT are recorded separately, so a FETCH with both adds two signatures. The row
// quantity is not recorded.
void fetch_signatures(const Query& query, SignatureSet& set) {
  if (!query.fetch) return;
  if (query.fetch->with_ties) set.insert("FETCH WITH TIES");
  if (query.fetch->percent) set.insert("FETCH PERCENT");
}

// A PIVOT counts only when its values come from a subquery. MATCH_RECOGNIZE puts all its parts in
// one string, so a change in any of them changes the whole signature.
void table_factor_signatures(const TableFactor& factor, SignatureSet& set) {
  if (const auto* p = factor.as<PivotFactor>(); p && p->value_source == PivotFactor::Source::Subquery && p->subquery) {
    set.insert("PIVOT subquery value source:" + to_sql(*p->subquery));
  } else if (const auto* m = factor.as<MatchRecognizeFactor>()) {
    set.insert(
        "MATCH_RECOGNIZE:pattern=" + m->pattern + ";symbols=" +
        joined(m->define, ", ", [](const SymbolDefinition& d) { return to_sql(d.symbol) + " AS " + to_sql(d.definition); }) +
        ";measures=" + joined(m->measures, ", ", [](const Measure& x) { return to_sql(x.expr) + " AS " + to_sql(x.alias); }) +
        ";rows_per_match=" + m->rows_per_match + ";after_match_skip=" + m->after_match_skip +
        ";partition_by=" + joined(m->partition_by, ", ", [](const Expr& e) { return to_sql(e); }) +
        ";order_by=" + joined(m->order_by, ", ", [](const OrderByItem& o) { return to_sql(o); }));
  }
}

// Gives the token before FINAL: "t" for FROM t FINAL, "x" for FROM t AS x FINAL, and ")" after a
// parenthesised source.
std::optional<std::string> final_target_text(const std::vector<Token>& tokens, std::size_t i) {
  if (i < 1 || i >= tokens.size() || !tokens[i].is(Keyword::FINAL)) return std::nullopt;
  const Token& before = tokens[i - 1];
  // A preceding AS is refused because there FINAL is itself the alias, as in FROM t AS final.
  if (!(is_quoted_string(before) || (is_word(before) && !before.is(Keyword::AS)) || before.is_punct(')')))
    return std::nullopt;
  // The decrement sits in the condition, so the scan starts at i - 1 and stops after index 0
  // without wrapping the unsigned counter.
  for (std::size_t j = i; j-- > 0;)
    if (tokens[j].is(Keyword::FROM) || tokens[j].is(Keyword::JOIN) || tokens[j].is_punct(','))
      return std::string(before.text);
  return std::nullopt;
}

std::optional<std::string> oracle_outer_join_signature(const std::vector<Token>& tokens, std::size_t i) {
  if (i + 2 >= tokens.size() || !tokens[i].is_punct('(') || !tokens[i + 1].is_op("+") || !tokens[i + 2].is_punct(')'))
    return std::nullopt;
  // Walks back over adjacent words, quoted strings and dots. For a.id = b.id(+) it passes id, the
  // dot and b, then stops at the equals sign, giving "Oracle (+):b.id".
  std::size_t start = i;
  while (start > 0) {
    const Token& t = tokens[start - 1];
    if (!(is_word(t) || is_quoted_string(t) || t.is_punct('.'))) break;
    --start;
  }
  if (start == i) return std::nullopt;
  std::string out = "Oracle (+):";
  for (std::size_t j = start; j < i; ++j) out += tokens[j].text;
  return out;
}

// Copies the parenthesised list up to its matching close. GROUPING SETS ((a)) gives "postfix
// GROUPING SETS:( ( a ) )": depth goes 1, 2, 2, 1, 0. The single spaces between tokens make the
// result independent of the source's spacing. A list that never closes gives nothing.
std::optional<std::string> postfix_grouping_sets_signature(const std::vector<Token>& tokens, std::size_t i) {
  if (i + 2 >= tokens.size() || !is_word(tokens[i]) || base::ascii_lower(tokens[i].text) != "grouping" ||
      !tokens[i + 1].is(Keyword::SETS) || !tokens[i + 2].is_punct('('))
    return std::nullopt;
  std::string out = "postfix GROUPING SETS:";
  int depth = 0;
  for (std::size_t j = i + 2; j < tokens.size(); ++j) {
    if (tokens[j].is_punct('(')) ++depth;
    if (tokens[j].is_punct(')')) --depth;
    out += (j == i + 2 ? "" : " ") + std::string(tokens[j].text);
    if (depth == 0) return out;
  }
  return std::nullopt;
}

std::vector<std::string> stripped_clause_signatures(std::string_view sql, SqlDialect dialect) {
  SignatureSet set;
  const Dialect parser = dialect_for_equivalence(dialect);
  // A failed parse skips only the tree signatures; the token scans below still run.
  if (auto statements = parse_statements(sql, parser)) {
    for (const Statement& st : *statements) {
      Hooks hooks(set);
      walk(st, hooks);
      if (const auto* q = st.as<Query>()) asof_query(*q, set);
      if (const auto* ins = st.as<Insert>(); ins && ins->source) asof_query(*ins->source, set);
      if (const auto* v = st.as<CreateView>(); v && v->query) asof_query(*v->query, set);
    }
  }
  // The scans compare neighbouring indexes, so whitespace and comments must be dropped first. If
  // tokenizing fails the list stays empty and no scan finds anything.
  std::vector<Token> tokens;
  if (auto all = tokenize(sql, parser))
    for (const Token& t : *all)
      if (t.kind != TokenKind::Whitespace && t.kind != TokenKind::Comment && t.kind != TokenKind::Eof) tokens.push_back(t);
  const std::size_t n = tokens.size();
  const StrippedScans scans = scans_for(dialect);

  if (scans.final_keyword)
    for (std::size_t i = 0; i < n; ++i)
      if (auto t = final_target_text(tokens, i)) set.insert("FINAL@" + *t);

  // The general marker is added for any (+), even one with no name before it, which gives no
  // signature of its own.
  if (scans.oracle_outer_join && n >= 3) {
    bool any = false;
    for (std::size_t i = 0; i + 2 < n && !any; ++i)
      any = tokens[i].is_punct('(') && tokens[i + 1].is_op("+") && tokens[i + 2].is_punct(')');
    if (any) {
      set.insert("Oracle (+) outer join");
      for (std::size_t i = 0; i + 2 < n; ++i)
        if (auto s = oracle_outer_join_signature(tokens, i)) set.insert(*s);
    }
  }

  // Adds one fixed marker without the condition's text, beside the detailed signatures from the
  // tree. The search after ASOF JOIN ends at WHERE, GROUP or HAVING, and the first hit ends the
  // scan because another would add the same string.
  for (std::size_t i = 0; i + 2 < n; ++i) {
    if (!tokens[i].is(Keyword::ASOF) || !tokens[i + 1].is(Keyword::JOIN)) continue;
    bool found = false;
    for (std::size_t j = i + 2; j < n; ++j) {
      if (tokens[j].is(Keyword::GROUP) || tokens[j].is(Keyword::HAVING) || tokens[j].is(Keyword::WHERE)) break;
      if (tokens[j].is(Keyword::MATCH_CONDITION)) {
        found = true;
        break;
      }
    }
    if (found) {
      set.insert("ASOF/MATCH_CONDITION");
      break;
    }
  }

  if (scans.postfix_grouping_sets && n >= 4) {
    for (std::size_t p = 0; p + 3 < n; ++p) {
      // GROUP BY GROUPING SETS (...) is the ordinary form, so a GROUP BY followed directly by
      // GROUPING does not start the scan.
      if (!tokens[p].is(Keyword::GROUP) || !tokens[p + 1].is(Keyword::BY) ||
          (is_word(tokens[p + 2]) && base::ascii_lower(tokens[p + 2].text) == "grouping"))
        continue;
      // This pass covers the whole token list, not just the clause found at p, so one pass is
      // enough and the outer loop stops.
      for (std::size_t i = 0; i + 1 < n; ++i)
        if (auto s = postfix_grouping_sets_signature(tokens, i)) set.insert(*s);
      break;
    }
  }
  return {set.begin(), set.end()};
}

}  // namespace quorlane::equivalence
