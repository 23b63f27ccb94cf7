/*
 * Gives parsed expressions, intervals and data types canonical texts, and edits the tree in place
 * where windows or output names need it. The text builders return strings fit for comparing or for
 * building generated names, and fold case for identifiers and units. The window inliner walks an
 * expression and swaps named OVER references for copies of their definitions. The duplicate
 * renamers share one routine that collects the names in use before it changes an item, so a fresh
 * alias cannot clash with a later column.
 */
#include <map>
#include <set>

#include "base/ascii.hpp"
#include "base/unicode.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/text/chars.hpp"
#include "engine/textnorm/tree.hpp"

namespace quorlane::textnorm {

using namespace gsp;

// Keeps the qualifier, so t.id and u.id give different names here, while expression_last_name
// gives "id" for both. Passing one or the other to the renamers decides whether such a pair counts
// as a duplicate.
std::optional<std::string> expression_output_name(const Expr& e) {
  if (const auto* id = e.as<Identifier>()) return base::to_lower_full(id->ident.value);
  if (const auto* c = e.as<CompoundIdentifier>()) {
    std::string out;
    for (std::size_t i = 0; i < c->parts.size(); ++i) {
      if (i) out.push_back('.');
      out += base::to_lower_full(c->parts[i].value);
    }
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> expression_last_name(const Expr& e) {
  if (const auto* id = e.as<Identifier>()) return base::to_lower_full(id->ident.value);
  if (const auto* c = e.as<CompoundIdentifier>()) {
    // back() on an empty list is undefined, so a name without parts gives no name.
    if (c->parts.empty()) return std::nullopt;
    return base::to_lower_full(c->parts.back().value);
  }
  return std::nullopt;
}

Expr make_function_call(std::string name, std::vector<Expr> args) {
  FunctionCall f;
  f.name.parts.push_back(Ident{std::move(name), 0, {}});
  f.args.kind = FunctionArguments::Kind::List;
  for (Expr& a : args) {
    FunctionArg arg;
    arg.arg.expr = Own<Expr>(std::move(a));
    f.args.list.args.push_back(std::move(arg));
  }
  return Expr(std::move(f));
}

namespace {

// A custom unit has no keyword and is taken from its own text; both forms are lower-cased, so the
// case used in the query does not change the result.
std::string field_text(const DateTimeField& f) {
  return base::ascii_lower(f.unit == DateTimeUnit::Custom ? std::string_view(f.text) : unit_keyword(f.unit));
}

}  // namespace

std::string interval_unit_text(const Interval& interval) {
  std::string out;
  if (interval.leading_field) out = field_text(*interval.leading_field);
  // A last field without a leading one gives "to_month" with no underscore in front; with the
  // leading field year it is "year_to_month".
  if (interval.last_field) {
    if (!out.empty()) out.push_back('_');
    out += "to_" + field_text(*interval.last_field);
  }
  return out.empty() ? "generic" : out;
}

// Minus with side "left" and a day interval gives "__quorlane_duckdb_interval_minus_left_day".
// Operators other than plus and minus give nothing.
std::optional<std::string> duckdb_interval_function_name(BinaryOperator op, const Interval& interval,
                                                         std::string_view side) {
  const char* word = op == BinaryOperator::Plus ? "plus" : op == BinaryOperator::Minus ? "minus" : nullptr;
  if (!word) return std::nullopt;
  return std::string("__quorlane_duckdb_interval_") + word + "_" + std::string(side) + "_" + interval_unit_text(interval);
}

namespace {

// Holds a view of the window list, not a copy, so the list must outlive the walk.
class WindowInliner final : public MutVisitor {
 public:
  explicit WindowInliner(std::span<const NamedWindow> windows) : windows_(windows) {}
  WalkControl expression(Expr& e) override {
    auto* call = e.as<FunctionCall>();
    if (!call || !call->over || call->over->kind != WindowRef::Kind::Named) return WalkControl::Continue;
    // A reference may name another reference; there are at most as many steps as windows.
    const Ident* name = &call->over->name;
    // The bound also ends cycles: with a defined as b and b as a, the loop stops after three
    // lookups and the call keeps its named reference. With b as a specification, OVER a finds a,
    // then b, and takes b's specification.
    for (std::size_t step = 0; step <= windows_.size(); ++step) {
      const NamedWindow* found = nullptr;
      for (const NamedWindow& w : windows_)
        if (text::equals_ignore_case(w.name.value, name->value)) {
          found = &w;
          break;
        }
      // An unknown name leaves the call as it was.
      if (!found) break;
      if (found->window.kind == WindowRef::Kind::Spec) {
        call->over = found->window;
        break;
      }
      name = &found->window.name;
    }
    return WalkControl::Continue;
  }

 private:
  std::span<const NamedWindow> windows_;
};

}  // namespace

void inline_named_window(std::span<const NamedWindow> windows, Expr& e) {
  WindowInliner v(windows);
  walk(e, v);
}

namespace {

// Length-prefixed pieces: "3:abc".
std::string counted(std::string_view s) { return std::to_string(s.size()) + ":" + std::string(s); }

std::string unquoted_modifier(std::string_view m) {
  // A lone quote is both first and last character; without the size test the length 1 - 2 would
  // wrap around.
  if (m.size() >= 2 && m.front() == '\'' && m.back() == '\'') return std::string(m.substr(1, m.size() - 2));
  return std::string(m);
}

}  // namespace

std::string data_type_signature(const DataType& t) {
  // Without a length these two kinds fall through to the printed form at the end.
  if ((t.kind == TypeKind::Binary || t.kind == TypeKind::Varbinary) && t.length)
    return std::string(t.kind == TypeKind::Binary ? "binary<" : "varbinary<") + std::to_string(*t.length) + ">";
  if (t.kind == TypeKind::Json) return "json";
  if (t.kind == TypeKind::Jsonb) return "jsonb";
  if (t.kind == TypeKind::Struct) {
    std::string fields;
    for (std::size_t i = 0; i < t.fields_.size(); ++i) {
      const StructField& f = t.fields_[i];
      std::string text = f.name ? to_sql(*f.name) + (f.colon ? ":" : " ") : "";
      text += to_sql(*f.type);
      if (i) fields.push_back(',');
      // The length prefix keeps field boundaries clear when a field's own type contains commas:
      // the text "a INT" becomes "5:a INT".
      fields += counted(text);
    }
    return std::string("struct<") + (t.style == TypeStyle::Parentheses ? "Parentheses" : "AngleBrackets") + "|" + fields +
           ">";
  }
  if (t.kind == TypeKind::Custom) {
    // A dotted name gives the empty string here, so it skips the special cases below and can only
    // reach the general custom form.
    const std::string name = t.custom_name.parts.size() == 1 ? base::ascii_lower(t.custom_name.parts[0].value) : "";
    // Modifiers 3 and 'UTC' give "datetime64<3|UTC>"; 3 alone gives "datetime64<3|>", the bar
    // staying in place.
    if (name == "datetime64" && !t.modifiers.empty())
      return "datetime64<" + t.modifiers[0] + "|" + (t.modifiers.size() > 1 ? unquoted_modifier(t.modifiers[1]) : "") + ">";
    if (name == "fixedstring" && t.modifiers.size() == 1) return "fixedstring<" + t.modifiers[0] + ">";
    if (name == "nullable" && t.modifiers.size() == 1) {
      // The inner type is read again so that its own signature is the canonical one.
      const auto inner = parse_data_type(t.modifiers[0], Dialect::ClickHouse);
      // If the inner text does not parse, it is used as written.
      return "nullable<" + (inner ? data_type_signature(*inner) : t.modifiers[0]) + ">";
    }
    // Catches special names with an unexpected number of modifiers too: fixedstring with 1 and 2
    // gives "custom<11:fixedstring|1:1,1:2>". The name keeps its letter case here.
    if (!t.modifiers.empty()) {
      std::string parts, mods;
      for (std::size_t i = 0; i < t.custom_name.parts.size(); ++i) {
        if (i) parts.push_back('.');
        parts += counted(t.custom_name.parts[i].value);
      }
      for (std::size_t i = 0; i < t.modifiers.size(); ++i) {
        if (i) mods.push_back(',');
        mods += counted(t.modifiers[i]);
      }
      return "custom<" + parts + "|" + mods + ">";
    }
  }
  return to_sql(t);
}

namespace {

// The first item of a name keeps it and later ones get prefix plus counter: a, a, a with prefix p_
// becomes a, a AS p_0, a AS p_1. If another item is already called p_0, the counter moves on to
// p_1.
void rename_items(std::vector<SelectItem>& items, std::string_view prefix, OutputNameFn name, bool rename_aliased,
                  bool quoted_keep_case = false) {
  auto output = [&](const SelectItem& item) -> std::optional<std::string> {
    if (item.kind == SelectItem::Kind::ExprWithAlias)
      return quoted_keep_case && item.alias.quote ? item.alias.value : base::to_lower_full(item.alias.value);
    if (item.kind == SelectItem::Kind::Expr) return name(item.expr);
    // Items of other kinds have no single name, so they are neither counted nor renamed.
    return std::nullopt;
  };
  std::set<std::string> in_use;
  for (const SelectItem& item : items)
    if (auto n = output(item)) in_use.insert(*n);
  std::map<std::string, std::size_t> seen;
  std::size_t counter = 0;
  for (SelectItem& item : items) {
    const auto n = output(item);
    if (!n) continue;
    if (seen[*n]++ == 0) continue;
    // The item has already been counted, so it still makes a later unnamed item of that name a
    // duplicate.
    if (item.kind == SelectItem::Kind::ExprWithAlias && !rename_aliased) continue;
    std::string candidate;
    do {
      candidate = std::string(prefix) + std::to_string(counter++);
    } while (in_use.count(base::to_lower_full(candidate)) != 0);
    in_use.insert(base::to_lower_full(candidate));
    item.kind = SelectItem::Kind::ExprWithAlias;
    item.alias = Ident{candidate, 0, {}};
    item.as_keyword = true;
  }
}

}  // namespace

void rename_duplicate_select_items(std::vector<SelectItem>& items, std::string_view prefix, OutputNameFn name) {
  rename_items(items, prefix, name, true);
}

// In x, a AS x, x only the third item changes; rename_duplicate_select_items would change the
// second as well.
void alias_duplicate_outputs(std::vector<SelectItem>& items, std::string_view prefix, OutputNameFn name) {
  rename_items(items, prefix, name, false);
}

// Reaches the SELECTs joined by set operations or wrapped as a query body, but does not descend
// into their FROM clauses or expressions. Each SELECT is numbered from 0 by itself.
void rename_duplicate_outputs(SetExpr& body, bool quoted_keep_case) {
  // Left-deep set-operation chains are followed without recursion on the left side.
  std::vector<SetExpr*> todo{&body};
  while (!todo.empty()) {
    SetExpr* s = todo.back();
    todo.pop_back();
    if (auto* q = s->as<QueryBody>()) {
      if (q->query) todo.push_back(&q->query->body);
    } else if (auto* op = s->as<SetOperation>()) {
      // The right side is pushed first so that the left is popped first and the SELECTs are
      // handled in text order.
      if (op->right) todo.push_back(op->right.get());
      if (op->left) todo.push_back(op->left.get());
    } else if (auto* sel = s->as<Select>()) {
      rename_items(sel->projection, kDuplicateOutputPrefix, expression_output_name, true, quoted_keep_case);
    }
  }
}

}  // namespace quorlane::textnorm
