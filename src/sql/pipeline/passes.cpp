#include "sql/pipeline/kit/passes.hpp"

#include <string>
#include <utility>

#include "sql/ast/for_each_child.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/pipeline/closures.hpp"
#include "sql/pipeline/kit/nodes.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/normalise/frame.hpp"
#include "sql/pipeline/normalise/normaliser.hpp"
#include "sql/pipeline/normalise/statement_helpers.hpp"
#include "sql/pipeline/normalise/statement_rewrite.hpp"
#include "sql/pipeline/restructure/restructure.hpp"
#include "sql/pipeline/table_properties.hpp"
#include "sql/pipeline/transforms/duckdb.hpp"

namespace vernatic {

namespace {

// The error of a rebuild that is not part of the pipeline yet.
Error not_rewritten(std::string_view construct) {
  return Error::unsupported(construct, "the transpile pipeline yet");
}

}  // namespace

namespace dialects {

namespace {

// T-SQL's SELECT ... INTO #t: the temporary marker is the leading "#".
Result<void> rewrite_tsql_select_into(Select& select, DialectType target) {
  if (!select.into) return {};
  SelectInto& into = *select.into;
  std::string name;
  if (const auto* id = into.this_.get_if<Kind::Identifier>())
    name = id->name;
  else if (const auto* table = into.this_.get_if<Kind::Table>())
    name = table->name.name;
  const bool hashed = !name.empty() && name.front() == '#';
  std::size_t hashes = name.find_first_not_of('#');
  std::string bare = hashes == std::string::npos ? std::string() : name.substr(hashes);

  const GeneratorDialectFacts& facts = generator_dialect_facts(target);
  if (facts.select_into_temporary && hashed && !into.temporary) {
    TableRef table;
    table.name.name = std::move(bare);
    into.this_ = Expression::make<Kind::Table>(std::move(table));
    into.temporary = true;
    into.unlogged = false;
  }
  if (!facts.select_into_table) return unexpected(not_rewritten("SELECT ... INTO"));
  return {};
}

// The declared types of the columns a CREATE TABLE or ALTER TABLE names, through the type rules a
// cast's type meets; true when the statement declares any.
Result<bool> rewrite_column_types(Expression& statement, DialectType source, DialectType target) {
  bool any = false;
  auto each = [&](DataType& type) -> Result<void> {
    any = true;
    auto out = cross_dialect_type_rewrite(std::move(type), source, target);
    if (!out) return unexpected(std::move(out).error());
    type = normalise::column_type_for_target(std::move(*out), source, target);
    return {};
  };
  auto column = [&](ColumnDef& col) -> Result<void> {
    if (col.no_type) return {};
    const std::optional<std::string_view> maximum = normalise::unsigned_maximum(col);
    if (auto done = each(col.data_type); !done) return done;
    normalise::column_modifiers_for_target(col, source, target, maximum);
    return {};
  };
  if (CreateTable* table = statement.get_if<Kind::CreateTable>())
    for (ColumnDef& col : table->columns)
      if (auto done = column(col); !done) return unexpected(std::move(done).error());
  if (AlterTable* alter = statement.get_if<Kind::AlterTable>())
    for (AlterTableAction& action : alter->actions) {
      Result<void> done;
      if (auto* add = action.get_if<AlterTableAction::AddColumn>()) {
        done = column(add->column);
      } else if (auto* adds = action.get_if<AlterTableAction::AddColumns>()) {
        for (ColumnDef& col : adds->columns)
          if (done) done = column(col);
      } else if (auto* alter_col = action.get_if<AlterTableAction::AlterColumn>()) {
        if (auto* set = alter_col->action.get_if<AlterColumnAction::SetDataType>()) done = each(set->data_type);
      } else if (auto* change = action.get_if<AlterTableAction::ChangeColumn>()) {
        if (change->data_type) done = each(*change->data_type);
      }
      if (!done) return unexpected(std::move(done).error());
    }
  return any;
}

bool negative_number(const Expression& e) {
  if (const CompactText* text = normalise::number_text(e)) return !text->empty() && (*text)[0] == '-';
  const UnaryOp* neg = e.get_if<Kind::Neg>();
  return neg && normalise::number_text(neg->this_);
}

// Whether it changed the query.
void top_as_fetch(Select& select) {
  Fetch fetch;
  fetch.direction = "FIRST";
  fetch.count = std::move(select.top->this_);
  fetch.percent = select.top->percent;
  fetch.with_ties = select.top->with_ties;
  fetch.rows = true;
  select.fetch = std::move(fetch);
  select.top.reset();
}

// The construct a percentage of the rows is written with, as a refusal names it.
std::string_view percent_limit_name(const Select& select) {
  if (select.top && select.top->percent) return "TOP ... PERCENT";
  if (select.fetch && select.fetch->percent) return "FETCH FIRST ... PERCENT";
  return "LIMIT ... PERCENT";
}

// A row limit of n percent of the rows, where the target has none or rounds the rows it keeps
// otherwise: a count of the rows the query gives without its limits (its offset counts among them,
// as the sources count it), n percent of it rounded as the source rounds, given as a LIMIT query.
// A target whose LIMIT takes no query refuses it by name.
Result<RuleAnswer> percent_limit_as_count(Expression node, DialectType source, DialectType target) {
  Select* select = node.get_if<Kind::Select>();
  const bool percent = select && ((select->top && select->top->percent) || (select->fetch && select->fetch->percent) ||
                                  (select->limit && select->limit->percent));
  if (!percent) return unchanged(std::move(node));
  const DialectSemantics& from = dialect_semantics(source);
  const DialectSemantics& to = dialect_semantics(target);
  if (to.percent_rows == from.percent_rows) return unchanged(std::move(node));
  const bool ties = (select->top && select->top->with_ties) || (select->fetch && select->fetch->with_ties) ||
                    (select->limit && select->limit->with_ties);
  const bool two = (select->top ? 1 : 0) + (select->fetch ? 1 : 0) + (select->limit ? 1 : 0) > 1;
  if (!to.limit_takes_query || ties || two)
    return unexpected(Error::unsupported(percent_limit_name(*select), dialect_name(target)));
  Expression share = select->top     ? std::move(select->top->this_)
                     : select->fetch ? std::move(*select->fetch->count)
                                     : std::move(select->limit->this_);
  select->top.reset();
  select->fetch.reset();
  select->limit.reset();
  std::optional<Offset> offset = std::move(select->offset);
  std::optional<OrderBy> order = std::move(select->order_by);
  select->offset.reset();
  select->order_by.reset();
  // The rows counted are the query's own, without its order and limits.
  Subquery rows;
  rows.this_ = node.clone();
  rows.alias = make_identifier("percent_rows");
  CountFunc count;
  count.star = true;
  Expression amount = binary<Kind::Div>(binary<Kind::Mul>(normalise::number_text(share) ? std::move(share) : normalise::paren(std::move(share)),
                                                          Expression::make<Kind::Count>(std::move(count))),
                                        normalise::num_lit("100.0"));
  Select counted;
  counted.expressions.push_back(
      normalise::call(from.percent_rows == PercentRows::Floor ? "FLOOR" : "CEIL", normalise::args_of(std::move(amount))));
  From in;
  in.expressions.push_back(Expression::make<Kind::Subquery>(std::move(rows)));
  counted.from = std::move(in);
  Subquery scalar;
  scalar.this_ = Expression::make<Kind::Select>(std::move(counted));
  Select* out = node.get_if<Kind::Select>();
  out->order_by = std::move(order);
  Limit limit;
  limit.this_ = Expression::make<Kind::Subquery>(std::move(scalar));
  out->limit = std::move(limit);
  out->offset = std::move(offset);
  return rewritten(std::move(node));
}

// A LIMIT holds no ties: a TOP ... WITH TIES alone reaches a target that writes TOP as LIMIT as its
// FETCH FIRST ... WITH TIES, where the target's FETCH takes the modifier.
// A LIMIT ... WITH TIES reaches a target whose LIMIT holds no ties the same way, or as its TOP ...
// WITH TIES where it keeps TOP; elsewhere it is refused where the query is written.
bool ties_as_fetch(const GeneratorDialectFacts& facts) {
  return !facts.limits_as_fetch && facts.top_clause == TopClause::AsLimit && facts.fetch_modifiers;
}

bool limit_ties_moved(const GeneratorDialectFacts& facts) {
  return !facts.limit_with_ties && (facts.top_clause == TopClause::Kept || ties_as_fetch(facts));
}

bool rewrite_top_ties(Select& select, const GeneratorDialectFacts& facts) {
  if (select.limit && select.limit->with_ties && !select.limit->percent && !select.top && !select.fetch &&
      limit_ties_moved(facts)) {
    if (facts.top_clause == TopClause::Kept) {
      if (select.offset) return false;
      Top top;
      top.this_ = std::move(select.limit->this_);
      top.with_ties = true;
      top.parenthesized = true;
      select.top = std::move(top);
      select.limit.reset();
      return true;
    }
    Fetch fetch;
    fetch.direction = "FIRST";
    fetch.count = std::move(select.limit->this_);
    fetch.with_ties = true;
    fetch.rows = true;
    select.fetch = std::move(fetch);
    select.limit.reset();
    return true;
  }
  // A FETCH whose modifiers the target's FETCH lacks is its TOP, which has them (with no OFFSET: a TOP
  // counts from the first row).
  if (select.fetch && (select.fetch->with_ties || select.fetch->percent) && !facts.fetch_modifiers &&
      facts.top_clause == TopClause::Kept && !select.top && !select.limit && !select.offset) {
    Top top;
    top.this_ = select.fetch->count ? std::move(*select.fetch->count) : Expression::integer_literal(1);
    top.percent = select.fetch->percent;
    top.with_ties = select.fetch->with_ties;
    top.parenthesized = true;
    select.top = std::move(top);
    select.fetch.reset();
    return true;
  }
  if (!ties_as_fetch(facts) || !select.top || !select.top->with_ties || select.top->percent || select.fetch ||
      select.limit || select.offset)
    return false;
  top_as_fetch(select);
  return true;
}

Result<bool> rewrite_limit_offset(Select& select, DialectType source, DialectType target) {
  const GeneratorDialectFacts& facts = generator_dialect_facts(target);
  if (rewrite_top_ties(select, facts)) return true;
  if (facts.limits_as_fetch) {
    // One FETCH holds one count: of two limits, one would be lost.
    const std::string_view written = dialect_name(target);
    if (select.top && select.limit) return unexpected(Error::unsupported("TOP with LIMIT", written));
    if (select.limit && select.fetch) return unexpected(Error::unsupported("LIMIT with FETCH", written));
    const bool acts = select.limit || select.offset || (select.top && !select.fetch);
    // A TOP alone is the target's FETCH FIRST, which takes PERCENT and WITH TIES too; beside a FETCH it
    // stays, and is refused where the query is written.
    if (select.top && !select.fetch) top_as_fetch(select);
    // A source whose negative LIMIT means no limit: FETCH FIRST would take it as none.
    if (select.limit && generator_dialect_facts(source).negative_limit_unlimited && negative_number(select.limit->this_))
      select.limit.reset();
    if (select.limit) {
      Fetch fetch;
      fetch.direction = "FIRST";
      fetch.count = std::move(select.limit->this_);
      fetch.with_ties = select.limit->with_ties;
      fetch.rows = true;
      select.fetch = std::move(fetch);
      select.limit.reset();
    }
    if (select.offset) select.offset->rows = true;
    return acts;
  }
  if (facts.row_limit_form != RowLimitForm::OffsetFetch && select.offset && select.offset->rows) {
    select.offset->rows.reset();
    return true;
  }
  return false;
}

// WITH t AS (VALUES ...) becomes WITH t AS (SELECT * FROM (VALUES ...) AS _values); true when one
// did.
bool wrap_cte_values(Select& select) {
  if (!select.with) return false;
  bool wrapped = false;
  for (Cte& cte : select.with->ctes) {
    if (!cte.this_.is(Kind::Values)) continue;
    wrapped = true;
    Subquery sub;
    sub.this_ = std::move(cte.this_);
    Identifier alias;
    alias.name = "_values";
    sub.alias = std::move(alias);
    Select body;
    body.expressions.push_back(Expression::make<Kind::Star>());
    From from;
    from.expressions.push_back(Expression::make<Kind::Subquery>(std::move(sub)));
    body.from = std::move(from);
    cte.this_ = Expression::make<Kind::Select>(std::move(body));
  }
  return wrapped;
}

}  // namespace

bool rewrite_orders_nulls(const PassArgs& args) { return generator_dialect_facts(args.target).nulls_order_as_sort_key; }

Result<Expression> cross_dialect_rewrite_statement(Expression statement, DialectType source, DialectType target,
                                                   PassNote* note, StatementKinds* seen) {
  // The statement steps below change only the statements they name, and the clauses they test.
  bool changed = false;
  if (CreateTable* table = statement.get_if<Kind::CreateTable>()) {
    normalise::rewrite_partition_columns(*table, source, target);
    if (auto kept = rewrite_storage_clauses(*table, source, target); !kept) return unexpected(std::move(kept).error());
    rewrite_table_properties(*table, target);
    changed = true;
  }
  if (generator_dialect_facts(source).hash_names_temporary)
    if (auto* select = statement.get_if<Kind::Select>()) {
      changed = changed || select->into.has_value();
      if (auto done = rewrite_tsql_select_into(*select, target); !done) return unexpected(std::move(done).error());
    }
  normalise::mark_self_reading_withs(statement, source, target);
  if (Delete* d = statement.get_if<Kind::Delete>()) transforms::rewrite_delete_joins_as_using(*d, source, target);
  if (Insert* insert = statement.get_if<Kind::Insert>()) {
    normalise::rewrite_insert_temporary_table(*insert, source, target);
    normalise::rewrite_insert_replace_columns(*insert, source, target);
    if (auto named = normalise::name_conflict_key(*insert, source, target); !named) return unexpected(std::move(named).error());
    if (auto once = normalise::refuse_rows_meeting_twice(*insert, source, target); !once)
      return unexpected(std::move(once).error());
    changed = true;
  }
  if (CreateTable* table = statement.get_if<Kind::CreateTable>())
    normalise::rewrite_create_table_for_target(*table, source, target);
  if (AlterTable* alter = statement.get_if<Kind::AlterTable>())
    for (AlterTableAction& action : alter->actions)
      if (auto* add = action.get_if<AlterTableAction::AddConstraint>())
        normalise::rewrite_key_constraint_for_target(add->_0, source, target);
  if (CreateView* view = statement.get_if<Kind::CreateView>()) {
    normalise::rewrite_create_view_for_target(*view, target);
    changed = true;
  }

  auto typed = rewrite_column_types(statement, source, target);
  if (!typed) return unexpected(std::move(typed).error());
  changed = changed || *typed;
  if (CreateTable* table = statement.get_if<Kind::CreateTable>())
    if (auto integers = normalise::numbered_decimals_as_integers(*table, target); !integers)
      return unexpected(std::move(integers).error());

  const PassArgs args{source, target};
  if (rewrite_orders_nulls(args)) {
    PassNote ordered_note;
    // The caller's scan still answers for the statement while no step above has acted.
    auto ordered = run_pass(PassId::NullOrdering, std::move(statement), {source, target, changed ? nullptr : seen},
                            &ordered_note);
    if (!ordered) return ordered;
    statement = std::move(*ordered);
    changed = changed || ordered_note.changed;
  }

  if (dialect_semantics(source).percent_rows != PercentRows::Absent &&
      dialect_semantics(target).percent_rows != dialect_semantics(source).percent_rows) {
    bool counted = false;
    auto out = rewrite_walk(
        std::move(statement), [&](Expression node) { return percent_limit_as_count(std::move(node), source, target); },
        counted);
    if (!out) return out;
    statement = std::move(*out);
    changed = changed || counted;
  }

  const bool every_limit = generator_dialect_facts(target).limits_as_fetch;
  if (every_limit || ties_as_fetch(generator_dialect_facts(target)) || limit_ties_moved(generator_dialect_facts(target))) {
    // Nested queries too: every query's limits (or its TOP with ties) become FETCH.
    bool limited = false;
    auto out = rewrite_walk(
        std::move(statement),
        [&](Expression node) -> Result<RuleAnswer> {
          Select* select = node.get_if<Kind::Select>();
          if (!select) return unchanged(std::move(node));
          if (!every_limit) return RuleAnswer{std::move(node), rewrite_top_ties(*select, generator_dialect_facts(target))};
          auto acted = rewrite_limit_offset(*select, source, target);
          if (!acted) return unexpected(std::move(acted).error());
          return RuleAnswer{std::move(node), *acted};
        },
        limited);
    if (!out) return out;
    statement = std::move(*out);
    changed = changed || limited;
  }
  if (auto* select = every_limit ? nullptr : statement.get_if<Kind::Select>()) {
    auto limited = rewrite_limit_offset(*select, source, target);
    if (!limited) return unexpected(std::move(limited).error());
    changed = changed || *limited;
  }

  if (!generator_dialect_facts(target).cte_values_body)
    if (auto* select = statement.get_if<Kind::Select>())
      if (wrap_cte_values(*select)) changed = true;

  PassNote walk_note;
  // While no step above has acted, the caller's scan (when it stands) follows the walk instead of
  // being made again after it; one that judges the walk's gate is made now, when it can spare it.
  StatementKinds* const follows =
      !changed && seen && (seen->known() || seen->watches(normaliser_gate(source, target))) ? seen : nullptr;
  auto out = run_pass(PassId::CrossDialectNormalise, std::move(statement), {source, target, follows}, &walk_note);
  if (note) {
    note->changed = changed || walk_note.changed;
    note->followed = follows && walk_note.followed;
  }
  return out;
}

namespace {

Result<Expression> rewrite_whole(Expression statement, DialectType source, DialectType target) {
  return cross_dialect_rewrite_statement(std::move(statement), source, target);
}

// The normaliser lies below this rewrite and reads the nodes it rebuilds again through it.
[[maybe_unused]] const bool kStatementRewriteSet = (normalise::set_statement_rewrite(&rewrite_whole), true);

}  // namespace

Expression range_row_number_to_column(Expression item) {
  return normalise::rewrite_row_number_modulo_to_range(std::move(item));
}

}  // namespace dialects
}  // namespace vernatic
