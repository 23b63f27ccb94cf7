// Display texts and schema names of expressions.
//
// The display text is a contract: consumers sort operands by it, compare expressions by it
// and show it to users. One printer writes both forms; the schema form differs only where a
// function names its own calls and where an alias stands for its name.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "base/ascii.hpp"
#include "engine/planner/plan/expr.hpp"
#include "engine/planner/plan/function.hpp"
#include "engine/planner/plan/plan.hpp"
#include "engine/planner/plan/sql_spelling.hpp"
#include "sql/stack.hpp"

namespace quorlane::planner {

namespace {

constexpr std::string_view kUnaryBefore[] = {
#define QL_EXPR(kind) "",
#define QL_UNARY(kind, before, after, result) before,
#include "engine/planner/plan/exprs.def"
};
constexpr std::string_view kUnaryAfter[] = {
#define QL_EXPR(kind) "",
#define QL_UNARY(kind, before, after, result) after,
#include "engine/planner/plan/exprs.def"
};

const BinaryExpr* as_binary(const ExprPtr& e) { return e ? e->as<BinaryExpr>() : nullptr; }

bool wrap_left(Operator parent, const ExprPtr& child) {
  const BinaryExpr* b = as_binary(child);
  return b && operator_precedence(b->op) < operator_precedence(parent);
}

// Equal precedence on the right reads as left-associated, so it needs parentheses unless the
// same associative operator repeats: a - (b - c), a * (b / c), a = (b = c).
bool wrap_right(Operator parent, const ExprPtr& child) {
  const BinaryExpr* b = as_binary(child);
  if (!b) return false;
  const int pc = operator_precedence(b->op), pp = operator_precedence(parent);
  return pc < pp || (pc == pp && !(b->op == parent && operator_row(parent).associative));
}

thread_local SqlSpellings shown_spellings;
thread_local SubqueryNamer subquery_namer = nullptr;

std::string_view shown_operator(Operator op) {
  for (const OperatorSpelling& s : shown_spellings.operators)
    if (s.op == op) return s.text;
  return operator_text(op);
}

// The calls the planner makes of the operators and predicates it has none of, as the query
// wrote them: only the dialects that have the operator make the call.
constexpr CallSpelling kWrittenOperators[] = {
    {"__quorlane_sqlop_xor", CallForm::Infix, "XOR"},
    {"__quorlane_pgop_overlap", CallForm::Infix, "&&"},
    {"__quorlane_pg_trgm_match", CallForm::Infix, "%"},
    {"__quorlane_range_adjacent", CallForm::Infix, "-|-"},
    {"__quorlane_sqlite_glob", CallForm::Infix, "GLOB"},
    {"__quorlane_sqlite_match", CallForm::Infix, "MATCH"},
    {"__quorlane_jsonop_arrow", CallForm::Infix, "->"},
    {"__quorlane_jsonop_long_arrow", CallForm::Infix, "->>"},
    {"__quorlane_jsonop_hash_arrow", CallForm::Infix, "#>"},
    {"__quorlane_jsonop_hash_long_arrow", CallForm::Infix, "#>>"},
    {"__quorlane_jsonop_hash_minus", CallForm::Infix, "#-"},
    {"__quorlane_jsonop_at_at", CallForm::Infix, "@@"},
    {"__quorlane_jsonop_at_arrow", CallForm::Infix, "@>"},
    {"__quorlane_jsonop_arrow_at", CallForm::Infix, "<@"},
    {"__quorlane_jsonop_at_question", CallForm::Infix, "@?"},
    {"__quorlane_jsonop_question", CallForm::Infix, "?"},
    {"__quorlane_jsonop_question_and", CallForm::Infix, "?&"},
    {"__quorlane_jsonop_question_pipe", CallForm::Infix, "?|"},
    {"__quorlane_sqlite_bitnot", CallForm::Prefix, "~"},
    {"__quorlane_pg_is_normalized", CallForm::Postfix, "IS NORMALIZED"},
    {"__quorlane_pg_is_nfc_normalized", CallForm::Postfix, "IS NFC NORMALIZED"},
    {"__quorlane_pg_is_nfd_normalized", CallForm::Postfix, "IS NFD NORMALIZED"},
    {"__quorlane_pg_is_nfkc_normalized", CallForm::Postfix, "IS NFKC NORMALIZED"},
    {"__quorlane_pg_is_nfkd_normalized", CallForm::Postfix, "IS NFKD NORMALIZED"},
    {"__quorlane_pg_is_not_normalized", CallForm::Postfix, "IS NOT NORMALIZED"},
    {"__quorlane_pg_is_not_nfc_normalized", CallForm::Postfix, "IS NOT NFC NORMALIZED"},
    {"__quorlane_pg_is_not_nfd_normalized", CallForm::Postfix, "IS NOT NFD NORMALIZED"},
    {"__quorlane_pg_is_not_nfkc_normalized", CallForm::Postfix, "IS NOT NFKC NORMALIZED"},
    {"__quorlane_pg_is_not_nfkd_normalized", CallForm::Postfix, "IS NOT NFKD NORMALIZED"},
};

// The text a helper call carries after its prefix, hex-encoded: none when it is not hex.
std::optional<std::string> carried_text(std::string_view name, std::string_view prefix) {
  if (name.substr(0, prefix.size()) != prefix) return std::nullopt;
  const std::string_view hex = name.substr(name.rfind('_') + 1);
  if (hex.empty() || hex.size() % 2) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int byte = 0;
    for (const char c : hex.substr(i, 2)) {
      const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return std::nullopt;
      byte = byte * 16 + d;
    }
    // A name a query wrote itself may look like one: only printable text is taken as carried.
    if (byte < 0x20 || byte > 0x7e) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}

// The argument count a spelling writes: none where it writes any.
std::size_t spelled_arity(const CallSpelling& s) {
  if (s.arity) return s.arity;
  switch (s.form) {
    case CallForm::Infix:
    case CallForm::UnitFrom:
    case CallForm::InReversed:
    case CallForm::TrimFrom: return 2;
    case CallForm::Prefix:
    case CallForm::Postfix: return 1;
    default: return 0;
  }
}

// How shown SQL writes a call of `function` with `args` arguments: the dialect's own spelling,
// else the operator the planner's call stands for.
const CallSpelling* shown_call(std::string_view function, std::size_t args) {
  const auto fits = [&](const CallSpelling& s) {
    return s.function == function && (!spelled_arity(s) || spelled_arity(s) == args);
  };
  for (const CallSpelling& s : shown_spellings.calls)
    if (fits(s)) return &s;
  for (const CallSpelling& s : kWrittenOperators)
    if (fits(s)) return &s;
  return nullptr;
}

// An identifier as a query writes one, not a text the planner made of an expression.
bool plain_name(std::string_view n) {
  return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) {
    return c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ||
           static_cast<unsigned char>(c) >= 0x80;
  });
}

// A name the planner's own rewrites gave a derived table or a column (QUALIFY's), which no
// query wrote.
bool internal_name(std::string_view n) { return n.substr(0, 11) == "__quorlane_"; }

// The grouping key, aggregate, window call or computed projection below `reading` (through the
// nodes that pass their input's fields on) whose field the column is, and the node it reads.
std::optional<std::pair<const Expr*, const LogicalPlan*>> made_by(const LogicalPlan& reading, const Column& c) {
  const auto own = [&](const ExprPtr& x) {
    const auto n = schema_name(*x);
    return n && *n == c.name;
  };
  const auto under = [](const ExprPtr& x) -> const Expr* {
    const auto* a = x->as<Alias>();
    return a ? a->expr.get() : x.get();
  };
  for (const LogicalPlan* n = &reading; n;) {
    if (const auto* a = n->as<plan::Aggregate>()) {
      for (const std::vector<ExprPtr>* list : {&a->group_exprs, &a->aggr_exprs})
        for (const ExprPtr& x : *list)
          if (own(x)) return std::make_pair(under(x), a->input.get());
      return std::nullopt;
    }
    // A projection's unaliased expression (a sort key the query computes and hides), or a column
    // it passes on from below.
    if (const auto* p = n->as<plan::Projection>()) {
      for (const ExprPtr& x : p->exprs)
        if ((!x->is<Alias>() || internal_name(c.name)) && own(x)) return std::make_pair(under(x), p->input.get());
      return std::nullopt;
    }
    if (const auto* w = n->as<plan::Window>()) {
      for (const ExprPtr& x : w->window_exprs)
        if (own(x)) return std::make_pair(under(x), w->input.get());
    } else if (!n->is<plan::Filter>() && !n->is<plan::Sort>() && !n->is<plan::Limit>() && !n->is<plan::Distinct>() &&
               !n->is<plan::SubqueryAlias>()) {
      return std::nullopt;
    }
    const std::vector<PlanPtr> ins = n->inputs();
    n = ins.size() == 1 ? ins.front().get() : nullptr;
  }
  return std::nullopt;
}

class Printer {
 public:
  enum class Form : std::uint8_t { Display, Schema, Sql };
  Printer(std::string& out, Form form) : out_(out), schema_(form == Form::Schema), sql_(form == Form::Sql) {}

  void expr(const Expr& e) {
    if (failed()) return;
    vernatic::maybe_grow([&] { e.visit([&](const auto& n) { node(n); }); });
  }
  void expr(const ExprPtr& e) { expr(*e); }

  // An operand of NOT, IS, BETWEEN, LIKE and IN: a binary expression goes in parentheses, so
  // that NOT (a AND b) and (NOT a) AND b read differently.
  void operand(const ExprPtr& e) {
    if (as_binary(e)) {
      out_ += '(';
      expr(*e);
      out_ += ')';
    } else {
      expr(*e);
    }
  }

  void list(const std::vector<ExprPtr>& items, std::string_view sep) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += sep;
      expr(*items[i]);
    }
  }

  void sort(const SortExpr& s) {
    expr(*s.expr);
    out_ += s.asc ? " ASC" : " DESC";
    // SQL a user reads keeps the dialect's own placement unsaid, as the query did.
    if (!sql_ || s.nulls_written) out_ += s.nulls_first ? " NULLS FIRST" : " NULLS LAST";
  }

  void sorts(const std::vector<SortExpr>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ", ";
      sort(items[i]);
    }
  }

  std::optional<PlanError> take_error() { return std::move(error_); }

 private:
  bool failed() const { return error_.has_value(); }

  void put(Result<std::string> text) {
    if (text) {
      out_ += *text;
    } else if (!failed()) {
      error_ = std::move(text).error();
    }
  }

  void doubled_backslashes(std::size_t from) {
    for (std::size_t i = from; i < out_.size(); ++i)
      if (out_[i] == '\\') out_.insert(i++, 1, '\\');
  }

  void node(const Alias& a) {
    if (schema_) {
      out_ += a.name;
      return;
    }
    // As SQL, a name the planner made of the item's text (count(*)) is no alias anyone wrote;
    // over a column of such a name it is the name the query gave the item.
    if (sql_ && (!plain_name(a.name) || internal_name(a.name))) {
      if (a.expr->is<Column>() && !internal_name(a.name)) {
        out_ += a.name;
      } else {
        expr(*a.expr);
      }
      return;
    }
    expr(*a.expr);
    out_ += " AS ";
    out_ += a.name;
  }

  void node(const Column& c) {
    if (sql_ && reading_ && (!plain_name(c.name) || internal_name(c.name)))
      if (const auto made = made_by(*reading_, c)) {
        Printer inner(out_, Form::Sql);
        inner.reading_ = made->second;
        inner.expr(*made->first);
        return;
      }
    // A derived table of the planner's own passes the query's columns on under their names.
    if (c.relation && !(sql_ && internal_name(c.relation->table()))) {
      c.relation->append_to(out_);
      out_ += '.';
    }
    out_ += c.name;
  }

  void node(const OuterReferenceColumn& o) {
    if (sql_) {
      node(o.column);
      return;
    }
    out_ += "outer_ref(";
    node(o.column);
    out_ += ')';
  }

  void node(const Literal& l) {
    if (sql_) {
      const std::size_t from = out_.size();
      l.value.append_sql(out_);
      if (shown_spellings.backslash_escapes && l.value.data_type().family() == TypeFamily::String) doubled_backslashes(from);
    } else {
      l.value.append_display(out_);
    }
  }

  void right_operand(const BinaryExpr& b) {
    out_ += ' ';
    out_ += sql_ ? shown_operator(b.op) : operator_text(b.op);
    out_ += ' ';
    if (wrap_right(b.op, b.right)) {
      out_ += '(';
      expr(*b.right);
      out_ += ')';
    } else {
      expr(*b.right);
    }
  }

  void node(const BinaryExpr& top) {
    if (!as_binary(top.left)) {  // the common short case, without the spine
      expr(*top.left);
      right_operand(top);
      return;
    }
    // Down the left spine without recursing: a 100,000-term AND chain is one loop.
    std::vector<const BinaryExpr*> spine{&top};
    while (true) {
      const BinaryExpr* b = spine.back();
      if (wrap_left(b->op, b->left) || !as_binary(b->left)) break;
      spine.push_back(as_binary(b->left));
    }
    const BinaryExpr* bottom = spine.back();
    if (wrap_left(bottom->op, bottom->left)) {
      out_ += '(';
      expr(*bottom->left);
      out_ += ')';
    } else {
      expr(*bottom->left);
    }
    for (auto it = spine.rbegin(); it != spine.rend() && !failed(); ++it) right_operand(**it);
  }

  template <ExprKind K>
  void node(const UnaryExpr<K>& u) {
    out_ += kUnaryBefore[static_cast<std::size_t>(K)];
    if (K == ExprKind::Negative) {
      expr(*u.expr);
    } else {
      operand(u.expr);
    }
    out_ += kUnaryAfter[static_cast<std::size_t>(K)];
  }

  void node(const Between& b) {
    operand(b.expr);
    out_ += b.negated ? " NOT BETWEEN " : " BETWEEN ";
    operand(b.low);
    out_ += " AND ";
    operand(b.high);
  }

  void node(const Case& c) {
    out_ += "CASE ";
    if (c.operand) {
      expr(*c.operand);
      out_ += ' ';
    }
    for (const WhenThen& wt : c.when_then) {
      out_ += "WHEN ";
      expr(*wt.when);
      out_ += " THEN ";
      expr(*wt.then);
      out_ += ' ';
    }
    if (c.else_expr) {
      out_ += "ELSE ";
      expr(*c.else_expr);
      out_ += ' ';
    }
    out_ += "END";
  }

  template <ExprKind K>
  void node(const CastExpr<K>& c) {
    // As SQL, a coercion the planner made is the value it coerces: the engine makes its own, and
    // the planner's type names are not every dialect's (MariaDB casts to no BIGINT).
    if (sql_ && !c.written) {
      operand(c.expr);
      return;
    }
    if (sql_ && K == ExprKind::Cast && typed_literal(c)) return;
    out_ += K == ExprKind::Cast ? "CAST(" : "TRY_CAST(";
    expr(*c.expr);
    out_ += " AS ";
    if (sql_) {
      sql_type(c.type);
    } else {
      c.type.append_debug(out_);
    }
    out_ += ')';
  }

  void sql_type(const DataType& t) {
    for (const CastSpelling& s : shown_spellings.casts)
      if (s.kind == t.kind()) {
        out_ += s.text;
        if (t.kind() == TypeKind::Decimal128) out_ += "(" + std::to_string(t.precision()) + ", " + std::to_string(t.scale()) + ")";
        return;
      }
    t.append_sql(out_);
  }

  // A text read as a date or a time, as DATE 'x' writes it: the form every engine with such
  // literals reads, where a cast would need each dialect's own type names.
  template <ExprKind K>
  bool typed_literal(const CastExpr<K>& c) {
    const auto* l = c.expr->template as<Literal>();
    if (!l || l->value.is_null() || l->value.data_type().family() != TypeFamily::String) return false;
    const char* head = nullptr;
    switch (c.type.family()) {
      case TypeFamily::Date: head = "DATE "; break;
      case TypeFamily::Time: head = "TIME "; break;
      case TypeFamily::Timestamp: head = c.type.time_zone() ? nullptr : "TIMESTAMP "; break;
      default: break;
    }
    if (!head) return false;
    out_ += head;
    l->value.append_sql(out_);
    return true;
  }

  template <ExprKind K>
  void node(const PatternMatch<K>& p) {
    operand(p.expr);
    if (p.negated) out_ += " NOT";
    if (K == ExprKind::SimilarTo) {
      out_ += " SIMILAR TO ";
    } else {
      out_ += p.case_insensitive ? " ILIKE " : " LIKE ";
    }
    operand(p.pattern);
    if (p.escape) {
      out_ += " ESCAPE '";
      const std::size_t from = out_.size();
      for (const char c : *p.escape) out_ += c == '\'' ? "''" : std::string(1, c);
      if (sql_ && shown_spellings.backslash_escapes) doubled_backslashes(from);
      out_ += '\'';
    }
  }

  // The calls the planner makes of a query's row values and arrays, as SQL writes them: a row
  // (a, b), and membership in a written list as IN.
  bool written_form(const ScalarFunction& f) {
    const std::string& name = f.func->name();
    // The moments SQL names by a keyword: CURRENT_DATE, never current_date(), which PostgreSQL
    // and SQLite refuse.
    static constexpr std::string_view kMomentKeywords[] = {"current_date", "current_time", "current_timestamp"};
    if (f.args.empty())
      for (std::string_view k : kMomentKeywords)
        if (name == k) {
          out_ += base::ascii_upper(name);
          return true;
        }
    // A cast to a type the planner lacks carries its kind and the type as written; a type the
    // text names in SQL's words is shown so.
    if (const auto cast = f.args.size() == 1 ? carried_text(name, "__quorlane_cast_") : std::nullopt) {
      const std::size_t bar = cast->find('|');
      const std::string_view kind = std::string_view(*cast).substr(0, bar);
      const std::string_view type = bar == std::string::npos ? std::string_view() : std::string_view(*cast).substr(bar + 1);
      const bool words = !type.empty() && std::all_of(type.begin(), type.end(), [](char c) {
        return c == ' ' || c == '(' || c == ')' || c == ',' || plain_name(std::string_view(&c, 1));
      });
      const char* head = kind == "Cast" || kind == "DoubleColon" ? "CAST(" : kind == "TryCast" ? "TRY_CAST(" : nullptr;
      if (words && head) {
        out_ += head;
        expr(*f.args.front());
        out_ += " AS ";
        out_ += base::ascii_upper(type);
        out_ += ')';
        return true;
      }
    }
    // An operator of the dialect's own the planner has none of, carried as written.
    if (const auto op = f.args.size() == 2 ? carried_text(name, "__quorlane_binop_custom_") : std::nullopt) {
      out_ += '(';
      operand(f.args.front());
      out_ += ' ';
      out_ += *op;
      out_ += ' ';
      operand(f.args.back());
      out_ += ')';
      return true;
    }
    // Array literals, as SQL writes them.
    if (name == "make_array") {
      out_ += "ARRAY[";
      list(f.args, ", ");
      out_ += ']';
      return true;
    }
    // A subscript and a slice, as the dialects with arrays write them: (a)[i], (a)[lo:hi].
    if (name == "array_element" && f.args.size() == 2) {
      subscripted(*f.args.front());
      expr(*f.args.back());
      out_ += ']';
      return true;
    }
    if (name == "__quorlane_slice" && f.args.size() == 4) {
      subscripted(*f.args.front());
      for (std::size_t i = 1; i < 4; ++i) {
        const auto* l = f.args[i]->as<Literal>();
        const bool absent = l && l->value.is_null();
        if (i == 3 && absent) break;
        if (i > 1) out_ += ':';
        if (!absent) expr(*f.args[i]);
      }
      out_ += ']';
      return true;
    }
    if (const CallSpelling* op = shown_call(name, f.args.size()); op && spelled(*op, f)) return true;
    return row_or_membership(f);
  }

  void subscripted(const Expr& e) {
    out_ += '(';
    expr(e);
    out_ += ")[";
  }

  // A call in the dialect's own words, or as the operator it stands for (in parentheses, so
  // that it binds as one operand).
  bool spelled(const CallSpelling& op, const ScalarFunction& f) {
    const auto unit = [&](const ExprPtr& x) {
      const auto* l = x->as<Literal>();
      const std::string* text = l && l->value.data_type().family() == TypeFamily::String ? l->value.as_string() : nullptr;
      if (!text || !plain_name(*text)) return false;
      out_ += base::ascii_upper(*text);
      return true;
    };
    const std::size_t mark = out_.size();
    switch (op.form) {
      case CallForm::SeparatorLast:
      case CallForm::WithinGroup: return false;
      case CallForm::Named:
        out_ += op.text;
        out_ += '(';
        list(f.args, ", ");
        out_ += ')';
        return true;
      case CallForm::UnitFirst:
        out_ += op.text;
        out_ += '(';
        if (f.args.empty() || !unit(f.args.front())) break;
        for (std::size_t i = 1; i < f.args.size(); ++i) {
          out_ += ", ";
          expr(*f.args[i]);
        }
        out_ += ')';
        return true;
      case CallForm::UnitFrom:
        out_ += op.text;
        out_ += '(';
        if (!unit(f.args.front())) break;
        out_ += " FROM ";
        expr(*f.args.back());
        out_ += ')';
        return true;
      case CallForm::InReversed:
        out_ += op.text;
        out_ += '(';
        operand(f.args.back());
        out_ += " IN ";
        operand(f.args.front());
        out_ += ')';
        return true;
      case CallForm::TrimFrom:
        out_ += "TRIM(";
        out_ += op.text;
        out_ += ' ';
        expr(*f.args.back());
        out_ += " FROM ";
        expr(*f.args.front());
        out_ += ')';
        return true;
      default:
        out_ += '(';
        if (op.form == CallForm::Prefix) out_ += op.text;
        operand(f.args.front());
        if (op.form != CallForm::Prefix) {
          out_ += ' ';
          out_ += op.text;
        }
        if (op.form == CallForm::Infix) {
          out_ += ' ';
          operand(f.args.back());
        }
        out_ += ')';
        return true;
    }
    out_.resize(mark);  // a unit the query did not write as a word: the plain call
    return false;
  }

  bool row_or_membership(const ScalarFunction& f) {
    const std::string& name = f.func->name();
    if (name == "struct" && f.args.size() > 1) {
      out_ += '(';
      list(f.args, ", ");
      out_ += ')';
      return true;
    }
    if (name == "array_has" && f.args.size() == 2) {
      const auto* items = f.args.front()->as<ScalarFunction>();
      if (!items || items->func->name() != "make_array" || items->args.empty()) return false;
      operand(f.args.back());
      out_ += " IN (";
      list(items->args, ", ");
      out_ += ')';
      return true;
    }
    return false;
  }

  void node(const ScalarFunction& f) {
    if (schema_) {
      put(f.func->schema_name(f.args));
      return;
    }
    if (!f.arg_names.empty()) {
      named_call(f);
      return;
    }
    if (sql_ && written_form(f)) return;
    out_ += f.func->name();
    out_ += '(';
    list(f.args, ", ");
    out_ += ')';
  }

  // A call that names its arguments, as written: a key's VALUE follows the key without a comma.
  void named_call(const ScalarFunction& f) {
    out_ += f.func->name();
    out_ += '(';
    for (std::size_t i = 0; i < f.args.size(); ++i) {
      const std::string& name = i < f.arg_names.size() ? f.arg_names[i] : std::string();
      if (i && !name.starts_with(' ')) out_ += ", ";
      out_ += name;
      expr(*f.args[i]);
    }
    out_ += ')';
  }

  void null_treatment(const std::optional<NullTreatment>& n) {
    if (n) out_ += *n == NullTreatment::IgnoreNulls ? " IGNORE NULLS" : " RESPECT NULLS";
  }

  void node(const AggregateFunction& a) {
    if (schema_) {
      put(a.func->schema_name(a));
      return;
    }
    out_ += a.func->name();
    out_ += '(';
    if (a.distinct) out_ += "DISTINCT ";
    // The separator the dialect writes after the ordering, where the planner holds it last.
    const CallSpelling* separator = sql_ && a.args.size() > 1 ? shown_call(a.func->name(), a.args.size()) : nullptr;
    if (separator && separator->form != CallForm::SeparatorLast) separator = nullptr;
    for (std::size_t i = 0; i + (separator ? 1 : 0) < a.args.size(); ++i) {
      if (i) out_ += ", ";
      expr(*a.args[i]);
    }
    const bool within = sql_ && a.within_group && !a.order_by.empty();
    if (!a.order_by.empty() && !within) {
      out_ += sql_ ? " ORDER BY " : " ORDER BY [";
      sorts(a.order_by);
      if (!sql_) out_ += ']';
    }
    if (separator) {
      out_ += ' ';
      out_ += separator->text;
      out_ += ' ';
      expr(*a.args.back());
    }
    out_ += ')';
    if (within) {
      out_ += " WITHIN GROUP (ORDER BY ";
      sorts(a.order_by);
      out_ += ')';
    }
    null_treatment(a.null_treatment);
    if (a.filter) {
      out_ += " FILTER (WHERE ";
      expr(*a.filter);
      out_ += ')';
    }
  }

  void node(const WindowFunction& w) {
    if (schema_) {
      if (w.fun.aggregate) {
        put(w.fun.aggregate->window_schema_name(w));
      } else if (w.fun.window) {
        put(w.fun.window->schema_name(w));
      }
      return;
    }
    out_ += w.fun.name();
    out_ += '(';
    list(w.args, ", ");
    out_ += ')';
    window_tail(w);
  }

  // Null treatment, PARTITION BY, ORDER BY and the frame.
  void window_tail(const WindowFunction& w) {
    null_treatment(w.null_treatment);
    if (sql_) {
      const CallSpelling* spelling = w.order_by.empty() ? nullptr : shown_call(w.fun.name(), w.args.size());
      const bool within = spelling && spelling->form == CallForm::WithinGroup;
      if (within) {
        out_ += " WITHIN GROUP (ORDER BY ";
        sorts(w.order_by);
        out_ += ')';
      }
      // OVER (PARTITION BY .. ORDER BY ..): the frame as written is not kept, only the one planned.
      out_ += " OVER (";
      if (!w.partition_by.empty()) {
        out_ += "PARTITION BY ";
        list(w.partition_by, ", ");
      }
      if (!w.order_by.empty() && !within) {
        out_ += w.partition_by.empty() ? "ORDER BY " : " ORDER BY ";
        sorts(w.order_by);
      }
      out_ += ')';
      return;
    }
    if (!w.partition_by.empty()) {
      out_ += " PARTITION BY [";
      list(w.partition_by, ", ");
      out_ += ']';
    }
    if (!w.order_by.empty()) {
      out_ += " ORDER BY [";
      sorts(w.order_by);
      out_ += ']';
    }
    out_ += ' ';
    out_ += w.frame.display();
  }

  void node(const InList& i) {
    operand(i.expr);
    out_ += i.negated ? " NOT IN (" : " IN (";
    if (!sql_) out_ += '[';
    list(i.list, ", ");
    if (!sql_) out_ += ']';
    out_ += ')';
  }

  // A subquery shows its plan, so that two different subqueries never share a text.
  // As SQL it is the subquery the query wrote, elided.
  void subquery(const Subquery& s) {
    if (sql_) {
      out_ += "SELECT ...";
      return;
    }
    if (!s.plan) return;
    if (subquery_namer && !schema_) {
      out_ += subquery_namer(s.plan);
      return;
    }
    out_ += display_one_line(*s.plan);
  }

  void node(const Exists& e) {
    out_ += e.negated ? "NOT EXISTS (" : "EXISTS (";
    subquery(e.subquery);
    out_ += ')';
  }

  void node(const InSubquery& i) {
    operand(i.expr);
    if (i.is_in()) out_ += i.negated ? " NOT IN (" : " IN (";
    else {
      out_ += ' ';
      out_ += operator_text(i.op);
      out_ += i.all ? " ALL (" : " ANY (";
    }
    subquery(i.subquery);
    out_ += ')';
  }

  void node(const ScalarSubquery& s) {
    out_ += '(';
    subquery(s.subquery);
    out_ += ')';
  }

  void names(const std::vector<std::string>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) out_ += ", ";
      out_ += items[i];
    }
  }

  void node(const Wildcard& w) {
    if (w.qualifier) {
      w.qualifier->append_to(out_);
      out_ += ".*";
    } else {
      out_ += '*';
    }
    const WildcardOptions& o = w.options;
    if (o.ilike) {
      out_ += " ILIKE '";
      out_ += *o.ilike;
      out_ += '\'';
    }
    if (!o.exclude.empty()) {
      out_ += " EXCLUDE (";
      names(o.exclude);
      out_ += ')';
    }
    if (!o.except.empty()) {
      out_ += " EXCEPT (";
      names(o.except);
      out_ += ')';
    }
    if (!o.replace.empty()) {
      out_ += " REPLACE (";
      for (std::size_t i = 0; i < o.replace.size(); ++i) {
        if (i) out_ += ", ";
        expr(*o.replace[i].expr);
        out_ += " AS ";
        out_ += o.replace[i].name;
      }
      out_ += ')';
    }
    if (!o.rename.empty()) {
      out_ += " RENAME (";
      for (std::size_t i = 0; i < o.rename.size(); ++i) {
        if (i) out_ += ", ";
        out_ += o.rename[i].first;
        out_ += " AS ";
        out_ += o.rename[i].second;
      }
      out_ += ')';
    }
  }

  void node(const GroupingSet& g) {
    switch (g.kind) {
      case GroupingSet::Kind::Rollup:
      case GroupingSet::Kind::Cube:
        out_ += g.kind == GroupingSet::Kind::Rollup ? "ROLLUP (" : "CUBE (";
        if (!g.sets.empty()) list(g.sets.front(), ", ");
        out_ += ')';
        break;
      case GroupingSet::Kind::GroupingSets:
        out_ += "GROUPING SETS (";
        for (std::size_t i = 0; i < g.sets.size(); ++i) {
          if (i) out_ += ", ";
          out_ += '(';
          list(g.sets[i], ", ");
          out_ += ')';
        }
        out_ += ')';
        break;
    }
  }

  void node(const Placeholder& p) { out_ += p.id; }

  void node(const Unnest& u) {
    out_ += "UNNEST(";
    expr(*u.expr);
    out_ += ')';
  }

  void node(const Lambda& l) {
    out_ += '(';
    for (std::size_t i = 0; i < l.params.size(); ++i) {
      if (i) out_ += ", ";
      out_ += l.params[i];
    }
    out_ += ") -> ";
    expr(*l.body);
  }

  void node(const LambdaVariable& v) { out_ += v.name; }

  std::string& out_;
  bool schema_;
  bool sql_;

 public:
  // The node whose input fields the expression reads: a column named after an aggregate or a
  // window call below it reads as that call.
  const LogicalPlan* reading_ = nullptr;
  std::optional<PlanError> error_;
};

}  // namespace

SubqueryNamer set_subquery_namer(SubqueryNamer namer) { return std::exchange(subquery_namer, namer); }

SqlSpellingScope::SqlSpellingScope(const SqlSpellings& spellings) : saved_(shown_spellings) {
  shown_spellings = spellings;
}
SqlSpellingScope::~SqlSpellingScope() { shown_spellings = saved_; }

void append_display(std::string& out, const Expr& e) {
  Printer p(out, Printer::Form::Display);
  p.expr(e);
}

std::string display(const Expr& e) {
  std::string out;
  append_display(out, e);
  return out;
}

std::string display(const SortExpr& s) {
  std::string out;
  Printer p(out, Printer::Form::Display);
  p.sort(s);
  return out;
}

std::string sql_display(const Expr& e) {
  std::string out;
  Printer p(out, Printer::Form::Sql);
  p.expr(e);
  return out;
}

std::string sql_display(const Expr& e, const LogicalPlan& reading) {
  std::string out;
  Printer p(out, Printer::Form::Sql);
  p.reading_ = &reading;
  p.expr(e);
  return out;
}

std::string sql_display(const SortExpr& s) {
  std::string out;
  Printer p(out, Printer::Form::Sql);
  p.sort(s);
  return out;
}

Result<std::string> schema_name(const Expr& e) {
  std::string out;
  Printer p(out, Printer::Form::Schema);
  p.expr(e);
  if (auto err = p.take_error()) return fail(std::move(*err));
  return out;
}

// --- the default call names of the function interfaces ---

namespace {

Result<std::string> joined_names(std::span<const ExprPtr> args, bool schema_form) {
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out += ',';
    if (schema_form) {
      auto n = schema_name(*args[i]);
      if (!n) return n;
      out += *n;
    } else {
      append_display(out, *args[i]);
    }
  }
  return out;
}

Result<std::string> sorts_text(const std::vector<SortExpr>& order_by, bool schema_form) {
  std::string out;
  for (std::size_t i = 0; i < order_by.size(); ++i) {
    if (i) out += ", ";
    const SortExpr& s = order_by[i];
    if (schema_form) {
      auto n = schema_name(*s.expr);
      if (!n) return n;
      out += *n;
    } else {
      append_display(out, *s.expr);
    }
    out += s.asc ? " ASC" : " DESC";
    out += s.nulls_first ? " NULLS FIRST" : " NULLS LAST";
  }
  return out;
}

Result<std::string> call_name(const std::string& name, std::span<const ExprPtr> args, bool schema_form) {
  auto a = joined_names(args, schema_form);
  if (!a) return a;
  return name + "(" + *a + ")";
}

Result<std::string> aggregate_call_name(const AggregateFunction& call, bool schema_form) {
  auto a = joined_names(call.args, schema_form);
  if (!a) return a;
  std::string out = call.func->name() + "(" + (call.distinct ? "DISTINCT " : "") + *a + ")";
  if (call.null_treatment)
    out += *call.null_treatment == NullTreatment::IgnoreNulls ? " IGNORE NULLS" : " RESPECT NULLS";
  if (call.filter) {
    std::string f;
    if (schema_form) {
      auto n = schema_name(*call.filter);
      if (!n) return n;
      f = *n;
    } else {
      f = display(*call.filter);
    }
    out += " FILTER (WHERE " + f + ")";
  }
  if (!call.order_by.empty()) {
    auto s = sorts_text(call.order_by, schema_form);
    if (!s) return s;
    out += " ORDER BY [" + *s + "]";
  }
  return out;
}

Result<std::string> window_call_name(const WindowFunction& call, bool schema_form) {
  auto head = call_name(call.fun.name(), call.args, schema_form);
  if (!head) return head;
  std::string out = *head;
  if (call.null_treatment)
    out += *call.null_treatment == NullTreatment::IgnoreNulls ? " IGNORE NULLS" : " RESPECT NULLS";
  if (!call.partition_by.empty()) {
    std::string p;
    for (std::size_t i = 0; i < call.partition_by.size(); ++i) {
      if (i) p += ", ";
      if (schema_form) {
        auto n = schema_name(*call.partition_by[i]);
        if (!n) return n;
        p += *n;
      } else {
        append_display(p, *call.partition_by[i]);
      }
    }
    out += " PARTITION BY [" + p + "]";
  }
  if (!call.order_by.empty()) {
    auto s = sorts_text(call.order_by, schema_form);
    if (!s) return s;
    out += " ORDER BY [" + *s + "]";
  }
  out += ' ';
  out += call.frame.display();
  return out;
}

}  // namespace

Result<std::string> ScalarUDF::display_name(std::span<const ExprPtr> args) const {
  return call_name(name(), args, false);
}
Result<std::string> ScalarUDF::schema_name(std::span<const ExprPtr> args) const {
  return call_name(name(), args, true);
}
Result<std::string> AggregateUDF::schema_name(const AggregateFunction& call) const {
  return aggregate_call_name(call, true);
}
Result<std::string> AggregateUDF::display_name(const AggregateFunction& call) const {
  return aggregate_call_name(call, false);
}
Result<std::string> AggregateUDF::window_schema_name(const WindowFunction& call) const {
  return window_call_name(call, true);
}
Result<std::string> AggregateUDF::window_display_name(const WindowFunction& call) const {
  return window_call_name(call, false);
}
Result<std::string> WindowUDF::schema_name(const WindowFunction& call) const { return window_call_name(call, true); }
Result<std::string> WindowUDF::display_name(const WindowFunction& call) const {
  return window_call_name(call, false);
}

}  // namespace quorlane::planner
