// The general parser's recursive-descent reader, shared by its source files. Failures are
// thrown as ParseError inside and turned into results at the entry points.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/gsp/ast.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/token.hpp"

namespace quorlane::gsp::detail {

// Binding strength of infix and postfix operators; higher binds tighter.
namespace prec {
inline constexpr int kOr = 5;
inline constexpr int kXor = 6;
inline constexpr int kAnd = 10;
inline constexpr int kNot = 15;
inline constexpr int kIs = 17;
inline constexpr int kCompare = 20;
inline constexpr int kBitOr = 21;
inline constexpr int kBitXor = 22;
inline constexpr int kBitAnd = 23;
inline constexpr int kShift = 24;
inline constexpr int kOther = 25;  // ||, PostgreSQL operators, custom operators
inline constexpr int kAdd = 30;
inline constexpr int kMul = 40;
inline constexpr int kPower = 41;  // ^ where it is the power
inline constexpr int kAtTimeZone = 42;
inline constexpr int kCollate = 43;
inline constexpr int kJsonArrow = 45;
inline constexpr int kUnary = 50;
inline constexpr int kCast = 60;
inline constexpr int kAccess = 70;
}  // namespace prec

template <typename T>
Own<Expr> box(T&& node) {
  return Own<Expr>(Expr(std::forward<T>(node)));
}

class Parser {
 public:
  Parser(std::string_view sql, Dialect dialect, std::size_t limit);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  std::vector<Statement> statements();
  Expr whole_expression();
  DataType whole_data_type();

  // --- tokens (parser.cpp) ---
  const Token& peek(std::size_t k = 0) const {
    const std::size_t i = pos_ + k;
    return i < toks_.size() ? toks_[i] : toks_.back();
  }
  const Token& next() {
    split_gt_ = false;
    const Token& t = peek();
    if (pos_ + 1 < toks_.size()) ++pos_;
    return t;
  }
  bool at_end() const { return peek().kind == TokenKind::Eof; }
  bool kw(Keyword k, std::size_t ahead = 0) const { return peek(ahead).is(k); }
  bool kw_seq(std::initializer_list<Keyword> ks) const;
  bool eat(Keyword k) {
    if (!kw(k)) return false;
    next();
    return true;
  }
  bool eat_seq(std::initializer_list<Keyword> ks);
  void expect(Keyword k);
  void expect_seq(std::initializer_list<Keyword> ks);
  bool punct(char c, std::size_t ahead = 0) const { return peek(ahead).is_punct(c); }
  bool eat_punct(char c) {
    if (!punct(c)) return false;
    next();
    return true;
  }
  void expect_punct(char c);
  bool op(std::string_view o, std::size_t ahead = 0) const { return peek(ahead).is_op(o); }
  bool eat_op(std::string_view o) {
    if (!op(o)) return false;
    next();
    return true;
  }
  // A bare word spelling `word` (ASCII case ignored), keyword or not.
  bool word(std::string_view w, std::size_t ahead = 0) const;
  // LOCK IN SHARE MODE next, where the dialect reads it as a row lock (not a table alias).
  bool at_share_mode_lock() const;
  // ROWS EXAMINED next in a LIMIT, where the dialect reads it.
  bool at_rows_examined() const;
  // A session variable (@v, not @@v) next.
  bool at_session_variable() const;
  SelectInto select_into();
  void trailing_into(Query& q);
  bool eat_word(std::string_view w);
  [[noreturn]] void fail(std::string_view expected) const;
  [[noreturn]] void fail_at(const Token& t, std::string_view expected) const;
  std::string describe(const Token& t) const;
  std::size_t mark() const { return pos_; }
  // About how many items the comma list starting here holds, for the list's capacity.
  std::size_t list_length_hint() const;
  void reset(std::size_t p) { pos_ = p; }
  std::string_view source_between(std::size_t first_token, std::size_t end_token) const;
  std::string upper_word(const Token& t) const;

  // Nesting guard: one level per construct that holds another.
  struct Depth {
    Parser& p;
    explicit Depth(Parser& parser);
    ~Depth() { --p.depth_; }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
  };

  // --- names (parser.cpp) ---
  bool is_word() const { return peek().kind == TokenKind::Word; }
  Ident ident();  // any word, quoted or bare
  Ident ident_from(const Token& t) const;
  ObjectName object_name();
  std::vector<Ident> parenthesized_idents();
  std::optional<Ident> optional_alias(bool table);
  // Whether the operator word at the cursor is a select item's alias written without AS: the
  // dialect's engine takes it so, and the item ends after it.
  bool operator_word_is_alias() const;
  // A word no item takes as a bare alias that the dialect's engine reads as a name here.
  bool names_where_expression_starts(const Token& t) const;
  // A word the parser reads as a name that the dialect's engine refuses as one where an
  // expression starts (PostgreSQL's ASC).
  bool refused_where_expression_starts(const Token& t) const;
  // Whether the dialect's engine refuses the word as a column's name after a qualifier.
  bool refused_after_qualifier(const Token& t) const;
  // Whether the word where an expression starts is a call written without parentheses.
  bool bare_call(const Token& t) const;
  std::optional<TableAlias> table_alias();
  std::uint64_t unsigned_number();
  Value string_value();
  Value value_from(const Token& t) const;

  // --- expressions (parse_expr.cpp) ---
  Expr expr() { return subexpr(0); }
  Expr subexpr(int min_prec);
  Expr prefix();
  Expr infix(Expr left, int prec);
  int next_precedence() const;
  // The level of a comparison operator, and the level below which a word predicate's operands stop.
  int comparison_precedence(BinaryOperator op) const;
  int predicate_operand_precedence() const;
  static bool ends_unchained_predicate(const Expr& e);
  std::vector<Expr> expr_list();
  std::vector<Expr> parenthesized_expr_list();
  Expr parenthesized_prefix();
  Expr word_prefix();
  Expr function_call(ObjectName name);
  FunctionArguments function_arguments();
  FunctionArg function_arg();
  // The arguments of a call whose standard form has words of its own between them (XMLELEMENT(NAME
  // e, ...), XMLFOREST(v AS e), XMLPARSE(DOCUMENT v)); nothing where `name` has no such form.
  std::optional<FunctionArguments> worded_arguments(const ObjectName& name);
  bool lambda_ahead() const;
  Expr lambda();
  WindowSpec window_spec();
  WindowRef over_clause();
  std::optional<FrameBound> frame_bound();
  Expr case_expr();
  Expr cast_expr(CastKind kind);
  // NEXT VALUE FOR s and PREVIOUS VALUE FOR s, read as the calls `function`(s).
  Expr sequence_value(std::string_view function);
  Expr convert_expr(bool is_try);
  Expr extract_expr();
  Expr ceil_floor_expr(bool ceil, std::string spelling);
  Expr position_expr();
  Expr substring_expr();
  // A FROM or FOR directly inside the parentheses opening `open` tokens ahead.
  bool from_or_for_in_parens(std::size_t open) const;
  Expr trim_expr();
  Expr overlay_expr();
  Expr interval_expr();
  Expr struct_expr();
  Expr array_literal(bool keyword);
  Expr dictionary_expr();
  Expr map_expr();
  Expr grouping_expr(int kind);
  Expr match_against();
  std::optional<DateTimeField> datetime_unit(bool required);
  bool datetime_unit_ahead() const;  // the token after the next one is a unit
  DateTimeField datetime_field();
  Expr subscript(Expr left);
  Expr colon_path(Expr left);
  std::vector<OrderByItem> order_by_list();
  OrderByItem order_by_item();

  // --- queries (parse_query.cpp) ---
  bool query_ahead(std::size_t k = 0) const;
  Query query();
  Query held_query();
  Query query_here();
  With with_clause();
  SetExpr set_expr(int min_prec);
  SetExpr set_operand();
  Select select();
  void select_rest(Select& s);
  Select from_first_select();
  Values values();
  std::vector<SelectItem> projection(bool* trailing_comma = nullptr);
  SelectItem select_item();
  WildcardOptions wildcard_options();
  std::vector<TableWithJoins> from_list();
  TableWithJoins table_with_joins();
  std::optional<Join> join();
  TableFactor table_factor();
  TableFactor table_factor_here();
  TableFactor table_factor_postfix(TableFactor factor);
  void named_table_tail(NamedTable& t);
  TableSample table_sample();
  TableFactor pivot(TableFactor source);
  TableFactor unpivot(TableFactor source);
  TableFactor match_recognize(TableFactor source);
  TableFactor json_table();
  // One column of JSON_TABLE or (`xml`) XMLTABLE: a name FOR ORDINALITY, or a name, a type, a
  // PATH and the rest of the column as written.
  JsonTableColumn table_function_column(bool xml);
  // Up to the next comma or closing parenthesis at this depth, as written.
  void skip_to_end_of_item();
  // XMLTABLE(row PASSING doc COLUMNS ...): the rows of an XML document, read as JSON_TABLE's are.
  TableFactor xml_table();
  GroupBy group_by();

  // --- statements (parse_stmt.cpp) ---
  Statement statement();
  Statement query_statement();
  Statement explain();
  Insert insert();
  Update update();
  Delete delete_statement();
  Merge merge();
  std::vector<Assignment> assignments();
  Assignment assignment();
  std::vector<SelectItem> returning();
  Statement other_statement(std::size_t start);
  // `blocks`: a making of a routine, trigger or event keeps its block (BEGIN ... END) whole.
  std::string rest_of_statement(bool blocks = false, bool opened = false);
  std::string raw_until_clause_end();

  // --- DDL and types (parse_ddl.cpp) ---
  DataType data_type();
  DataType data_type_here();
  DataType data_type_base();
  void close_angle();  // one '>' closing a type's parameter list; splits '>>'

  bool column_option_ahead() const;
  Statement create();
  CreateTable create_table(bool or_replace, std::string temporary, bool external, bool transient);
  CreateView create_view(bool or_replace, bool materialized, bool temporary, bool secure);
  CreateIndex create_index(bool unique);
  ColumnDef column_def();
  std::optional<ColumnOption> column_option();
  bool table_constraint_ahead() const;
  TableConstraint table_constraint();
  std::vector<IndexColumn> index_columns();
  ObjectName collation_name();
  std::optional<ReferentialAction> referential_action();
  void references_tail(ObjectName& table, std::vector<Ident>& columns, std::optional<ReferentialAction>& on_delete,
                       std::optional<ReferentialAction>& on_update);
  Statement alter();
  AlterTableAction alter_table_action();
  AlterTableAction alter_table_action_or_other();
  Statement drop();
  Truncate truncate();
  RenameTable rename_table();

  Dialect dialect_;
  const DialectSettings& set_;
  bool alter_actions_as_other_ = false;  // ParseOptions::unknown_alter_actions_as_other
  bool equals_alias_ = false;  // ParseOptions::equals_alias
  // Where each statement read stands, kept as statements() reads them when asked for.
  std::vector<StatementBounds>* bounds_ = nullptr;
  std::span<const std::uint32_t> batch_ends_;  // ParseOptions::batch_ends
  // Whether the next token ends a client batch: a GO line read as ';', or a ';' standing for one.
  bool batch_end() const;

 private:
  std::string_view sql_;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  std::size_t depth_ = 0;
  std::size_t limit_;
  // Set while reading a call's arguments: lambdas are read only there.
  int in_call_args_ = 0;
  bool split_gt_ = false;  // half of a '>>' token is still to be read
  // Where INTERVAL( was tried as an interval and is a call: tried again on each re-read of an
  // enclosing trial, nested calls would take time exponential in their depth.
  std::unordered_set<std::size_t> interval_calls_;
  friend struct ArgsScope;

 public:
  struct ArgsScope {
    Parser& p;
    int saved;
    ArgsScope(Parser& parser, bool on) : p(parser), saved(parser.in_call_args_) { p.in_call_args_ = on ? 1 : 0; }
    ~ArgsScope() { p.in_call_args_ = saved; }
  };
  bool in_call_args() const { return in_call_args_ != 0; }
};

}  // namespace quorlane::gsp::detail
