/*
 * Replaces bare calls with column names where a relation at the same query level has a column of
 * that name. The entry function first walks the statements looking for a candidate call, and
 * builds scopes only when one is there and the schema has tables. A second walk then keeps a stack
 * with one frame pointer for each open statement, query and select, and tests a call against the
 * top of it. Names come from the schema for tables, and for CTEs and derived tables from their
 * column list or, without one, the query inside, so the lookup recurses between relations and
 * queries.
 */
#include "engine/front/calls.hpp"

#include <string>
#include <string_view>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/front/scopes.hpp"
#include "engine/gsp/alias_words.hpp"
#include "engine/gsp/walk.hpp"

namespace quorlane::front {

namespace {

// Compares whole entries of a comma-separated list, so "a" does not match in "ab,cd". The match is
// exact in case and the caller lowers the word first, so the list has to be in lower case.
bool in_words(std::string_view words, std::string_view w) {
  std::size_t at = 0;
  while (at <= words.size()) {
    // After the last comma find gives npos, which min turns into the list's length: in "ab,cd" the
    // second round runs from 3 to 5 and leaves at = 6, past the size, which ends the loop.
    const std::size_t comma = std::min(words.find(',', at), words.size());
    if (words.substr(at, comma - at) == w) return true;
    at = comma + 1;
  }
  return false;
}

// Nested derived tables and wildcards are followed this deep; past it a relation gives no name.
constexpr int kNameDepth = 64;

// A call of one of the words written without parentheses, as the engine may read a column.
bool bare_call_of(const gsp::FunctionCall& f, std::string_view words) {
  return f.args.kind == gsp::FunctionArguments::Kind::None && f.parameters.kind == gsp::FunctionArguments::Kind::None &&
         f.name.parts.size() == 1 && !f.name.parts[0].quote && !f.over && !f.filter &&
         in_words(words, base::ascii_lower(f.name.parts[0].value));
}

// Whether a reading holds any such call: most hold none, and need no scopes built.
class AnyBareCall final : public gsp::Visitor {
 public:
  explicit AnyBareCall(std::string_view words) : words_(words) {}
  gsp::WalkControl expression(const gsp::Expr& e) override {
    const auto* f = e.as<gsp::FunctionCall>();
    // Once set, found stays set, so one visitor can serve several statements in turn.
    found = found || (f && bare_call_of(*f, words_));
    return found ? gsp::WalkControl::Stop : gsp::WalkControl::Continue;
  }
  bool found = false;

 private:
  std::string_view words_;
};

// Holds references and a view, so the scopes, the schema and the word list must outlive the walk.
// A null frame is pushed like any other, which keeps each push paired with the pop in its leave
// method.
class ColumnFirst final : public gsp::MutVisitor {
 public:
  ColumnFirst(const Scopes& scopes, const schema::SchemaDefinition& schema, std::string_view words)
      : scopes_(scopes), schema_(schema), words_(words) {}

  gsp::WalkControl statement(gsp::Statement& s) override {
    levels_.push_back(scopes_.frame(s));
    return gsp::WalkControl::Continue;
  }
  void leave_statement(gsp::Statement&) override { levels_.pop_back(); }
  // A query's ORDER BY and LIMIT read the FROM items of its body's SELECT.
  gsp::WalkControl enter_query(gsp::Query& q) override {
    const auto* s = q.body.as<gsp::Select>();
    // A set operation has no single SELECT to take a frame from, so a call in the ORDER BY of a
    // UNION meets a null level and stays a call.
    levels_.push_back(s ? scopes_.frame(*s) : nullptr);
    return gsp::WalkControl::Continue;
  }
  void leave_query(gsp::Query&) override { levels_.pop_back(); }
  void enter_select(gsp::Select& s) override { levels_.push_back(scopes_.frame(s)); }
  void leave_select(gsp::Select&) override { levels_.pop_back(); }

  gsp::WalkControl expression(gsp::Expr& e) override {
    const auto* f = e.as<gsp::FunctionCall>();
    // Only the innermost level is asked: a call in a subquery is not matched with a column of the
    // outer query.
    if (!f || levels_.empty() || !levels_.back() || !bare_call_of(*f, words_)) return gsp::WalkControl::Continue;
    const std::string word = base::ascii_lower(f->name.parts[0].value);
    for (const Relation& r : levels_.back()->relations)
      if (gives(r, word, 0)) {
        // f points into e, so the identifier is copied out before the assignment replaces that
        // node.
        gsp::Ident id = f->name.parts[0];
        e = gsp::Expr(gsp::Identifier{std::move(id)});
        return gsp::WalkControl::SkipChildren;
      }
    return gsp::WalkControl::Continue;
  }

 private:
  // Whether the relation has a column named `word` (lower case), as the engine compares names.
  bool gives(const Relation& r, const std::string& word, int depth) const {
    // Bounds the recursion. A wildcard over a derived table costs two steps, one into the query
    // and one back to its relations, so the relation 32 such tables down is read at depth 64 and
    // the next, at 66, gives no name.
    if (depth > kNameDepth) return false;
    switch (r.kind) {
      case Relation::Kind::Table: {
        if (!r.table) return false;
        if (!schema_.tables.contains(*r.table)) return false;
        for (const auto& c : schema_.tables.at(*r.table).columns)
          if (base::to_lower_full(c.name) == word) return true;
        return false;
      }
      case Relation::Kind::Cte:
        // A column list renames the query's output, so it alone decides: with c(a, b) over SELECT
        // w, x the word w is not found.
        if (r.cte && !r.cte->columns.empty()) {
          for (const auto& c : r.cte->columns)
            if (base::to_lower_full(c.name.value) == word) return true;
          return false;
        }
        return r.query && query_gives(*r.query, word, depth + 1);
      case Relation::Kind::Derived: {
        const auto* d = r.factor ? r.factor->as<gsp::DerivedTable>() : nullptr;
        if (d && d->alias && !d->alias->columns.empty()) {
          for (const auto& c : d->alias->columns)
            if (base::to_lower_full(c.name.value) == word) return true;
          return false;
        }
        return r.query && query_gives(*r.query, word, depth + 1);
      }
      case Relation::Kind::Join:
        if (r.inside)
          for (const Relation& in : r.inside->relations)
            if (gives(in, word, depth + 1)) return true;
        return false;
      case Relation::Kind::Function:
        return false;
    }
    return false;
  }

  // The names of a query's first branch.
  bool query_gives(const gsp::Query& q, const std::string& word, int depth) const {
    const gsp::SetExpr* b = &q.body;
    // Goes down the left side of set operations and through bracketed queries, as the first branch
    // names the result: (SELECT a UNION SELECT b) UNION SELECT c ends at SELECT a.
    for (int i = 0; i < kNameDepth; ++i) {
      if (const auto* op = b->as<gsp::SetOperation>(); op && op->left) b = op->left.get();
      else if (const auto* qb = b->as<gsp::QueryBody>(); qb && qb->query) b = &qb->query->body;
      else break;
    }
    const auto* s = b->as<gsp::Select>();
    if (!s) return false;
    // This is the frame of the SELECT just reached, because its wildcards expand over its own FROM
    // items.
    const Frame* frame = scopes_.frame(*s);
    for (const gsp::SelectItem& item : s->projection) {
      switch (item.kind) {
        case gsp::SelectItem::Kind::ExprWithAlias:
          // An alias hides the expression under it: SELECT w AS x gives x and not w.
          if (base::to_lower_full(item.alias.value) == word) return true;
          break;
        case gsp::SelectItem::Kind::Expr:
          if (const auto* id = item.expr.as<gsp::Identifier>()) {
            if (base::to_lower_full(id->ident.value) == word) return true;
          } else if (const auto* c = item.expr.as<gsp::CompoundIdentifier>()) {
            if (!c->parts.empty() && base::to_lower_full(c->parts.back().value) == word) return true;
          } else if (const auto* f = item.expr.as<gsp::FunctionCall>()) {
            // A bare call without an alias names its output after itself, so over (SELECT w) a
            // bare w outside becomes a column name.
            if (f->args.kind == gsp::FunctionArguments::Kind::None && f->name.parts.size() == 1 &&
                base::to_lower_full(f->name.parts[0].value) == word)
              return true;
          }
          break;
        case gsp::SelectItem::Kind::Wildcard:
          if (frame)
            for (const Relation& r : frame->relations)
              if (gives(r, word, depth + 1)) return true;
          break;
        case gsp::SelectItem::Kind::QualifiedWildcard:
          // The qualifier is matched by its last part, so s.t.* asks the relations that answer to
          // t.
          if (frame && !item.expr_qualifier && !item.qualifier.parts.empty())
            for (const Relation& r : frame->relations)
              if (r.answers(item.qualifier.parts.back().value) && gives(r, word, depth + 1)) return true;
          break;
      }
    }
    return false;
  }

  const Scopes& scopes_;
  const schema::SchemaDefinition& schema_;
  std::string_view words_;
  std::vector<const Frame*> levels_;
};

}  // namespace

bool read_column_first_calls(std::vector<gsp::Statement>& statements, const schema::SchemaDefinition& schema,
                             gsp::Dialect parsed) {
  const auto words = gsp::bare_call_words(gsp::BareCalls::ColumnFirst, parsed);
  if (!words) return false;
  AnyBareCall any(*words);
  for (const gsp::Statement& s : statements)
    if (!any.found) gsp::walk(s, any);
  if (!any.found) return false;
  // Nothing is rewritten without tables, yet the result is true: Front::read ties the stored
  // reading to its schema on this answer, since another schema may change how the same text reads.
  if (schema.tables.empty()) return true;
  const Scopes scopes(statements, schema, ScopeStyle::Tables);
  ColumnFirst v(scopes, schema, *words);
  for (gsp::Statement& s : statements) gsp::walk(s, v);
  return true;
}

}  // namespace quorlane::front
