// The SQL generator: writes a syntax tree back out as SQL text for one target dialect.
//
// Entries (stable; everything outside the generator goes through one of these):
//
//   Generator::create()                        generator over the default settings (no dialect)
//   Generator::with_config(shared config)      generator over a dialect's shared settings
//   Generator::generate(expr)                  -> Result<std::string>: one statement or node as SQL,
//                                                 applying the unsupported level of the settings
//   generate_with_defaults(expr)               -> Result<std::string>: default settings
//   generate_pretty_statement(expr)            -> Result<std::string>: default settings, pretty,
//                                                 the text ends in ";"
//   generate_statement(expr, dialect, pretty, source)
//                                              -> Result<std::string>: what the transpile and
//                                                 format roads use: the dialect's settings, copied
//                                                 with `pretty` and `source_dialect` set when asked
//   generate_statement(expr, config, pretty, source)  the same over explicit settings
//   generate_or_empty(expr, dialect)  (sql/pipeline/dialect_ops.hpp: it writes as the dialect does)
//
// Errors are `vernatic::Error`. Generate ("Generation error: ..."): the unsupported-form policy at
// its failing levels, and node kinds or clauses whose writers are not built yet ("generating Cast
// is not supported yet"). Unsupported ("Unsupported: TOP ... PERCENT is not supported in
// postgresql"): row-limiting forms and statements the target refuses outright, whatever the
// unsupported level.
//
// Generation is recursive over the tree; every step into a child goes through the stack guard
// (sql/stack.hpp), so arbitrarily deep trees are written without overflowing the stack.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/bare_calls.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/dialect_type.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/dialects/generator_functions.hpp"
#include "sql/error.hpp"
#include "sql/generator/call_check.hpp"
#include "sql/reserved.hpp"

namespace vernatic {

// Success or the first error of a writer.
using GenStatus = Result<void>;

// Where a FETCH is written: as a clause of a SELECT, where the target may take LIMIT inside a
// query only and the ROWS word is kept as the source had it, or as a node of its own, which
// always writes ROWS before ONLY.
enum class FetchPlace : std::uint8_t { SelectClause, Node };

// How tightly an operator form binds, loosest first (precedence.cpp); an operand binding looser
// than its operator is written in brackets.
enum class Binding : std::uint8_t {
  Or,
  Xor,
  And,
  Not,
  Predicate,  // comparisons, IS, LIKE, IN, BETWEEN and the like
  Other,      // operators between the sums and the comparisons (containment, ranges)
  Arrow,      // JSON arrow extraction
  BitOr,
  BitXor,
  BitAnd,
  Shift,
  Additive,
  Multiplicative,
  Concat,  // || where the target writes it so; its place against the sums is the target's fact
  Prefix,  // unary minus and ~
  Primary,
};

// Looks written comments up by a view of their text.
struct CommentTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class Generator {
 public:
  // A generator over a new default settings value (no dialect).
  static Generator create();
  // A generator over shared settings; the settings are never changed through it.
  static Generator with_config(std::shared_ptr<const GeneratorConfig> config);

  // One run: clears the output and the unsupported messages, writes `e`, applies the unsupported
  // level and hands back the text.
  Result<std::string> generate(const Expression& e);
  // The same run for a caller that writes `e` as a whole statement: a lone name is then quoted
  // where the reader would take it for the statement's keyword (generate leaves a lone name
  // bare, as callers also write name fragments with it).
  Result<std::string> generate_statement(const Expression& e);
  // The node's text under default settings carrying only this generator's dialect; this
  // generator's state is untouched. Used for measuring.
  Result<std::string> generate_detached(const Expression& e) const;
  // Checks every call the runs write by name against the target's builtin functions
  // (call_check.hpp); `check` outlives the runs. Null turns the check off.
  void check_calls(const generator::CallCheck* check) { call_check_ = check; }

  // ---- run state, as the last run left it
  const std::string& output_text() const { return output; }
  const std::vector<std::string>& unsupported_messages() const { return unsupported_messages_; }

  // ---- settings
  const GeneratorConfig& config() const { return *config_; }
  // The settings as shared: another generator over the same value.
  std::shared_ptr<const GeneratorConfig> shared_config() const { return config_; }
  // The facts of the target dialect.
  const GeneratorDialectFacts& facts() const { return *facts_; }
  // A word the target's engine reads bare as a call (its CURRENT_USER) is no name written bare either.
  bool is_reserved_word(std::string_view name) const {
    return name.size() <= 128 &&
           ((reserved_ && reserved_->contains_folded(name)) || (bare_calls_ && bare_calls_->reads_call(name)));
  }
  // Whether a bare name written now, first in a statement, would read as a statement keyword.
  bool leads_statement_as_keyword(std::string_view name) const;
  // One operand of a set operation, without parentheses where the target reads none.
  GenStatus generate_set_operand(const Expression& e);

  // Raises the indent level for its lifetime, also when a writer leaves early with an error.
  class IndentScope {
   public:
    explicit IndentScope(Generator& g) : g_(g) { ++g_.indent_level; }
    ~IndentScope() { --g_.indent_level; }
    IndentScope(const IndentScope&) = delete;
    IndentScope& operator=(const IndentScope&) = delete;

   private:
    Generator& g_;
  };

  // Sets one context field for its lifetime and puts the previous value back.
  template <typename T>
  class [[nodiscard]] ScopedValue {
   public:
    ScopedValue(T& slot, T value) : slot_(slot), saved_(std::move(slot)) { slot_ = std::move(value); }
    ~ScopedValue() { slot_ = std::move(saved_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

   private:
    T& slot_;
    T saved_;
  };

  // Context that particular writers set while they write and restore afterwards.
  struct WriterContext {
    // The MERGE target's name and alias while its WHEN clauses are written.
    std::vector<std::string> merge_target_names;
    // The same names for every target: what a WHEN clause's condition may qualify the target by.
    std::vector<std::string> merge_target_qualifiers;
    // Lower-cased names of the columns whose single-column primary key is written inline.
    std::unordered_set<std::string> inline_primary_key_columns;
    // ClickHouse type wrapping: Nullable(...) while zero or more, bare while negative.
    std::int32_t nullable_wrap = 0;
    // On while a DDL statement is written for a target with DDL quoting of its own.
    bool athena_ddl = false;
    // On while the key parts of an index are written: their names end in a prefix length and a
    // direction ("name(10) DESC"), which stay outside the quotes.
    bool key_part_names = false;
  };
  const WriterContext& context() const { return context_; }
  // Marks the writing of a DDL statement until the scope ends.
  ScopedValue<bool> athena_ddl_scope(bool on) { return ScopedValue<bool>(context_.athena_ddl, on); }
  // Marks the writing of index key parts until the scope ends.
  ScopedValue<bool> key_part_scope(bool on) { return ScopedValue<bool>(context_.key_part_names, on); }
  // Sets the lower-cased names of the columns whose primary key is written inline until the
  // scope ends.
  ScopedValue<std::unordered_set<std::string>> inline_primary_key_scope(std::unordered_set<std::string> names) {
    return ScopedValue<std::unordered_set<std::string>>(context_.inline_primary_key_columns, std::move(names));
  }
  // Sets the ClickHouse Nullable wrapping of type names until the scope ends (-1: off).
  ScopedValue<std::int32_t> nullable_wrap_scope(std::int32_t value) {
    return ScopedValue<std::int32_t>(context_.nullable_wrap, value);
  }
  // Marks the call that stands in FROM as a table in `item` (itself or under its alias), for the
  // call check, until the scope ends.
  ScopedValue<const Expression*> table_call_scope(const Expression& item) {
    return ScopedValue<const Expression*>(table_call_, generator::table_call_in(item));
  }

  // ---- recursion and reporting
  // The node dispatcher: appends the text of `e`.
  GenStatus generate_expression(const Expression& e);
  // The dispatcher behind the stack guard; how writers recurse into children.
  GenStatus generate_subexpression(const Expression& e);
  // Reports a form the dialect cannot express, by the unsupported level.
  GenStatus unsupported(std::string_view message);
  // A form the target refuses outright, whatever the unsupported level.
  GenStatus refuse(std::string_view feature) const;

  // ---- token writers
  // Text written as it stands.
  void write_text(std::string_view text) { output += text; }
  // A keyword in the keyword case.
  void kw(std::string_view keyword) { write_keyword(keyword); }
  // One blank.
  void sp() { output += ' '; }
  // A blank, then a keyword.
  void sp_kw(std::string_view keyword) {
    sp();
    kw(keyword);
  }
  // A blank, a keyword and a blank, in one append.
  void sp_kw_sp(std::string_view keyword);
  // A clause break, then a keyword.
  void sep_kw(std::string_view keyword) {
    write_separator();
    kw(keyword);
  }
  // The items written by `fn`, `separator` between them; stops at the first error.
  template <typename Items, typename Fn>
  GenStatus list(const Items& items, std::string_view separator, Fn&& fn) {
    bool first = true;
    for (const auto& item : items) {
      if (!first) output += separator;
      first = false;
      if (auto st = fn(item); !st) return st;
    }
    return {};
  }
  // Child nodes through the dispatcher, `separator` between them.
  template <typename Items>
  GenStatus expressions(const Items& items, std::string_view separator = ", ") {
    return list(items, separator, [this](const Expression& e) { return generate_subexpression(e); });
  }
  // Optional clauses (folded writers): " value" and " KEYWORD value" where the value is
  // present, nothing where it is not.
  GenStatus sp_value(const std::optional<Expression>& value) {
    if (!value) return {};
    sp();
    return generate_subexpression(*value);
  }
  GenStatus sp_kw_value(std::string_view keyword, const std::optional<Expression>& value) {
    if (!value) return {};
    sp_kw_sp(keyword);
    return generate_subexpression(*value);
  }
  // "(", what `fn` writes, ")".
  template <typename Fn>
  GenStatus parens(Fn&& fn) {
    output += '(';
    if (auto st = fn(); !st) return st;
    output += ')';
    return {};
  }

  // ---- small writers
  void write_keyword(std::string_view keyword);
  void write_function_name(std::string_view name);
  // A node's call name: keyword case, or lower case where the target writes every call so (its
  // reader takes such a call back as a plain call, which must write the same name).
  void write_call_name(std::string_view name);
  // Where the target's engine reads the call word alone as a column of its name when one is in
  // scope, writes the call in the form it reads as the call whatever the columns, and says so; the
  // word alone where the source wrote it so and read it the same way (`column_first`).
  bool write_column_first_call(std::string_view word, bool column_first);
  void write_comment(std::string_view text);
  // Each comment after a blank.
  void write_comments(const std::vector<std::string>& comments) {
    if (!comments.empty()) write_comment_list(comments);
  }
  // A node's own list, tested before it is seen as a vector: nearly every node has none.
  void write_comments(const Comments& comments) {
    if (!comments.empty()) write_comment_list(comments);
  }
  // A node may carry copies of comments that one of its operands keeps as well. The mark is
  // taken before the operand is written; the node then writes only those comments the operand
  // did not, so that each comment appears once and formatting stays stable.
  std::size_t comment_mark() const { return written_comment_count_; }
  void write_comments_after(const std::vector<std::string>& comments, std::size_t mark);
  void write_comments_after(const Comments& comments, std::size_t mark) {
    if (!comments.empty()) write_comments_after(comments.to_vector(), mark);
  }
  void write_indent();
  // A clause break: newline and indentation in pretty mode, a blank otherwise.
  void write_separator();
  // INTERVAL value unit, either part absent.
  GenStatus write_interval(const Expression* value, const IntervalUnitSpec* unit);
  GenStatus write_computed_interval(const Expression& amount, IntervalUnit unit);
  // Comments before what follows, each with a blank after it; an empty one is not written.
  void write_comments_before(const std::vector<std::string>& comments);
  void write_string_literal(std::string_view text);
  // The text with the dialect's string escapes, without the quotes.
  void write_escaped(std::string_view text);
  void write_quoted_identifier(std::string_view name);
  // The minimal quoting of alias names: quoted when quoted in the source or reserved.
  void write_identifier_name(std::string_view name, bool quoted);
  GenStatus write_plain_identifier(const Identifier& id);

  // ---- writers
  GenStatus generate_identifier(const Identifier& id);
  GenStatus generate_column(const Column& c);
  GenStatus generate_table(const TableRef& t);
  GenStatus generate_dot(const DotAccess& d);
  GenStatus generate_literal(const Literal& lit);
  GenStatus generate_boolean(const BooleanLiteral& b);
  GenStatus generate_placeholder(const Placeholder& p);
  GenStatus generate_parameter(const Parameter& p);
  GenStatus generate_float64(const Float64& f);
  // RANK-like calls: the arguments, else an ORDER BY list inside the parentheses.
  GenStatus generate_ranking(std::string_view name, const std::vector<Expression>& args,
                             const std::optional<std::vector<Ordered>>& order_by);
  GenStatus generate_introducer(const Expression& this_, const Expression& expression);
  GenStatus generate_unicode_string(const UnicodeString& u);

  // `kind` is the node's own kind where its operands may need brackets to keep their grouping.
  GenStatus generate_binary_operator(const BinaryOp& op, std::string_view text, std::optional<Kind> kind = std::nullopt);
  GenStatus generate_and_or(const BinaryOp& op, bool is_and);
  GenStatus generate_unary_operator(const UnaryOp& op, std::string_view text);
  // NAME(a, b) in keyword case.
  GenStatus generate_function_form(std::string_view name, const Expression& a, const Expression& b);
  // CONCAT(...) over the operands of a chain of `chain` nodes.
  GenStatus generate_concat_call(const Expression& left, const Expression& right, Kind chain);
  GenStatus generate_dpipe(const DPipe& p);
  // The || operator node in the target's form.
  GenStatus generate_concat(const BinaryOp& op);
  GenStatus generate_xor(const Xor& x);
  GenStatus generate_operator(const Operator& o);

  GenStatus generate_star(const Star& s);
  GenStatus generate_braced_wildcard(const Expression& inner);
  GenStatus generate_alias(const Alias& a);
  GenStatus generate_aliases(const Aliases& a);

  GenStatus generate_select(const Select& s);
  // How a FROM list and the joins after it are written when the source and the target group them
  // differently.
  enum class CommaRegroup : std::uint8_t {
    Kept,          // as read: the two readings give the same rows
    BracketLast,   // `a, (b RIGHT JOIN c ON ...)`, for a target that joins commas left to right
    AsCrossJoins,  // `a CROSS JOIN b RIGHT JOIN c ON ...`, for a target whose commas bind looser
  };
  // The list with the explicit joins that follow it in its query; those joins are written here
  // only when they have to go inside the list (see comma_regroup).
  GenStatus generate_from(const From& f, const std::vector<Join>& joins = {});
  CommaRegroup comma_regroup(const From& f, const std::vector<Join>& joins) const;
  GenStatus generate_join(const Join& j);
  GenStatus generate_join_constraint(const Join& j);
  GenStatus generate_join_condition(const Expression& condition);
  GenStatus generate_joined_table(const JoinedTable& t);
  GenStatus generate_where(const Where& w);
  GenStatus generate_limit(const Limit& l);
  GenStatus generate_limit_value(const Expression& e);
  GenStatus generate_fetch(const Fetch& f, FetchPlace place = FetchPlace::Node);
  GenStatus generate_ordered(const Ordered& o);
  GenStatus generate_order_by(const OrderBy& ob);
  GenStatus generate_subquery(const Subquery& s);

  // ---- data types, intervals and casts
  // A data type as the target dialect spells it.
  GenStatus generate_data_type(const DataType& t);
  // The parts of a data type: a type name with the size it carries, a member type (behind the
  // stack guard), a type constructor in the target's letter case, and each kind with a shape
  // of its own.
  void write_type_name(const TypeName& n, std::optional<std::uint32_t> size = {},
                       std::optional<std::uint32_t> scale = {}, bool doubled_parens = false);
  GenStatus generate_member_type(const DataType& m);
  void write_type_constructor(std::string_view upper, std::string_view mixed);
  GenStatus generate_composite_type(const DataType::Array& v);
  GenStatus generate_composite_type(const DataType::Map& v);
  GenStatus generate_composite_type(const DataType::Struct& v);
  GenStatus generate_composite_type(const DataType::Vector& v);
  GenStatus generate_composite_type(const DataType::Nullable& v);
  GenStatus generate_composite_type(const DataType::Custom& v);
  GenStatus generate_composite_type(const DataType::Enum& v);
  GenStatus generate_composite_type(const DataType::Set& v);
  void generate_spatial_type(bool geometry, const std::optional<std::string>& subtype,
                             std::optional<std::uint32_t> srid);
  // "Nullable(name)" while the ClickHouse Nullable wrapping is on, else the name.
  void write_nullable_type_name(std::string_view name);
  void write_type_text(std::string_view text);
  // The unit part of an interval (DAY, DAY TO SECOND, or an expression).
  GenStatus generate_interval_unit_spec(const IntervalUnitSpec& unit);
  // A unit word in the keyword case, plural with an S.
  void write_interval_unit(IntervalUnit unit, bool plural);
  // OPTIONS (k=v, ...): the options of a struct field or a statement.
  GenStatus generate_options_list(const std::vector<Expression>& options);
  // One option: an Eq node as key=value, anything else as itself.
  GenStatus generate_option_item(const Expression& item);
  GenStatus generate_predicate_operand(const Expression& operand);
  void write_describe_properties(const std::vector<std::pair<std::string, std::string>>& properties);
  // ROW(v1, v2, ...) of a struct's values, nested structs as nested ROW(...).
  GenStatus generate_struct_as_row(const Struct& s);

  // ---- predicates
  // LIKE and ILIKE, with their quantifier and ESCAPE.
  GenStatus generate_like(const LikeOp& op, std::string_view keyword);
  // x op ANY(...) and x op ALL(...).
  GenStatus generate_quantified(const QuantifiedExpr& q, std::string_view keyword);
  // A query operand inside parentheses the caller writes: on lines of its own, one level
  // deeper, in pretty mode.
  GenStatus generate_query_block(const Expression& query);
  GenStatus generate_cast_operand(const Expression& e);
  // CAST(x AS type[ DEFAULT v ON CONVERSION ERROR][ FORMAT f]) with the dialect's cast target names.
  GenStatus write_plain_cast(const Cast& c);
  // ---- query clause writers that other writers call
  // The WITH clause in front of a query or statement: no blank before or after it.
  GenStatus generate_with_clause(const With& w);
  // A window specification without its parentheses: OVER (...) and the WINDOW clause.
  GenStatus generate_window_spec(const Over& o);
  GenStatus generate_window_frame(const WindowFrame& f);
  GenStatus generate_lock(const Lock& l);
  GenStatus generate_connect(const Connect& c);
  // One lateral view, beginning with its separator; `alias_index` is its place in its list.
  GenStatus generate_lateral_view(const LateralView& v, std::size_t alias_index);
  // The body of a sample: what follows its keyword, the seed aside.
  GenStatus generate_table_sample(const Sample& s);
  // A table reference's sample: a blank, the keyword, the body and the seed.
  GenStatus write_table_sample_suffix(const Sample& s);
  GenStatus generate_changes(const Changes& c);
  GenStatus generate_version(const Version& v);
  GenStatus generate_historical_data(const HistoricalData& h);
  GenStatus generate_with_fill(const WithFill& w);
  // ---- function writers that other writers call
  // An aggregate call NAME(...): the name in the function-name case, DISTINCT, the argument, the
  // null treatment, HAVING MAX/MIN, ORDER BY, LIMIT, then FILTER after the call.
  GenStatus generate_agg_call(std::string_view name, const AggFunc& f);
  // A date part as a keyword: the field of EXTRACT and the unit of a truncation or LAST_DAY.
  void write_date_part(const DateTimeField& field);
  // EXTRACT's part, in the case the target reads it in.
  void write_extract_part(const DateTimeField& field);
  // ---- function calls
  // A date-unit argument as its unit keyword (DATEDIFF(day, ...)), quoted, or a date literal
  // as a cast to DATE; any other node is written as it stands.
  GenStatus write_unit_argument(const Expression& e);
  GenStatus write_quoted_unit_argument(const Expression& e);
  GenStatus write_date_cast_argument(const Expression& e);
  // A callee node, then its arguments in parentheses.
  GenStatus generate_anonymous_call(const Expression& callee, const std::vector<Expression>& args);
  // ---- statement writers that other writers call
  // The optimizer hint comment after a statement's first keyword, with its own leading blank;
  // nothing for targets that take no hints.
  GenStatus generate_hints(const std::vector<HintExpression>& hints);
  // " OUTPUT items [INTO target]" of INSERT, UPDATE and DELETE.
  GenStatus generate_output_clause(const OutputClause& o);
  GenStatus write_returning(const std::vector<Expression>& items, bool taken, const char* construct);
  // A copy of a WHEN clause's column without the MERGE target's qualifier, when it has one.
  static Expression strip_merge_target_qualifier(const std::vector<std::string>& names, const Expression& e);
  // 'text' with its quotes doubled: paths and terminators that no target escapes otherwise.
  // One item of a COPY option list: a bare name, key=value without blanks, a nested list.
  GenStatus generate_copy_option(const Expression& e);
  // ---- DDL statements: CREATE, ALTER and DROP of schema objects, table constraints
  // One table-level constraint, without a separator before or after it.
  GenStatus generate_table_constraint(const TableConstraint& c);
  // Characteristics of key, foreign-key and check constraints, each after a blank.
  GenStatus generate_constraint_modifiers(const ConstraintModifiers& m);
  // Characteristics of index entries, each after a blank.
  void generate_index_constraint_modifiers(const ConstraintModifiers& m);
  // CASCADE, SET NULL, SET DEFAULT, RESTRICT or NO ACTION.
  void write_referential_action(ReferentialAction a);
  // MATCH, ON DELETE and ON UPDATE, DEFERRABLE of a foreign key reference, each after a blank.
  void write_reference_tail(const ForeignKeyRef& r);
  // The stages of CREATE TABLE after its head.
  GenStatus generate_create_table_elements(const CreateTable& t);
  GenStatus generate_partition_of_body(const CreateTable& t);
  GenStatus generate_create_table_tail(const CreateTable& t);
  GenStatus write_partition_columns_clause(const std::vector<ColumnDef>& columns);
  void write_with_properties_clause(const std::vector<std::pair<std::string, std::string>>& properties);
  GenStatus write_table_property_items(const CreateTable& t, bool comment_late, bool hold_comments);
  GenStatus write_as_select_tail(const CreateTable& t);
  // PROPERTIES (...) and TBLPROPERTIES (...) lists of option items.
  GenStatus generate_properties_list(const std::vector<Expression>& items);
  GenStatus generate_tblproperties_list(const std::vector<Expression>& items);
  // SYSTEM_VERSIONING=ON(...), ON or OFF; the caller writes WITH( and ).
  GenStatus generate_system_versioning_options(const WithSystemVersioningProperty& v);
  // One ALTER TABLE action; `continues` leaves out the ADD shared with the action before it.
  GenStatus generate_alter_table_action(const AlterTableAction& action, bool continues, const TableRef* altered = nullptr);
  // Where an action stands: after an action whose ADD it shares, and in which table's statement.
  struct AlterPlace {
    bool continues;
    const TableRef* altered;
  };
  // One writer per action kind, each specialised beside the dispatcher.
  template <typename Action>
  GenStatus write_alter_action(const Action& action, AlterPlace place);
  // What an ALTER COLUMN changes, without the column.
  GenStatus generate_alter_column_action(const AlterColumnAction& a);
  // Routine parameters, ", " between them, without parentheses.
  GenStatus generate_procedure_parameter(const std::vector<FunctionParameter>& params);
  // The characteristic clauses of routines, each after a blank of its own (ENVIRONMENT aside).
  void generate_determinism(const std::optional<bool>& deterministic);
  void generate_null_input(bool strict, const std::optional<bool>& returns_null);
  void generate_function_security(const std::optional<SqlSecurityKind>& security);
  void generate_sql_data_access(const std::optional<SqlDataAccess>& access);
  void generate_function_set_options(const std::vector<FunctionSetOption>& options);
  GenStatus generate_function_environment(const std::vector<Expression>& items);
  void generate_using_resources(const std::vector<FunctionUsingResource>& resources);
  // The body of a CREATE FUNCTION after a blank; nothing without a body.
  GenStatus generate_function_body(const CreateFunction& f);

  // ---- column definitions, column constraints and table properties
  // One column of CREATE TABLE or ALTER TABLE ... ADD: the name, the type and every attribute.
  GenStatus generate_column_def(const ColumnDef& c);
  // The constraint clauses of a column, in the recorded order when there is one; each clause
  // after a blank.
  GenStatus generate_column_constraint_clauses(const ColumnDef& c);
  // The column's auto-increment or identity clause in the target's form, no blank before it.
  GenStatus write_computed_value_options(const ColumnDef& c);
  GenStatus generate_auto_increment(const ColumnDef& c);
  // A computed column's clause (GENERATED ALWAYS AS (...) or AS (...)), no blank before it.
  GenStatus generate_computed_column(const ComputedColumn& c);
  // GENERATED ALWAYS AS ROW START|END [HIDDEN].
  GenStatus generate_row_period_column(bool start, bool hidden);
  // MATCH, ON DELETE, ON UPDATE and DEFERRABLE of a foreign key, each after a blank, in the
  // source's order.
  GenStatus generate_reference_options(const ForeignKeyRef& r);
  // A tuple's elements separated by blanks (any other node whole).
  GenStatus generate_space_separated_tuple(const Expression& e);
  // A tuple's elements joined by ", " without parentheses (any other node whole).
  GenStatus generate_unwrapped_tuple(const Expression& e);
  // The step of a dynamic range partition: INTERVAL n UNIT with a numeric text left bare.
  GenStatus generate_partition_interval(const Expression& e);
  // ROLLUP (name(columns), ...): a rollup property and the StarRocks rollup list of CREATE TABLE.
  GenStatus generate_rollup(const std::vector<RollupIndex>& entries);
  // REFRESH method [ON kind [EVERY n unit] [STARTS s]]: a view's refresh trigger.
  GenStatus generate_refresh_trigger_property(const RefreshTriggerProperty& r);

 private:
  // The target's own spelling of a generic call, or nothing when the generic frame applies.
  std::optional<GenStatus> generate_dialect_call_form(const Function& f);
  std::optional<GenStatus> generate_date_call_form(const Function& f);
  GenStatus write_date_part_call(const std::vector<Expression>& args);
  GenStatus generate_struct_call(const std::vector<Expression>& args, StructCallForm form);
  GenStatus generate_json_extract_func(Kind kind, const JsonExtractFunc& j);
  // " FILTER(WHERE cond)" after a JSON aggregate, when there is a condition.
  GenStatus write_json_agg_filter(const std::optional<Expression>& filter);
  // " OR word" or " IGNORE" after UPDATE, as the target says it.
  GenStatus write_update_conflict(const std::string& word);
  GenStatus write_update_head(const Update& x);
  bool dml_limit_written(const Expression* limit, bool ordered) const;
  bool dml_limit_as_top() const;
  GenStatus write_dml_top(const Expression* limit);
  GenStatus write_delete_head(const Delete& x);
  // ON CONFLICT and ON DUPLICATE KEY UPDATE in the target's form, and what of them it refuses.
  GenStatus check_upsert(const Insert& x, const OnConflict& c) const;
  GenStatus write_upsert(const Insert& x, const OnConflict& c);
  // How an INSERT writes its source query: the SELECT whose WITH went in front of the statement,
  // and whether the target's upsert needs the query to have a WHERE.
  struct InsertQuery {
    const Select* moved = nullptr;
    bool needs_where = false;
    // The INSERT's own WITH, written at the head of its query.
    const With* inner_with = nullptr;
  };
  GenStatus write_insert_query(const Insert& x, const InsertQuery& q);
  GenStatus write_insert_directory(const Insert& x, const InsertQuery& q);
  GenStatus write_insert_verb(const Insert& x, bool or_words, bool ignore_as_do_nothing, bool replace_verb);
  GenStatus write_insert_target(const Insert& x);
  GenStatus write_insert_rows(const Insert& x, const InsertQuery& q);
  GenStatus write_insert_conflicts(const Insert& x, const OnConflict* upsert, bool do_nothing, bool update_to_itself);
  // The forms of a typed literal: quoted with the dialect's escapes, TYPE '...', the dialect's
  // cast of the text, and a timestamp's form.
  void write_quoted_literal(std::string_view open, std::string_view text, std::string_view close);
  void write_keyword_literal(std::string_view type, std::string_view text);
  void write_literal_cast(std::string_view text, std::string_view type);
  void write_timestamp_literal(std::string_view text);
  // UPDATE t JOIN s ON c SET ... as UPDATE t SET ... FROM s WHERE c.
  GenStatus write_update_joins_as_from(const Update& x);
  // DELETE FROM t USING s in the target's form.
  GenStatus write_delete_using(const Delete& x);
  GenStatus write_delete_sources(const std::vector<TableRef>& sources);
  explicit Generator(std::shared_ptr<const GeneratorConfig> config);
  void append_quoted(char32_t open, char32_t close, std::string_view name);
  void write_comment_list(const std::vector<std::string>& comments);
  // The right operand of a + that stands for ||, in parentheses where + would regroup it.
  GenStatus write_plus_operand(const Expression& e);
  GenStatus write_inline_column(const Column& c);
  // The parts of a table name that the source read as a path inside one quoted name.
  std::optional<std::vector<Identifier>> split_table_path(const TableRef& t) const;
  GenStatus write_catalog(const Identifier& catalog);
  GenStatus generate_spine(const Expression& top);
  // Whether an operand of a `parent` node reads otherwise without brackets, given where the
  // target's || binds.
  bool needs_concat_brackets(Kind parent, const Expression& operand, bool right) const;
  // How `e` binds as the target writes it, and whether it needs brackets as an operand of an
  // operator that binds as `parent` (on its right side when `right`).
  Binding binding_of(const Expression& e) const;
  Binding binding_as_parent(Kind parent) const;
  bool arrow_written(const Expression& e) const;
  // Whether the array before a subscript or slice is written in parentheses (access.cpp).
  bool subscript_base_bracketed(const Expression& base) const;
  bool reads_as_dual(const TableRef& t) const;
  GenStatus write_join_mark();
  // Whether a form the target has no spelling for is refused, rather than written as read.
  bool writes_for_a_dialect() const;
  bool needs_operand_brackets(Binding parent, const Expression& operand, bool right) const;
  bool needs_operand_brackets(Kind parent, const Expression& operand, bool right) const;
  GenStatus write_bound_operand(Binding parent, const Expression& operand, bool right);
  GenStatus write_bound_operand(Kind parent, const Expression& operand, bool right);
  GenStatus write_operand(Kind parent, const Expression& operand, bool right);
  GenStatus write_match_operator(const Expression& left, std::string_view op, const Expression& right);
  void write_join_keyword(const Join& j);
  GenStatus write_using(const std::vector<Identifier>& names);
  GenStatus generate_pretty_joins(const std::vector<Join>& joins);
  GenStatus generate_select_exclude(const Select& s);
  GenStatus generate_condition_clause(std::string_view keyword, const Expression& condition);
  GenStatus generate_ordered_list_clause(std::string_view keyword, const std::vector<Ordered>& items);
  GenStatus generate_group_by_clause(const GroupBy& g);
  // The items of GROUP BY (one a line when pretty) and its WITH CUBE / ROLLUP / TOTALS
  // suffixes, shared by the clause and the node written alone.
  GenStatus write_group_by_items(const std::vector<const Expression*>& items, bool with_cube, bool with_rollup,
                                 bool totals);
  GenStatus generate_query_options(std::string_view keyword, const std::vector<Expression>& options);
  GenStatus write_limit_clause(const Limit& l);
  GenStatus generate_subquery_modifiers(const Subquery& s);
  GenStatus write_ordered_items(std::string_view keyword, const std::vector<Ordered>& items);
  GenStatus write_sort_item(const Ordered& o, bool item_rule);
  // The clauses of a SELECT, in the order they are written.
  GenStatus write_select_head(const Select& s);
  GenStatus write_top_clause(const Select& s);
  GenStatus write_projection(const Select& s);
  GenStatus write_select_into(const SelectInto& into);
  GenStatus write_select_joins(const std::vector<Join>& joins);
  GenStatus write_having(const Having& h);
  GenStatus write_order_by_clause(const Select& s);
  GenStatus write_row_limits(const Select& s);
  // The query's LIMIT as the target reads it: none for a source's LIMIT that means no limit.
  const Limit* row_limit(const Select& s) const;
  bool fetch_before_offset(const Select& s) const;
  GenStatus write_offset_clause(const Select& s);
  GenStatus write_select_tail(const Select& s);
  GenStatus write_fetch_clause(const Fetch& f);
  GenStatus write_query_sample(const Sample& s);
  GenStatus write_sample_seed(const Sample& s);
  GenStatus generate_named_windows(const std::vector<NamedWindow>& windows);
  GenStatus generate_select_distribute_by(const std::vector<Expression>& items);
  GenStatus generate_interpolate_item(const Expression& e);
  // A line break in pretty mode (no indentation), a blank otherwise.
  void write_bare_break();
  GenStatus write_cte(const Cte& c);
  // A left-deep chain of one set operation, written left to right without recursing along it.
  template <Kind K>
  GenStatus generate_set_chain(const typename KindPayload<K>::type& top);
  void write_set_operator(Kind kind, bool all, bool distinct);
  GenStatus write_frame_bound(const WindowFrameBound& b, const std::optional<std::string>& side_text);
  // ---- statement writers' own steps
  GenStatus write_merge_target_column(const Expression& e);
  GenStatus write_when_with_action_conditions(const When& w);
  GenStatus write_transaction_name(const std::optional<Expression>& name);
  GenStatus write_set_value(const Expression& value);
  GenStatus write_set_name(const Identifier& id);
  GenStatus write_privileges(const std::vector<Privilege>& privileges);
  GenStatus write_securable(const std::optional<std::string>& kind, const Identifier& securable,
                            const std::vector<std::string>& params);
  GenStatus write_principals(const std::vector<GrantPrincipal>& principals);
  void write_double_quoted(std::string_view name);
  GenStatus write_copy_value(const Expression& v);
  // A COPY option's name: a quoted one in the target's quotes, a bare one as a keyword or as read.
  GenStatus write_copy_parameter_name(const CopyParameter& p, bool as_keyword);
  GenStatus write_word_or_node(const Expression& e);
  // ---- DDL statement helpers
  GenStatus write_column_def(const ColumnDef& c);
  GenStatus write_added_column(const ColumnDef& c);
  GenStatus write_identifier_list(const std::vector<Identifier>& ids);
  void write_with_text_options(const std::vector<std::pair<std::string, std::string>>& options);
  template <typename Key>
  GenStatus write_assignment_list(std::string_view keyword, const std::vector<std::pair<Key, Expression>>& items);
  GenStatus write_key_part_list(const std::vector<Identifier>& ids);
  GenStatus write_referenced_columns(const std::vector<Identifier>& columns);
  GenStatus write_constraint_name_prefix(const std::optional<Identifier>& name);
  void write_shared_constraint_modifiers(const ConstraintModifiers& m);
  GenStatus write_index_constraint(const TableConstraint::Index& ix);
  GenStatus write_exclude_constraint(const TableConstraint::Exclude& ex);
  GenStatus write_create_table(const CreateTable& t);
  GenStatus write_select_into_table(const CreateTable& t);
  GenStatus write_create_table_head(const CreateTable& t);
  GenStatus write_element_list(const std::vector<ColumnDef>& columns,
                               const std::vector<const TableConstraint*>& constraints);
  GenStatus write_table_properties_node(const Properties& p, bool late);
  void write_text_list(const std::vector<std::string>& names);
  GenStatus write_stage_options(std::string_view keyword, const std::optional<Expression>& options);
  GenStatus write_drop_partition_action(const AlterTableAction::DropPartition& d);
  GenStatus write_change_column_action(const AlterTableAction::ChangeColumn& c);
  template <typename Name>
  GenStatus write_drop_head(std::string_view words, bool if_exists, const Name& name);
  GenStatus write_drop_on_table(const std::optional<TableRef>& table);
  // The effects of one kind of object's DROP: plain, with RESTRICT (null where not read), with CASCADE.
  struct DropWordFacts {
    DropEffect GeneratorDialectFacts::*plain;
    DropEffect GeneratorDialectFacts::*restrict_word;
    DropEffect GeneratorDialectFacts::*cascade_word;
  };
  GenStatus write_drop_words(const DropWordFacts& kind, std::string_view what, bool cascade, bool restrict);
  GenStatus write_drop_parameters(const std::optional<std::vector<DataType>>& parameters);
  GenStatus write_view_columns(const std::vector<ViewColumn>& columns);
  GenStatus write_dotted_name(const std::vector<Identifier>& parts);
  void write_sequence_bound(std::string_view word, const SequenceBound& b);
  GenStatus write_function_clause(const CreateFunction& f, FunctionPropertyKind k);
  GenStatus write_unrecorded_function_body(const CreateFunction& f);
  GenStatus write_statements_body(const std::vector<Expression>& statements, bool upper_frame);
  GenStatus write_routine_body(const FunctionBody& body, const CreateFunction* function);
  void write_dollar_or_quoted_body(const FunctionBody::DollarQuoted& d);
  void write_sequence_number(std::string_view words, const std::optional<std::int64_t>& n);

  // ---- column definitions, column constraints and table properties
  GenStatus write_compress(const std::vector<Expression>& values);
  // " CONSTRAINT name" when there is a name.
  void write_constraint_name(const std::optional<std::string>& name);
  GenStatus write_references_clause(const ForeignKeyRef& r, bool with_name);
  GenStatus write_identity_clause(const GeneratedAsIdentity& g);
  GenStatus write_identity_options(const std::array<const Expression*, 4>& values, const std::optional<bool>& cycle);
  void write_identity_bound(const std::optional<Expression>& start, const std::optional<Expression>& step);
  // One entry of a column's constraint list as a clause after a blank.
  GenStatus write_constraint_entry(const ColumnConstraint& k, bool with_names);
  void write_primary_key_clause(const ColumnDef& c);
  void write_unique_clause(const ColumnDef& c);
  void write_referential_action_word(ReferentialAction a);
  // "KEYWORD (items)" with the items joined by ", ".
  GenStatus write_keyword_list(std::string_view keyword, const std::vector<Expression>& items);
  // The keyword, `separator`, then the node.
  GenStatus write_keyword_node(std::string_view keyword, std::string_view separator, const Expression& e);
  // Each item on a line of its own one level deeper, "," ending every line but the last.
  GenStatus write_indented_items(const std::vector<Expression>& items);
  // As write_indented_items, with no line break before the first item.
  GenStatus write_item_lines(const std::vector<Expression>& items);
  GenStatus write_dict_setting(const Expression& e);
  // " (items)" when there are items, nothing otherwise.
  GenStatus write_parenthesized_nonempty(const std::vector<Expression>& items);
  // Each item after a blank.
  GenStatus write_option_run(const std::vector<Expression>& items);
  // The partition definitions of list and range partitioning, without their parentheses.
  GenStatus write_partition_definitions(const Expression& e);
  GenStatus write_list_or_range_partitioning(std::string_view keyword,
                                             const std::optional<Expression>& partition_expressions,
                                             const std::optional<Expression>& create_expressions);

  // ---- settings: shared and never changed through this generator
  std::shared_ptr<const GeneratorConfig> config_;
  const GeneratorDialectFacts* facts_;
  // The target's reserved words, looked up once; null when the target reserves none.
  const ReservedWordSet* reserved_ = nullptr;
  // The words the target's engine is measured to read as calls without parentheses; null where none are.
  const BareCallWords* bare_calls_ = nullptr;
  // Whether the settings leave a name as written unless it is reserved, comes first in a
  // statement or (with `digit_names_checked_`) starts with a digit: no quoting of every name, no
  // re-casing; only a name led by a digit has its spelling tested.
  bool plain_names_ = false;
  bool digit_names_checked_ = false;

  // ---- run state: cleared by each run. The writers append to `output`.
  std::string output;
  // The comments written so far: how many, and where each text stood among them (ascending),
  // so that the check after an operator costs the same however many came before.
  std::size_t written_comment_count_ = 0;
  std::unordered_map<std::string, std::vector<std::size_t>, CommentTextHash, std::equal_to<>> written_comment_at_;
  std::vector<std::string> unsupported_messages_;
  // Set while a run writes a whole statement: a bare name first in its text is read as the
  // statement's keyword when it spells one.
  bool statement_run_ = false;
  // Set while the joins of a FROM list regrouped as CROSS JOINs are written: a comma among them
  // is written CROSS JOIN as well.
  bool implicit_as_cross_ = false;
  // The check of the calls written by name, where the checked calls' texts start, and where the
  // argument list of each call starting there closes. A writer that edits text already written
  // (rather than adding to its end) forgets the closes, since their places may have moved.
  const generator::CallCheck* call_check_ = nullptr;
  std::unordered_set<std::size_t> call_starts_;
  std::unordered_map<std::size_t, std::size_t> call_closes_;
  void forget_call_closes() { call_closes_.clear(); }
  const Expression* table_call_ = nullptr;
  GenStatus dispatch_subexpression(const Expression& e);
  GenStatus generate_checked_call(const Expression& e);
  Result<std::string> run(const Expression& e, bool whole_statement);

  // ---- frame: the indent depth of the node being written, changed only through IndentScope
  // (the dispatcher's own Paren form still steps it by hand around one child).
  std::size_t indent_level = 0;

  // ---- writer context
  WriterContext context_;

  // The names that need more than copying: quoting, re-casing, a kept suffix. Out of line, so
  // that the common name costs no frame for them.
  [[gnu::noinline]] GenStatus generate_identifier_slow(const Identifier& id);

  // The dispatcher's routes and the visit_ writers it calls, declared from the node schema
  // and the writers' definitions.
#include "sql/generator/writers_gen.inc"
};

Result<std::string> generate_with_defaults(const Expression& e);
Result<std::string> generate_pretty_statement(const Expression& e);

// One statement for a target dialect. `source` is the dialect the tree was parsed from, when the
// generation is part of a transpile.
Result<std::string> generate_statement(const Expression& e, const Dialect& target, bool pretty = false,
                                       std::optional<DialectType> source = std::nullopt);
Result<std::string> generate_statement(const Expression& e, const GeneratorConfig& target,
                                       bool pretty = false,
                                       std::optional<DialectType> source = std::nullopt);


namespace generator {

// The built-in type that the custom-type table's row for `d` spells a stored custom name as, with
// the numbers of its suffix; nothing where the row keeps another text or the kind takes no such
// suffix. The rewrite before the target's own rules and the type writer both ask here.
// With `stored_spelling`, a name the table keeps as written that is itself a built-in type's
// spelling (a source's STRING) is that type too.
std::optional<DataType> custom_type_as_builtin(std::optional<DialectType> d, std::string_view stored,
                                               bool stored_spelling = false);

// strftime-style formats (%Y-%m-%d %H:%M:%S) in other format languages: Java patterns
// (yyyy-MM-dd HH:mm:ss), TO_CHAR patterns (YYYY-MM-DD HH24:MI:SS), TO_CHAR with TM-prefixed
// names, and the upper-case token language (YYYY-MM-DD HH:MI:SS).
std::string strftime_to_java_format(std::string_view format);
std::string strftime_to_pg_format(std::string_view format);
std::string strftime_to_pg_tm_format(std::string_view format);
std::string strftime_to_upper_format(std::string_view format);
// A TO_CHAR-style pattern with every bare HH made HH12 (HH12 and HH24 stay).
std::string hh_to_hh12_format(std::string_view format);

// Conversions of the date-time writers. A format with a "%" is strftime, one without is a token
// format such as yyyy-mm-DD hh24:mi:ss: either way the Java pattern.
std::string format_to_java_format(bool has_percent, std::string_view format);
// strftime in the .NET pattern language (yyyy-MM-dd HH:mm:ss).
std::string strftime_to_dotnet_format(std::string_view format);
// strftime in the upper-case date format of CAST ... FORMAT (YYYY-MM-DD).
std::string strftime_to_cast_format(std::string_view format);
// strftime in the lower-case token language of TO_DATE (yyyy-mm-DD hh24:mi:ss).
std::string strftime_to_token_format(std::string_view format);

// A routine body's text for a single-quoted string: each quote after a backslash, and each
// backslash doubled when `double_backslash` is set.
std::string escape_with_backslash(std::string_view text, bool double_backslash);

// Whether `e` certainly yields an integer, from its shape alone (numbers without a point,
// integer casts, and + - * % over them).
bool is_integer_expression(const Expression& e);

// Later structs of an array take the field names of the first where they have none: the
// element list to write in place of `elements`.
std::vector<Expression> propagate_struct_field_names(const std::vector<Expression>& elements);

// Runs the dispatcher for `e` on a new stack segment of `stack_size` bytes.
GenStatus generate_on_new_stack(std::size_t stack_size, Generator& g, const Expression& e);

// `text` converted by a function-name case: 0 upper, 1 lower, 2 as written.
std::string convert_case(FunctionNameCase c, std::string_view text);

// The operands of an AND (or OR) chain, left to right, entering nested nodes of `follow` that
// carry no comments. False (and `out` unusable) when the top node carries comments or fewer
// than two operands result.
bool flatten_and_or_chain(const BinaryOp& op, Kind follow, std::vector<const Expression*>& out);

// Whether `left`, the left operand of the binary operator written `op`, is a NOT that would take
// the operator in unless bracketed.
bool left_not_needs_brackets(const Expression& left, std::string_view op);

// Whether `e` is a JSON extraction read with an arrow (->, and ->> when `scalar_too`).
bool is_arrow_extraction(const Expression& e, bool scalar_too = true);

// Whether `text`, written straight after an operator character, would read as one token with it
// (= = as ==, - - as a comment).
bool glues_to_operator(std::string_view text);

}  // namespace generator

}  // namespace vernatic
