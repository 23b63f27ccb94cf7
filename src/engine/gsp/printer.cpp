/*
 * Turns a parsed SQL tree back into SQL text. Each to_sql overload runs one method of a fresh
 * Printer through print_with, and the methods append to a single shared string while they walk the
 * tree in output order. Where a tree part is a variant, std::visit picks the matching overload of
 * node, body, factor or stmt by type. Parentheses are written where a node or its holder calls for
 * them, never worked out from operator strength, so the tree itself must carry the grouping. Flags
 * on the nodes choose between equivalent spellings, while spacing and keyword case mostly follow
 * the printer's own pattern. Optional clauses generally bring their own leading space, which lets
 * an absent clause leave no gap.
 */
#include "engine/gsp/printer.hpp"

#include <charconv>

namespace quorlane::gsp {
namespace {

// Holds no state besides the text, so a method's output depends on its argument alone, with one
// exception: the unary operator looks back at what its operand has just written. That makes the
// methods free to call each other in any nesting.
class Printer {
 public:
  // Grows at the end only, except for the one space the unary operator may insert. Positions taken
  // before a nested print stay valid afterwards for that reason.
  std::string out;

  void s(std::string_view t) { out += t; }
  // The largest 64-bit value has 20 digits, so 24 characters suffice and the error code of
  // to_chars needs no check. to_chars writes no terminating zero, which is why the end pointer
  // bounds the append.
  void num(std::uint64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
  }

  // Writes the separator before each item but the first, so there is no trailing one, and an empty
  // vector writes nothing. Callers that print a keyword or parentheses around the list must test
  // for emptiness themselves if those should vanish too.
  template <typename T, typename F>
  void list(const std::vector<T>& items, std::string_view sep, F&& each) {
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i) s(sep);
      each(items[i]);
    }
  }
  void exprs(const std::vector<Expr>& items) {
    list(items, ", ", [&](const Expr& e) { expr(e); });
  }

  // An optional clause is its keyword and its value, or nothing at all.
  template <typename P>
  void keyed(std::string_view keyword, const P& e) {
    // Works for anything that tests as a bool and dereferences to an expression, such as an owning
    // pointer or an optional. The keyword must carry its own spaces: " WHERE " gives " WHERE a",
    // and an absent value drops the keyword too.
    if (!e) return;
    s(keyword);
    expr(*e);
  }
  // The text counterpart of keyed: empty text stands for an absent clause. The text goes out
  // exactly as held, so it must already be valid SQL.
  void keyed_text(std::string_view keyword, std::string_view text) {
    if (text.empty()) return;
    s(keyword);
    s(text);
  }

  // A bare identifier goes out unchanged, even if it would need quotes to be read back. Code that
  // builds or renames identifiers has to set the quote itself.
  void ident(const Ident& id) {
    if (!id.quote) {
      s(id.value);
      return;
    }
    // Square brackets are the one quote whose closing character differs from the opening one.
    const char close = id.quote == '[' ? ']' : id.quote;
    out += id.quote;
    for (char c : id.value) {
      out += c;
      // Doubling the closing character keeps it from ending the name early: a"b in double quotes
      // prints as "a""b", and a]b in brackets prints as [a]]b]. An opening bracket inside the name
      // is not doubled.
      if (c == close) out += c;
    }
    out += close;
  }
  void idents(const std::vector<Ident>& ids) {
    list(ids, ", ", [&](const Ident& i) { ident(i); });
  }
  void name(const ObjectName& n) {
    list(n.parts, ".", [&](const Ident& i) { ident(i); });
  }

  // --- types ---
  void type(const DataType& t) {
    // Kinds with a layout of their own return inside the switch. The others break out of it and
    // share the suffix code below, so length, precision, sign and time zone are printed for those
    // alone.
    switch (t.kind) {
      case TypeKind::Custom:
        name(t.custom_name);
        if (!t.modifiers.empty()) {
          s("(");
          list(t.modifiers, ", ", [&](const std::string& m) { s(m); });
          s(")");
        }
        return;
      // The style records how the array was spelled, and the element type is the first argument in
      // all styles but Bare. at() throws std::out_of_range when that argument is missing, so a
      // hand-built array type must supply it.
      case TypeKind::Array:
        switch (t.style) {
          case TypeStyle::SquareBrackets:
            type(t.args.at(0));
            s("[");
            // The brackets stay without a size: an element type INT gives INT[] or, with size 3,
            // INT[3]. In the Keyword style below the brackets appear only together with a size.
            if (t.array_size) num(*t.array_size);
            s("]");
            return;
          case TypeStyle::Keyword:
            type(t.args.at(0));
            s(" ARRAY");
            if (t.array_size) {
              s("[");
              num(*t.array_size);
              s("]");
            }
            return;
          case TypeStyle::AngleBrackets:
            s("ARRAY<");
            type(t.args.at(0));
            s(">");
            return;
          case TypeStyle::Parentheses:
            s("ARRAY(");
            type(t.args.at(0));
            s(")");
            return;
          case TypeStyle::Bare: s("ARRAY"); return;
        }
        return;
      case TypeKind::Struct: {
        s("STRUCT");
        // A bare STRUCT returns before its fields are looked at, so fields stored on such a type
        // would not show.
        if (t.style == TypeStyle::Bare) return;
        // Every style other than Bare and AngleBrackets falls to parentheses here, and likewise
        // for MAP below.
        const bool angle = t.style == TypeStyle::AngleBrackets;
        s(angle ? "<" : "(");
        struct_fields(t.fields_);
        s(angle ? ">" : ")");
        return;
      }
      case TypeKind::Map: {
        s("MAP");
        if (t.style == TypeStyle::Bare) return;
        const bool angle = t.style == TypeStyle::AngleBrackets;
        s(angle ? "<" : "(");
        type(t.args.at(0));
        s(", ");
        type(t.args.at(1));
        s(angle ? ">" : ")");
        return;
      }
      // Member texts and numbers are written as held, with no quoting added, so each text must
      // include its own quotes: 'a' with number 1 gives 'a' = 1. With no members the parentheses
      // go as well.
      case TypeKind::Enum:
      case TypeKind::Set:
        s(type_spelling(t.kind));
        if (!t.members.empty()) {
          s("(");
          list(t.members, ", ", [&](const EnumMember& m) {
            s(m.text);
            if (m.number) {
              s(" = ");
              s(*m.number);
            }
          });
          s(")");
        }
        return;
      default: break;
    }
    s(type_spelling(t.kind));
    // At most one parenthesized size is printed, and MAX wins over a length, which wins over a
    // precision. A scale counts only beside a precision: 10 and 2 give (10,2), without a space
    // after the comma.
    if (t.length_max) {
      s("(MAX)");
    } else if (t.length) {
      s("(");
      num(*t.length);
      s(")");
    } else if (t.precision) {
      s("(");
      num(*t.precision);
      if (t.scale) {
        s(",");
        num(*t.scale);
      }
      s(")");
    }
    // These words follow the size, as in (10) UNSIGNED ZEROFILL or (3) WITH TIME ZONE. Moving them
    // ahead of it would yield text SQL does not accept.
    if (t.is_unsigned) s(" UNSIGNED");
    if (t.zerofill) s(" ZEROFILL");
    if (t.time_zone == TimeZoneClause::With) s(" WITH TIME ZONE");
    if (t.time_zone == TimeZoneClause::Without) s(" WITHOUT TIME ZONE");
  }
  // Shared by struct types and struct literals. A field without a name is just its type; a named
  // one prints as a INT, or as a:INT when the colon flag is set.
  void struct_fields(const std::vector<StructField>& fields) {
    list(fields, ", ", [&](const StructField& f) {
      if (f.name) {
        ident(*f.name);
        s(f.colon ? ":" : " ");
      }
      type(*f.type);
    });
  }

  // --- expressions ---
  void value(const Value& v) { s(v.text); }

  // A custom unit has no keyword to look up and is written as the text the node holds.
  void field(const DateTimeField& f) {
    if (f.unit == DateTimeUnit::Custom) s(f.text);
    else s(unit_keyword(f.unit));
  }

  // Child expressions are entered through this method and not through expr_inner directly, so that
  // each nesting level gets the chance to continue on a grown stack. Calling expr_inner from
  // elsewhere would lose that for deep trees.
  void expr(const Expr& e) {
    vernatic::maybe_grow([&] { expr_inner(e); });
  }

  // Overload resolution picks the node method for the alternative held. A new expression type
  // therefore needs a node overload before this compiles.
  void expr_inner(const Expr& e) {
    std::visit([&](const auto& n) { node(n); }, e.node);
  }

  // An empty expression adds no text, yet the caller still writes its surrounding keywords and
  // separators.
  void node(const std::monostate&) {}
  void node(const Identifier& n) { ident(n.ident); }
  void node(const CompoundIdentifier& n) {
    list(n.parts, ".", [&](const Ident& i) { ident(i); });
  }
  void node(const Value& n) { value(n); }
  void node(const TypedString& n) {
    type(n.type);
    s(" ");
    value(n.value);
  }
  // No space is put between the two parts, since an introducer attaches to its string, as in
  // _utf8'abc'.
  void node(const IntroducedString& n) {
    s(n.introducer);
    value(n.value);
  }
  // The fields and precisions build on each other: '1' with DAY, 2, SECOND and 3 gives INTERVAL
  // '1' DAY(2) TO SECOND(3). A precision is looked at only when its field is present.
  void node(const Interval& n) {
    s("INTERVAL ");
    expr(*n.value);
    if (n.leading_field) {
      s(" ");
      field(*n.leading_field);
      if (n.leading_precision) {
        s("(");
        num(*n.leading_precision);
        s(")");
      }
    }
    if (n.last_field) {
      s(" TO ");
      field(*n.last_field);
      if (n.fractional_precision) {
        s("(");
        num(*n.fractional_precision);
        s(")");
      }
    }
  }
  // A custom operator has no entry among the known operators, so its text is taken from the node.
  // The spaces on both sides also keep word operators such as OR apart from their operands.
  void binary_op(const BinaryOp& b) {
    s(" ");
    s(b.op == BinaryOperator::Custom ? std::string_view(b.custom_op) : binary_operator_text(b.op));
    s(" ");
  }
  void node(const BinaryOp& n) {
    // Left-deep chains (a OR b OR c ...) are walked down their left side without recursion.
    std::vector<const BinaryOp*> spine;
    // For a OR b OR c the spine collects the outer node, then the inner a OR b. The walk stops at
    // a, the first left side that is not a binary operation; a left side in parentheses is a
    // Nested node and ends it too.
    const BinaryOp* cur = &n;
    for (;;) {
      spine.push_back(cur);
      const BinaryOp* left = cur->left ? cur->left->as<BinaryOp>() : nullptr;
      if (!left) break;
      cur = left;
    }
    // The innermost left operand comes first, then the spine is read backwards, each node adding
    // its operator and right side: a, then OR b, then OR c. No parentheses are added, so a product
    // whose right side is a bare sum would print with a different meaning; that sum must be
    // wrapped in Nested.
    expr(*spine.back()->left);
    for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
      binary_op(**it);
      expr(*(*it)->right);
    }
  }
  void node(const UnaryOp& n) {
    s(unary_operator_text(n.op));
    // NOT is a word and needs the space, while a sign can sit directly against its operand.
    if (n.op == UnaryOperator::Not) s(" ");
    // Remembers where the operand begins, because its first character is known only after
    // printing. For minus over -1 into an empty buffer, at is 1, the operand puts a minus there,
    // and the inserted space gives - -1. The size test covers an operand that wrote nothing.
    const std::size_t at = out.size();
    expr(*n.expr);
    // "- -1" must not become the comment "--1".
    if ((n.op == UnaryOperator::Minus || n.op == UnaryOperator::Plus) && at < out.size() && out[at] == '-')
      out.insert(at, " ");
  }
  // The postfix keyword form covers the null test alone and returns before the test kind is read.
  void node(const IsCheck& n) {
    expr(*n.expr);
    if (n.postfix_keyword) {
      s(n.negated ? " NOTNULL" : " ISNULL");
      return;
    }
    s(n.negated ? " IS NOT " : " IS ");
    switch (n.test) {
      case IsTest::Null: s("NULL"); break;
      case IsTest::True: s("TRUE"); break;
      case IsTest::False: s("FALSE"); break;
      case IsTest::Unknown: s("UNKNOWN"); break;
      // The normal form is optional and stands between IS and NORMALIZED, as in x IS NFC
      // NORMALIZED.
      case IsTest::Normalized:
        if (!n.normal_form.empty()) {
          s(n.normal_form);
          s(" ");
        }
        s("NORMALIZED");
        break;
    }
  }
  void node(const IsDistinctFrom& n) {
    expr(*n.left);
    s(n.negated ? " IS NOT DISTINCT FROM " : " IS DISTINCT FROM ");
    expr(*n.right);
  }
  // The parentheses are written here and not by the list, so an empty list prints as IN ().
  void node(const InList& n) {
    expr(*n.expr);
    s(n.negated ? " NOT IN (" : " IN (");
    exprs(n.list);
    s(")");
  }
  // query() adds no parentheses around its text, so each construct that embeds a query writes
  // them, as this one does.
  void node(const InSubquery& n) {
    expr(*n.expr);
    s(n.negated ? " NOT IN (" : " IN (");
    query(*n.subquery);
    s(")");
  }
  void node(const InUnnest& n) {
    expr(*n.expr);
    s(n.negated ? " NOT IN UNNEST(" : " IN UNNEST(");
    expr(*n.array);
    s(")");
  }
  void node(const Between& n) {
    expr(*n.expr);
    s(n.negated ? " NOT BETWEEN " : " BETWEEN ");
    if (n.symmetric) s("SYMMETRIC ");
    expr(*n.low);
    s(" AND ");
    expr(*n.high);
  }
  void node(const Like& n) {
    expr(*n.expr);
    // The space before the operator is written here for both cases, which is why the operator
    // texts below carry only a trailing one.
    s(n.negated ? " NOT " : " ");
    switch (n.kind) {
      case LikeKind::Like: s("LIKE "); break;
      case LikeKind::ILike: s("ILIKE "); break;
      case LikeKind::SimilarTo: s("SIMILAR TO "); break;
      case LikeKind::RLike: s("RLIKE "); break;
      case LikeKind::Regexp: s("REGEXP "); break;
      case LikeKind::Glob: s("GLOB "); break;
    }
    // Holds the quantifier word between the operator and the pattern, and prints as stored.
    if (n.any) {
      s(*n.any);
      s(" ");
    }
    expr(*n.pattern);
    keyed(" ESCAPE ", n.escape);
  }
  void node(const AnyAll& n) {
    expr(*n.left);
    s(" ");
    s(n.op == BinaryOperator::Custom ? std::string_view(n.custom_op) : binary_operator_text(n.op));
    s(n.quantifier == Quantifier::Any ? " ANY " : n.quantifier == Quantifier::All ? " ALL " : " SOME ");
    // These three nodes write their own parentheses. Adding another pair would give ANY ((SELECT
    // ...)), which can mean a single scalar instead of a set; any other operand, such as an array
    // name, needs the pair from here: x = ANY (arr).
    const bool wrapped = n.right->as<Subquery>() || n.right->as<Nested>() || n.right->as<Tuple>();
    if (!wrapped) s("(");
    expr(*n.right);
    if (!wrapped) s(")");
  }
  void node(const Exists& n) {
    s(n.negated ? "NOT EXISTS (" : "EXISTS (");
    query(*n.subquery);
    s(")");
  }
  void node(const Subquery& n) {
    s("(");
    query(*n.query);
    s(")");
  }
  // Kind None writes not even empty parentheses, which is how a call such as CURRENT_DATE keeps
  // its bare form. An empty List, by contrast, prints ().
  void arguments(const FunctionArguments& a) {
    switch (a.kind) {
      case FunctionArguments::Kind::None: return;
      // The query is the whole argument, so one pair of parentheses serves both the call and the
      // subquery.
      case FunctionArguments::Kind::Subquery:
        s("(");
        query(*a.subquery);
        s(")");
        return;
      case FunctionArguments::Kind::List: break;
    }
    const FunctionArgList& l = a.list;
    s("(");
    // Tracks whether something already stands inside the parentheses, so that a space comes only
    // between parts. Clauses follow the arguments without a comma: COUNT(DISTINCT a ORDER BY b).
    bool space = false;
    if (l.duplicate == DuplicateTreatment::Distinct) {
      s("DISTINCT");
      space = true;
    } else if (l.duplicate == DuplicateTreatment::All) {
      s("ALL");
      space = true;
    }
    if (!l.args.empty()) {
      if (space) s(" ");
      list(l.args, ", ", [&](const FunctionArg& x) { arg(x); });
      space = true;
    }
    for (const ArgClause& c : l.clauses) {
      if (space) s(" ");
      space = true;
      clause(c);
    }
    s(")");
  }
  // The first switch writes the optional name with its operator, the second the value, so each
  // form of name can be paired with each form of value.
  void arg(const FunctionArg& a) {
    switch (a.kind) {
      case FunctionArg::Kind::Unnamed: break;
      case FunctionArg::Kind::Named:
        ident(a.name);
        s(a.op == ArgOperator::Assignment ? " := " : " => ");
        break;
      case FunctionArg::Kind::ExprNamed:
        expr(*a.name_expr);
        // An expression can serve as the name here, as in the JSON_OBJECT argument 'k' VALUE v.
        // Operators other than VALUE print as => in this form.
        s(a.op == ArgOperator::Value ? " VALUE " : " => ");
        break;
    }
    switch (a.arg.kind) {
      case FunctionArgExpr::Kind::Expr: expr(*a.arg.expr); break;
      case FunctionArgExpr::Kind::Wildcard: s("*"); break;
      case FunctionArgExpr::Kind::QualifiedWildcard:
        name(a.arg.qualifier);
        s(".*");
        break;
    }
  }
  // Writes no space on either side; arguments() separates the clauses.
  void clause(const ArgClause& c) {
    switch (c.kind) {
      case ArgClause::Kind::NullTreatment: s(c.nulls == NullTreatment::Ignore ? "IGNORE NULLS" : "RESPECT NULLS"); break;
      case ArgClause::Kind::OrderBy:
        s("ORDER BY ");
        order_items(c.order_by);
        break;
      case ArgClause::Kind::Limit:
        s("LIMIT ");
        expr(*c.expr);
        break;
      case ArgClause::Kind::OnOverflowError: s("ON OVERFLOW ERROR"); break;
      case ArgClause::Kind::OnOverflowTruncate:
        s("ON OVERFLOW TRUNCATE ");
        // The filler is optional and brings its own trailing space, but the count words are always
        // spelled out: ON OVERFLOW TRUNCATE '...' WITH COUNT.
        if (c.expr) {
          expr(*c.expr);
          s(" ");
        }
        s(c.with_count ? "WITH COUNT" : "WITHOUT COUNT");
        break;
      case ArgClause::Kind::Having:
        s(c.having_max ? "HAVING MAX " : "HAVING MIN ");
        expr(*c.expr);
        break;
      case ArgClause::Kind::Separator:
        s("SEPARATOR ");
        expr(*c.expr);
        break;
      case ArgClause::Kind::JsonNull: s(c.absent_on_null ? "ABSENT ON NULL" : "NULL ON NULL"); break;
    }
  }
  // Also prints the links of a method chain, hence its separation from the node overload. The
  // parts after the argument list have a fixed order: WITHIN GROUP, FILTER, null treatment, OVER.
  void call(const FunctionCall& f) {
    if (f.odbc) s("{fn ");
    name(f.name);
    // The parameter list comes ahead of the arguments for functions that take two lists, as in
    // quantile(0.5)(x). Ordinary calls leave it at kind None and it prints nothing.
    arguments(f.parameters);
    arguments(f.args);
    // The ODBC escape wraps just the name and its argument lists, so the brace closes before the
    // clauses that follow.
    if (f.odbc) s("}");
    if (!f.within_group.empty()) {
      s(" WITHIN GROUP (ORDER BY ");
      order_items(f.within_group);
      s(")");
    }
    if (f.filter) {
      s(" FILTER (WHERE ");
      expr(*f.filter);
      s(")");
    }
    // This is the null treatment written after the closing parenthesis. One written inside the
    // parentheses is an argument clause instead and is printed by clause().
    if (f.null_treatment) s(*f.null_treatment == NullTreatment::Ignore ? " IGNORE NULLS" : " RESPECT NULLS");
    if (f.over) {
      s(" OVER ");
      window_ref(*f.over);
    }
  }
  void node(const FunctionCall& n) { call(n); }
  // A named window prints without parentheses, as in OVER w. OVER (w) is a different form: a
  // specification whose base is w.
  void window_ref(const WindowRef& w) {
    if (w.kind == WindowRef::Kind::Named) ident(w.name);
    else window_spec(w.spec);
  }
  void window_spec(const WindowSpec& w) {
    s("(");
    bool space = false;
    // Puts a space before each part except the first, whichever parts are present. With none at
    // all the result is (), as OVER () needs.
    auto sep = [&] {
      if (space) s(" ");
      space = true;
    };
    if (w.base) {
      sep();
      ident(*w.base);
    }
    if (!w.partition_by.empty()) {
      sep();
      s("PARTITION BY ");
      exprs(w.partition_by);
    }
    if (!w.order_by.empty()) {
      sep();
      s("ORDER BY ");
      order_items(w.order_by);
    }
    if (w.frame) {
      sep();
      const WindowFrame& f = *w.frame;
      s(f.units == FrameUnits::Rows ? "ROWS " : f.units == FrameUnits::Range ? "RANGE " : "GROUPS ");
      // A frame without an end uses the short form with a start alone; BETWEEN is written only
      // when both bounds are there.
      if (f.end) {
        s("BETWEEN ");
        bound(f.start);
        s(" AND ");
        bound(*f.end);
      } else {
        bound(f.start);
      }
      keyed_text(" EXCLUDE ", f.exclude);
    }
    s(")");
  }
  void bound(const FrameBound& b) {
    if (b.kind == FrameBound::Kind::CurrentRow) {
      s("CURRENT ROW");
      return;
    }
    // A missing offset means UNBOUNDED, not zero. CURRENT ROW has returned by now, so an offset
    // stored on it is never read.
    if (b.offset) expr(*b.offset);
    else s("UNBOUNDED");
    s(b.kind == FrameBound::Kind::Preceding ? " PRECEDING" : " FOLLOWING");
  }
  void node(const Case& n) {
    s("CASE");
    // With an operand this is CASE x WHEN 1 THEN ..., without one CASE WHEN x = 1 THEN ....
    keyed(" ", n.operand);
    for (const CaseWhen& w : n.whens) {
      s(" WHEN ");
      expr(*w.condition);
      s(" THEN ");
      expr(*w.result);
    }
    keyed(" ELSE ", n.else_result);
    s(" END");
  }
  void node(const Cast& n) {
    // The operand gets no parentheses, and :: binds tightly: a sum must be held in a Nested node,
    // or only its last term would be cast when read back. A format is printed in the call forms
    // below, not here.
    if (n.kind == CastKind::DoubleColon) {
      expr(*n.expr);
      s("::");
      type(n.type);
      return;
    }
    s(n.kind == CastKind::Cast ? "CAST(" : n.kind == CastKind::TryCast ? "TRY_CAST(" : "SAFE_CAST(");
    expr(*n.expr);
    s(" AS ");
    type(n.type);
    keyed(" FORMAT ", n.format);
    s(")");
  }
  // Covers three argument orders: type before value, value USING character set, and value before
  // type. With the value first, a character set takes precedence over a type.
  void node(const Convert& n) {
    s(n.is_try ? "TRY_CONVERT(" : "CONVERT(");
    if (n.type_first) {
      type(*n.type);
      s(", ");
      expr(*n.expr);
    } else {
      expr(*n.expr);
      if (n.charset) {
        s(" USING ");
        name(*n.charset);
      } else if (n.type) {
        s(", ");
        type(*n.type);
      }
    }
    // Styles close the argument list in each of the orders, so a type-first call with one style
    // reads CONVERT(type, value, style).
    for (const Expr& st : n.styles) {
      s(", ");
      expr(st);
    }
    s(")");
  }
  void node(const AtTimeZone& n) {
    expr(*n.timestamp);
    s(" AT TIME ZONE ");
    expr(*n.zone);
  }
  void node(const Extract& n) {
    s("EXTRACT(");
    field(n.field);
    s(n.comma ? ", " : " FROM ");
    expr(*n.expr);
    s(")");
  }
  void node(const CeilFloor& n) {
    // Uses the stored function name, so the CEIL and CEILING spellings survive. A field after TO
    // takes precedence over a scale.
    s(n.spelling);
    s("(");
    expr(*n.expr);
    if (n.to_field) {
      s(" TO ");
      field(*n.to_field);
    } else if (n.scale) {
      s(", ");
      expr(*n.scale);
    }
    s(")");
  }
  void node(const Position& n) {
    s("POSITION(");
    expr(*n.expr);
    s(" IN ");
    expr(*n.in);
    s(")");
  }
  void node(const Substring& n) {
    s("SUBSTRING(");
    expr(*n.expr);
    // The comma form and the keyword form differ in what may be left out: with keywords the start
    // can be absent, giving SUBSTRING(x FOR 3).
    if (n.comma) {
      keyed(", ", n.from);
      keyed(", ", n.for_);
    } else {
      keyed(" FROM ", n.from);
      keyed(" FOR ", n.for_);
    }
    s(")");
  }
  void node(const Trim& n) {
    s("TRIM(");
    switch (n.where) {
      case TrimWhere::None: break;
      case TrimWhere::Both: s("BOTH "); break;
      case TrimWhere::Leading: s("LEADING "); break;
      case TrimWhere::Trailing: s("TRAILING "); break;
    }
    if (n.what) {
      expr(*n.what);
      s(" ");
    }
    // FROM is needed as soon as a side or a trim string stands before the operand, as in TRIM(BOTH
    // FROM x). A plain TRIM(x) must not have it.
    if (n.what || n.where != TrimWhere::None) s("FROM ");
    expr(*n.expr);
    // Characters given after the operand are the comma form, TRIM(x, 'ab'), separate from the
    // string placed before FROM.
    for (const Expr& c : n.characters) {
      s(", ");
      expr(c);
    }
    s(")");
  }
  void node(const Overlay& n) {
    s("OVERLAY(");
    expr(*n.expr);
    s(" PLACING ");
    expr(*n.placing);
    s(" FROM ");
    expr(*n.from);
    keyed(" FOR ", n.for_);
    s(")");
  }
  void node(const Collate& n) {
    expr(*n.expr);
    s(" COLLATE ");
    name(n.collation);
  }
  void node(const MatchAgainst& n) {
    s("MATCH (");
    list(n.columns, ", ", [&](const ObjectName& c) { name(c); });
    s(") AGAINST (");
    value(n.against);
    keyed_text(" ", n.modifier);
    s(")");
  }
  void node(const Prior& n) {
    s("PRIOR ");
    expr(*n.expr);
  }
  void node(const OuterJoinMarker& n) {
    expr(*n.expr);
    s(" (+)");
  }
  void node(const Lambda& n) {
    // The parentheses depend on the flag and not on the number of parameters, so (x) -> x + 1 and
    // x -> x + 1 both keep their form.
    if (n.parenthesized) s("(");
    idents(n.params);
    if (n.parenthesized) s(")");
    s(" -> ");
    expr(*n.body);
  }
  // Carries the parentheses of a grouped expression. Code that rewrites a tree must keep this
  // node, or add one, wherever operator strength alone would regroup the operands.
  void node(const Nested& n) {
    s("(");
    expr(*n.expr);
    s(")");
  }
  // With a single item this prints the same text as a Nested node, so the two cannot be told apart
  // from the output.
  void node(const Tuple& n) {
    s("(");
    exprs(n.items);
    s(")");
  }
  void node(const ArrayLiteral& n) {
    s(n.keyword ? "ARRAY[" : "[");
    exprs(n.items);
    s("]");
  }
  void node(const StructLiteral& n) {
    s("STRUCT");
    // The declared fields are the optional type part: STRUCT<a INT>(1) with them, STRUCT(1)
    // without.
    if (!n.declared_fields.empty()) {
      s("<");
      struct_fields(n.declared_fields);
      s(">");
    }
    s("(");
    exprs(n.values);
    s(")");
  }
  void node(const Named& n) {
    // A name alone is the NAME e of a call that makes an element.
    if (!n.expr) {
      s("NAME ");
      ident(n.name);
      return;
    }
    expr(*n.expr);
    s(" AS ");
    ident(n.name);
  }
  // Keys here are identifiers with their own quoting, whereas the keys of a map literal are full
  // expressions.
  void node(const Dictionary& n) {
    s("{");
    list(n.entries, ", ", [&](const DictionaryEntry& e) {
      ident(e.key);
      s(": ");
      expr(*e.value);
    });
    s("}");
  }
  void node(const MapLiteral& n) {
    s("MAP {");
    list(n.entries, ", ", [&](const MapEntry& e) {
      expr(*e.key);
      s(": ");
      expr(*e.value);
    });
    s("}");
  }
  void sets(std::string_view head, const std::vector<std::vector<Expr>>& sets) {
    s(head);
    s(" (");
    list(sets, ", ", [&](const std::vector<Expr>& set) {
      // A set of one column needs no parentheses, while a larger or empty one does: the sets {a},
      // {b, c} and {} print as (a, (b, c), ()) after the keyword. The empty set is the grand total
      // and must stay visible.
      if (set.size() == 1) {
        expr(set[0]);
        return;
      }
      s("(");
      exprs(set);
      s(")");
    });
    s(")");
  }
  void node(const GroupingSets& n) { sets("GROUPING SETS", n.sets); }
  void node(const Cube& n) { sets("CUBE", n.sets); }
  void node(const Rollup& n) { sets("ROLLUP", n.sets); }
  // The chain is applied left to right onto the root: subscript 1, field b and slice 2 to 3 on a
  // give a[1].b[2:3].
  void node(const CompoundFieldAccess& n) {
    expr(*n.root);
    for (const AccessElement& el : n.chain) {
      switch (el.kind) {
        case AccessElement::Kind::Dot:
          s(".");
          ident(el.field);
          break;
        case AccessElement::Kind::Subscript:
          s("[");
          expr(*el.index);
          s("]");
          break;
        case AccessElement::Kind::Slice:
          s("[");
          // Each side of a slice may be absent while the first colon always stays. With only a
          // stride of 2 the pieces are [, :, :2 and ], which make [::2].
          if (el.index) expr(*el.index);
          s(":");
          if (el.upper) expr(*el.upper);
          keyed(":", el.stride);
          s("]");
          break;
      }
    }
  }
  void node(const JsonAccess& n) {
    expr(*n.value);
    bool first = true;
    for (const JsonPathElement& el : n.path) {
      if (el.kind == JsonPathElement::Kind::Bracket) {
        s("[");
        expr(*el.index);
        s("]");
      } else {
        // Only the very first path step takes a colon: v:a.b. A leading bracket uses up that place
        // as well, so a key after it gets a dot: v[0].a.
        s(first ? ":" : ".");
        ident(el.key);
      }
      first = false;
    }
  }
  // Links go through call(), so each one can have its own filter, window and other trailing
  // clauses.
  void node(const MethodCall& n) {
    expr(*n.expr);
    for (const FunctionCall& f : n.chain) {
      s(".");
      call(f);
    }
  }

  // --- queries ---
  void order_item(const OrderByItem& o) {
    expr(o.expr);
    // Three states: unset prints nothing, so a direction left to the default is not turned into an
    // explicit ASC. The order of nulls on the next line works alike.
    if (o.asc) s(*o.asc ? " ASC" : " DESC");
    if (o.nulls_first) s(*o.nulls_first ? " NULLS FIRST" : " NULLS LAST");
  }
  void order_items(const std::vector<OrderByItem>& items) {
    list(items, ", ", [&](const OrderByItem& o) { order_item(o); });
  }

  // The counterpart of expr() for queries, with the same rule: nested queries come through here
  // and not through query_inner. The text has no outer parentheses.
  void query(const Query& q) {
    vernatic::maybe_grow([&] { query_inner(q); });
  }
  void query_inner(const Query& q) {
    if (q.with) {
      s(q.with->recursive ? "WITH RECURSIVE " : "WITH ");
      list(q.with->ctes, ", ", [&](const Cte& c) {
        ident(c.alias);
        if (!c.columns.empty()) {
          s(" (");
          list(c.columns, ", ", [&](const CteColumn& col) {
            ident(col.name);
            if (col.type) {
              s(" ");
              type(*col.type);
            }
          });
          s(")");
        }
        s(" AS ");
        // Unset leaves the choice to the database and prints nothing; true and false are both
        // explicit requests.
        if (c.materialized) s(*c.materialized ? "MATERIALIZED " : "NOT MATERIALIZED ");
        s("(");
        query(*c.query);
        s(")");
      });
      s(" ");
    }
    set_expr(q.body);
    if (!q.order_by.empty()) {
      s(" ORDER BY ");
      order_items(q.order_by);
    }
    if (q.limit_all) s(" LIMIT ALL");
    if (q.limit) {
      s(" LIMIT ");
      // The comma form puts the offset first: offset 5 and limit 10 print as LIMIT 5, 10. The flag
      // also suppresses the OFFSET clause further down, so the offset is not printed twice.
      if (q.limit_comma && q.offset) {
        expr(q.offset->value);
        s(", ");
      }
      expr(*q.limit);
      if (q.limit_percent) s("%");
    }
    if (q.rows_examined) {
      // Without a row limit this clause has to open the LIMIT itself: LIMIT 10 ROWS EXAMINED 100
      // against LIMIT ROWS EXAMINED 100.
      s(q.limit ? " ROWS EXAMINED " : " LIMIT ROWS EXAMINED ");
      expr(*q.rows_examined);
    }
    // BY continues the LIMIT just written, as in LIMIT 2 BY a, and so has to come before OFFSET.
    if (!q.limit_by.empty()) {
      s(" BY ");
      exprs(q.limit_by);
    }
    if (q.offset && !q.limit_comma) {
      s(" OFFSET ");
      expr(q.offset->value);
      keyed_text(" ", q.offset->rows);
    }
    if (q.fetch) {
      const Fetch& f = *q.fetch;
      s(f.first ? " FETCH FIRST " : " FETCH NEXT ");
      // The count may be left out, and FETCH FIRST ROW ONLY then results. PERCENT belongs to the
      // count and is not printed without it.
      if (f.quantity) {
        expr(*f.quantity);
        s(f.percent ? " PERCENT " : " ");
      }
      s(f.rows_plural ? "ROWS" : "ROW");
      s(f.with_ties ? " WITH TIES" : " ONLY");
    }
    for (const LockClause& l : q.locks) {
      s(" ");
      s(l.text);
    }
    keyed_text(" ", q.for_clause);
    if (!q.settings.empty()) {
      s(" SETTINGS ");
      list(q.settings, ", ", [&](const Setting& st) {
        ident(st.name);
        s(" = ");
        expr(st.value);
      });
    }
    if (q.format) {
      s(" FORMAT ");
      ident(*q.format);
    }
  }

  void set_expr(const SetExpr& b) {
    // Dispatches to the body overloads, again with a chance to grow the stack. Set operations
    // recurse on their left side too, so a long chain of UNIONs goes one level deeper per branch.
    vernatic::maybe_grow([&] { std::visit([&](const auto& n) { body(n); }, b.node); });
  }
  void body(const std::monostate&) {}
  void body(const Select& n) { select(n); }
  // Here a query in parentheses is an operand, which keeps its own ORDER BY and LIMIT apart from
  // those of the enclosing query.
  void body(const QueryBody& n) {
    s("(");
    query(*n.query);
    s(")");
  }
  // Grouping is not worked out from operator strength: a UNION (b INTERSECT c) keeps its
  // parentheses only because the right side is a QueryBody.
  void body(const SetOperation& n) {
    set_expr(*n.left);
    switch (n.op) {
      case SetOperator::Union: s(" UNION"); break;
      case SetOperator::Intersect: s(" INTERSECT"); break;
      case SetOperator::Except: s(" EXCEPT"); break;
      case SetOperator::Minus: s(" MINUS"); break;
    }
    switch (n.quantifier) {
      case SetQuantifier::None: break;
      case SetQuantifier::All: s(" ALL"); break;
      case SetQuantifier::Distinct: s(" DISTINCT"); break;
      case SetQuantifier::ByName: s(" BY NAME"); break;
      case SetQuantifier::AllByName: s(" ALL BY NAME"); break;
      case SetQuantifier::DistinctByName: s(" DISTINCT BY NAME"); break;
    }
    s(" ");
    set_expr(*n.right);
  }
  void body(const Values& n) {
    s("VALUES ");
    list(n.rows, ", ", [&](const std::vector<Expr>& row) {
      // The ROW keyword is one flag for the whole clause, so rows cannot mix the forms: VALUES
      // ROW(1, 2), ROW(3, 4).
      s(n.explicit_row ? "ROW(" : "(");
      exprs(row);
      s(")");
    });
  }
  // A full statement can stand where a query body does, such as an INSERT inside a WITH item.
  // Printing thus loops from statement to query and back.
  void body(const StatementBody& n) { statement(*n.statement); }
  void body(const TableStatement& n) {
    s(n.only ? "TABLE ONLY " : "TABLE ");
    name(n.name);
  }

  // Starts with a space and ends without one, so it fits both places where select() may call it.
  void top(const Top& t) {
    s(" TOP ");
    if (t.quantity) {
      if (t.parenthesized) s("(");
      expr(*t.quantity);
      if (t.parenthesized) s(")");
    }
    if (t.percent) s(" PERCENT");
    if (t.with_ties) s(" WITH TIES");
  }

  void select(const Select& n) {
    s("SELECT");
    // The flag decides between SELECT TOP 5 DISTINCT a and SELECT DISTINCT TOP 5 a. This test and
    // the one after the modifiers exclude each other, so the clause appears once.
    if (n.top && n.top_before_distinct) top(*n.top);
    if (n.distinct) {
      switch (n.distinct->kind) {
        case Distinct::Kind::All: s(" ALL"); break;
        case Distinct::Kind::Distinct: s(" DISTINCT"); break;
        case Distinct::Kind::On:
          s(" DISTINCT ON (");
          exprs(n.distinct->on);
          s(")");
          break;
      }
    }
    for (const std::string& m : n.modifiers) keyed_text(" ", m);
    if (n.top && !n.top_before_distinct) top(*n.top);
    keyed_text(" ", n.value_table_mode);
    // The parts so far each led with their own space and ended without one; this single space
    // separates them from the items.
    s(" ");
    list(n.projection, ", ", [&](const SelectItem& i) { select_item(i); });
    if (n.into) {
      s(" INTO ");
      if (n.into->temporary) s("TEMPORARY ");
      if (n.into->unlogged) s("UNLOGGED ");
      if (n.into->table) s("TABLE ");
      // The target is either a table name or a list of variables, and the name is ignored once
      // there are variables. Variables print as stored.
      if (n.into->variables.empty()) name(n.into->name);
      else list(n.into->variables, ", ", [&](const std::string& v) { s(v); });
    }
    if (!n.from.empty()) {
      s(" FROM ");
      list(n.from, ", ", [&](const TableWithJoins& t) { table_with_joins(t); });
    }
    for (const LateralView& lv : n.lateral_views) {
      s(lv.outer ? " LATERAL VIEW OUTER " : " LATERAL VIEW ");
      expr(lv.expr);
      if (!lv.view_name.parts.empty()) {
        s(" ");
        name(lv.view_name);
      }
      if (!lv.columns.empty()) {
        s(" AS ");
        idents(lv.columns);
      }
    }
    keyed(" PREWHERE ", n.prewhere);
    keyed(" WHERE ", n.selection);
    // The hierarchical clause has its place between WHERE and GROUP BY.
    if (n.connect_by) connect_by(*n.connect_by);
    if (n.group_by) {
      const GroupBy& g = *n.group_by;
      s(" GROUP BY ");
      // GROUP BY ALL replaces the expression list and DISTINCT, but grouping sets and modifiers
      // are still appended after it.
      if (g.all) s("ALL");
      else {
        if (g.distinct) s("DISTINCT ");
        exprs(g.exprs);
      }
      keyed(" ", g.grouping_sets);
      for (const std::string& m : g.modifiers) {
        s(" ");
        s(m);
      }
    }
    if (!n.cluster_by.empty()) {
      s(" CLUSTER BY ");
      exprs(n.cluster_by);
    }
    if (!n.distribute_by.empty()) {
      s(" DISTRIBUTE BY ");
      exprs(n.distribute_by);
    }
    if (!n.sort_by.empty()) {
      s(" SORT BY ");
      order_items(n.sort_by);
    }
    keyed(" HAVING ", n.having);
    // Kept in a lambda because WINDOW can stand before or after QUALIFY; the flag is tested both
    // ways below, so exactly one of the two calls runs.
    auto windows = [&] {
      if (n.named_windows.empty()) return;
      s(" WINDOW ");
      list(n.named_windows, ", ", [&](const NamedWindow& w) {
        ident(w.name);
        s(" AS ");
        window_ref(w.window);
      });
    };
    if (n.window_before_qualify) windows();
    keyed(" QUALIFY ", n.qualify);
    if (!n.window_before_qualify) windows();
  }
  void connect_by(const ConnectBy& c) {
    // START WITH may be written on either side of CONNECT BY, and start_first selects one of the
    // two calls.
    auto start = [&] {
      if (!c.start_with) return;
      s(" START WITH ");
      expr(*c.start_with);
    };
    if (c.start_first) start();
    s(c.nocycle ? " CONNECT BY NOCYCLE " : " CONNECT BY ");
    exprs(c.relationships);
    if (!c.start_first) start();
  }

  void wildcard_options(const WildcardOptions& o) {
    if (o.ilike) {
      s(" ILIKE ");
      value(*o.ilike);
    }
    // The form is stored apart from the names so that EXCLUDE a and EXCLUDE (a) stay distinct. Any
    // other form prints no EXCLUDE at all, whatever names are stored.
    if (o.exclude_form == WildcardOptions::ExcludeForm::Single) {
      s(" EXCLUDE ");
      idents(o.exclude);
    } else if (o.exclude_form == WildcardOptions::ExcludeForm::List) {
      s(" EXCLUDE (");
      idents(o.exclude);
      s(")");
    }
    if (!o.except.empty()) {
      s(o.except_parenthesized ? " EXCEPT (" : " EXCEPT ");
      idents(o.except);
      if (o.except_parenthesized) s(")");
    }
    // Decided by a flag and not by the list, unlike RENAME and EXCEPT, which go by whether their
    // lists are empty.
    if (o.has_replace) {
      s(" REPLACE (");
      list(o.replace, ", ", [&](const WildcardOptions::Replacement& r) {
        expr(r.expr);
        s(r.as_keyword ? " AS " : " ");
        ident(r.column);
      });
      s(")");
    }
    if (!o.rename.empty()) {
      s(o.rename_parenthesized ? " RENAME (" : " RENAME ");
      list(o.rename, ", ", [&](const WildcardOptions::Rename& r) {
        ident(r.name);
        s(" AS ");
        ident(r.alias);
      });
      if (o.rename_parenthesized) s(")");
    }
  }

  void select_item(const SelectItem& i) {
    switch (i.kind) {
      case SelectItem::Kind::Expr: expr(i.expr); return;
      case SelectItem::Kind::ExprWithAlias:
        expr(i.expr);
        // Keeps an alias written without AS as it was: a b and not a AS b.
        s(i.as_keyword ? " AS " : " ");
        ident(i.alias);
        return;
      case SelectItem::Kind::QualifiedWildcard:
        // What stands before .* can be an expression, such as a composite value in parentheses, as
        // well as a plain table name.
        if (i.expr_qualifier) expr(i.expr);
        else name(i.qualifier);
        s(".*");
        wildcard_options(i.options);
        return;
      case SelectItem::Kind::Wildcard:
        s("*");
        wildcard_options(i.options);
        return;
    }
  }

  void alias(const std::optional<TableAlias>& a) {
    if (!a) return;
    s(a->as_keyword ? " AS " : " ");
    ident(a->name);
    // A column list attaches directly to the alias, as in AS t(a, b), and a column can add its
    // type: AS t(a INT, b TEXT).
    if (!a->columns.empty()) {
      s("(");
      list(a->columns, ", ", [&](const TableAliasColumn& c) {
        ident(c.name);
        if (c.type) {
          s(" ");
          type(*c.type);
        }
      });
      s(")");
    }
  }

  void function_args(const std::vector<FunctionArg>& args) {
    s("(");
    list(args, ", ", [&](const FunctionArg& a) { arg(a); });
    s(")");
  }

  // Source tables of PIVOT, UNPIVOT and MATCH_RECOGNIZE return here for their inner table, so
  // stacked operators also get the stack check at each level.
  void table_factor(const TableFactor& f) {
    vernatic::maybe_grow([&] { std::visit([&](const auto& n) { factor(n); }, f.node); });
  }
  void factor(const std::monostate&) {}
  void factor(const NamedTable& t) {
    if (t.only) s("ONLY ");
    name(t.name);
    // An argument list that is present but empty still prints (), which keeps a table function
    // apart from a table name.
    if (t.args) function_args(*t.args);
    if (!t.partitions.empty()) {
      s(" PARTITION (");
      idents(t.partitions);
      s(")");
    }
    if (t.version) {
      // Any other version kind prints its expression after a space with no keywords, so the
      // expression must contain the whole clause.
      if (t.version->kind == TableVersion::Kind::ForSystemTimeAsOf) s(" FOR SYSTEM_TIME AS OF ");
      else s(" ");
      expr(t.version->expr);
    }
    if (t.with_ordinality) s(" WITH ORDINALITY");
    // The position matters: partitions, version and ordinality precede the alias, while FINAL, the
    // hints and the sample follow it.
    alias(t.alias);
    if (t.final) s(" FINAL");
    for (const std::string& h : t.index_hints) {
      s(" ");
      s(h);
    }
    if (!t.hints.empty()) {
      s(" WITH (");
      exprs(t.hints);
      s(")");
    }
    if (t.sample) sample(*t.sample);
  }
  void sample(const TableSample& t) {
    s(t.sample_keyword ? " SAMPLE" : " TABLESAMPLE");
    keyed_text(" ", t.method);
    // Bucket sampling and a plain quantity exclude each other, with the bucket tested first. A
    // bucket needs its total as well, since that is dereferenced without a test.
    if (t.bucket) {
      s(" (BUCKET ");
      expr(*t.bucket);
      s(" OUT OF ");
      expr(*t.bucket_total);
      keyed(" ON ", t.bucket_on);
      s(")");
    } else if (t.quantity) {
      s(t.parenthesized ? " (" : " ");
      expr(*t.quantity);
      keyed_text(" ", t.unit);
      if (t.parenthesized) s(")");
    }
    if (t.seed) {
      s(" ");
      // The keyword is stored because dialects name it differently, for example REPEATABLE or
      // SEED.
      s(t.seed_keyword);
      s(" (");
      expr(*t.seed);
      s(")");
    }
    keyed(" OFFSET ", t.offset);
  }
  void factor(const DerivedTable& t) {
    if (t.lateral) s("LATERAL ");
    s("(");
    query(*t.subquery);
    s(")");
    alias(t.alias);
  }
  void factor(const TableFunctionFactor& t) {
    s("TABLE(");
    expr(t.expr);
    s(")");
    alias(t.alias);
  }
  void factor(const FunctionFactor& t) {
    if (t.lateral) s("LATERAL ");
    name(t.name);
    function_args(t.args);
    if (t.with_ordinality) s(" WITH ORDINALITY");
    alias(t.alias);
  }
  void factor(const UnnestFactor& t) {
    s(t.rows_from ? "ROWS FROM (" : "UNNEST(");
    exprs(t.arrays);
    s(")");
    if (t.with_ordinality) s(" WITH ORDINALITY");
    alias(t.alias);
    // WITH OFFSET comes after the table alias and can have an alias of its own, as in UNNEST(a) AS
    // x WITH OFFSET AS i. WITH ORDINALITY goes before the alias.
    if (t.with_offset) {
      s(" WITH OFFSET");
      if (t.offset_alias) {
        s(" AS ");
        ident(*t.offset_alias);
      }
    }
  }
  void factor(const JsonTableFactor& t) {
    // One node serves both functions, but their arguments are in opposite order: XMLTABLE has the
    // path first and the document after PASSING, JSON_TABLE the document first and then the path.
    if (t.xml) {
      s("XMLTABLE(");
      if (!t.xml_namespaces.empty()) {
        s(t.xml_namespaces);
        s(", ");
      }
      value(t.path);
      s(" PASSING ");
      expr(t.json);
    } else {
      s("JSON_TABLE(");
      expr(t.json);
      s(", ");
      value(t.path);
    }
    // XMLTABLE lists its columns without parentheses. The closing text after the list must match:
    // one parenthesis for XML, two for JSON.
    s(t.xml ? " COLUMNS " : " COLUMNS (");
    list(t.columns, ", ", [&](const JsonTableColumn& c) {
      ident(c.name);
      // An ordinality column consists of its name and these words, so the lambda returns before
      // type, path and tail.
      if (c.for_ordinality) {
        s(" FOR ORDINALITY");
        return;
      }
      if (c.type) {
        s(" ");
        type(*c.type);
      }
      if (c.path) {
        s(" PATH ");
        value(*c.path);
      }
      keyed_text(" ", c.tail);
    });
    s(t.xml ? ")" : "))");
    alias(t.alias);
  }
  void factor(const NestedJoin& t) {
    s("(");
    table_with_joins(*t.table);
    s(")");
    alias(t.alias);
  }
  void aliased(const ExprWithAlias& e) {
    expr(e.expr);
    if (e.alias) {
      s(" AS ");
      ident(*e.alias);
    }
  }
  void factor(const PivotFactor& p) {
    // The source prints first and the operator follows it, so a pivot over a pivot reads left to
    // right as t PIVOT(...) PIVOT(...).
    table_factor(*p.source);
    s(" PIVOT(");
    list(p.aggregates, ", ", [&](const ExprWithAlias& a) { aliased(a); });
    s(" FOR ");
    // A single column stands bare after FOR; several form a parenthesized list, FOR (a, b) IN
    // (...).
    if (p.value_column.size() == 1) {
      expr(p.value_column[0]);
    } else {
      s("(");
      exprs(p.value_column);
      s(")");
    }
    s(" IN (");
    switch (p.value_source) {
      case PivotFactor::Source::List: list(p.values, ", ", [&](const ExprWithAlias& a) { aliased(a); }); break;
      case PivotFactor::Source::Any:
        s("ANY");
        if (!p.any_order_by.empty()) {
          s(" ORDER BY ");
          order_items(p.any_order_by);
        }
        break;
      case PivotFactor::Source::Subquery: query(*p.subquery); break;
    }
    s(")");
    if (p.default_on_null) {
      s(" DEFAULT ON NULL (");
      expr(*p.default_on_null);
      s(")");
    }
    s(")");
    alias(p.alias);
  }
  void factor(const UnpivotFactor& u) {
    table_factor(*u.source);
    s(" UNPIVOT");
    // Null handling goes between the keyword and the parenthesis, as in UNPIVOT INCLUDE
    // NULLS(...).
    keyed_text(" ", u.nulls);
    s("(");
    ident(u.value);
    s(" FOR ");
    ident(u.name);
    s(" IN (");
    list(u.columns, ", ", [&](const ExprWithAlias& a) { aliased(a); });
    // Closes the IN list and the UNPIVOT together.
    s("))");
    alias(u.alias);
  }
  void factor(const MatchRecognizeFactor& m) {
    table_factor(*m.source);
    s(" MATCH_RECOGNIZE(");
    bool space = false;
    auto sep = [&] {
      if (space) s(" ");
      space = true;
    };
    if (!m.partition_by.empty()) {
      sep();
      s("PARTITION BY ");
      exprs(m.partition_by);
    }
    if (!m.order_by.empty()) {
      sep();
      s("ORDER BY ");
      order_items(m.order_by);
    }
    if (!m.measures.empty()) {
      sep();
      s("MEASURES ");
      list(m.measures, ", ", [&](const Measure& me) {
        expr(me.expr);
        s(" AS ");
        ident(me.alias);
      });
    }
    if (!m.rows_per_match.empty()) {
      sep();
      s(m.rows_per_match);
    }
    if (!m.after_match_skip.empty()) {
      sep();
      s("AFTER MATCH SKIP ");
      s(m.after_match_skip);
    }
    // PATTERN is the one part written unconditionally, and something therefore always precedes
    // DEFINE. That lets DEFINE use a fixed leading space in place of sep().
    sep();
    s("PATTERN (");
    s(m.pattern);
    s(")");
    if (!m.define.empty()) {
      s(" DEFINE ");
      list(m.define, ", ", [&](const SymbolDefinition& d) {
        ident(d.symbol);
        s(" AS ");
        expr(d.definition);
      });
    }
    s(")");
    alias(m.alias);
  }

  // Begins with a space so that it can follow a table directly; the to_sql overload for a single
  // join cuts that space off again.
  void join(const Join& j) {
    s(" ");
    if (j.global) s("GLOBAL ");
    // NATURAL is stored as a kind of constraint although it is written before the join operator.
    // For that reason the switch after the relation prints nothing for it.
    if (j.constraint.kind == JoinConstraint::Kind::Natural) s("NATURAL ");
    s(join_operator_text(j.op));
    s(" ");
    table_factor(j.relation);
    if (j.match_condition) {
      s(" MATCH_CONDITION (");
      expr(*j.match_condition);
      s(")");
    }
    switch (j.constraint.kind) {
      case JoinConstraint::Kind::On:
        s(" ON ");
        expr(j.constraint.on);
        break;
      case JoinConstraint::Kind::Using:
        s(" USING (");
        list(j.constraint.using_columns, ", ", [&](const ObjectName& n) { name(n); });
        s(")");
        break;
      default: break;
    }
  }
  void table_with_joins(const TableWithJoins& t) {
    table_factor(t.relation);
    for (const Join& j : t.joins) join(j);
  }

  // --- statements ---
  void assignment(const Assignment& a) {
    // The parenthesized form sets several columns from one value, (a, b) = (SELECT ...). Without
    // the flag only the first target is printed.
    if (a.parenthesized) {
      s("(");
      list(a.targets, ", ", [&](const ObjectName& n) { name(n); });
      s(")");
    } else if (!a.targets.empty()) {
      name(a.targets[0]);
    }
    s(" = ");
    expr(a.value);
  }
  void assignments(const std::vector<Assignment>& as) {
    list(as, ", ", [&](const Assignment& a) { assignment(a); });
  }
  // WHERE, RETURNING, ORDER BY and LIMIT, the tail UPDATE and DELETE share.
  template <typename N>
  void dml_tail(const N& n) {
    // N may be any statement type with these four members. RETURNING is placed before ORDER BY and
    // LIMIT.
    keyed(" WHERE ", n.selection);
    returning(n.returning);
    if (!n.order_by.empty()) {
      s(" ORDER BY ");
      order_items(n.order_by);
    }
    keyed(" LIMIT ", n.limit);
  }
  void returning(const std::vector<SelectItem>& items) {
    if (items.empty()) return;
    s(" RETURNING ");
    list(items, ", ", [&](const SelectItem& i) { select_item(i); });
  }
  // The caller passes the words with their spaces, such as " ON DELETE ", so one helper serves
  // both events and an unset action prints nothing.
  void action(std::optional<ReferentialAction> a, std::string_view on) {
    if (!a) return;
    s(on);
    s(referential_action_text(*a));
  }

  // Adds no terminating semicolon. EXPLAIN and statement bodies inside queries come back through
  // here.
  void statement(const Statement& st) {
    vernatic::maybe_grow([&] { std::visit([&](const auto& n) { stmt(n); }, st.node); });
  }
  void stmt(const std::monostate&) {}
  void stmt(const Query& q) { query(q); }
  void stmt(const Insert& n) {
    // The verb is stored text, which lets REPLACE and similar forms share this node. OVERWRITE
    // takes the place of INTO when both are set.
    s(n.verb);
    if (n.overwrite) s(" OVERWRITE");
    else if (n.into) s(" INTO");
    if (n.table_keyword) s(" TABLE");
    s(" ");
    if (n.table_function) {
      s("FUNCTION ");
      expr(*n.table_function);
    } else {
      name(n.table);
    }
    if (n.alias) {
      s(" AS ");
      ident(*n.alias);
    }
    if (!n.partitions.empty()) {
      s(" PARTITION (");
      exprs(n.partitions);
      s(")");
    }
    if (!n.columns.empty()) {
      s(" (");
      idents(n.columns);
      s(")");
    }
    if (!n.overriding.empty()) {
      s(" OVERRIDING ");
      s(n.overriding);
      s(" VALUE");
    }
    // The row sources exclude each other in this order: DEFAULT VALUES, then SET, then a query.
    // VALUES rows arrive as a query as well, through its Values body.
    if (n.default_values) {
      s(" DEFAULT VALUES");
    } else if (!n.set_assignments.empty()) {
      s(" SET ");
      assignments(n.set_assignments);
    } else if (n.source) {
      s(" ");
      query(*n.source);
    }
    // A flag of its own decides, not whether there are assignments.
    if (n.has_on_duplicate) {
      s(" ON DUPLICATE KEY UPDATE ");
      assignments(n.on_duplicate);
    }
    if (n.on_conflict) {
      const OnConflict& c = *n.on_conflict;
      s(" ON CONFLICT");
      if (c.target == OnConflict::Target::Columns) {
        s(" (");
        idents(c.columns);
        s(")");
      } else if (c.target == OnConflict::Target::OnConstraint) {
        s(" ON CONSTRAINT ");
        name(c.constraint);
      }
      // DO NOTHING leaves any stored assignments and condition unprinted.
      if (c.do_nothing) {
        s(" DO NOTHING");
      } else {
        s(" DO UPDATE SET ");
        assignments(c.assignments);
        keyed(" WHERE ", c.selection);
      }
    }
    returning(n.returning);
  }
  void from_tables(const std::vector<TableWithJoins>& ts) {
    list(ts, ", ", [&](const TableWithJoins& t) { table_with_joins(t); });
  }
  void stmt(const Update& n) {
    s("UPDATE ");
    table_with_joins(n.table);
    // FROM may stand before or after SET, and before_set makes exactly one of the two tests
    // succeed.
    if (n.from && n.from->before_set) {
      s(" FROM ");
      from_tables(n.from->tables);
    }
    s(" SET ");
    assignments(n.assignments);
    if (n.from && !n.from->before_set) {
      s(" FROM ");
      from_tables(n.from->tables);
    }
    dml_tail(n);
  }
  void stmt(const Delete& n) {
    s("DELETE");
    // Names before FROM are the tables that lose rows in the multi-table form, DELETE a FROM a
    // JOIN b. Without the FROM keyword the table follows DELETE after a plain space.
    if (!n.tables.empty()) {
      s(" ");
      list(n.tables, ", ", [&](const ObjectName& t) { name(t); });
    }
    s(n.from_keyword ? " FROM " : " ");
    from_tables(n.from);
    if (!n.using_.empty()) {
      s(" USING ");
      from_tables(n.using_);
    }
    dml_tail(n);
  }
  void stmt(const Merge& n) {
    s(n.into ? "MERGE INTO " : "MERGE ");
    table_factor(n.table);
    s(" USING ");
    table_factor(n.source);
    s(" ON ");
    expr(n.on);
    for (const MergeClause& c : n.clauses) {
      switch (c.kind) {
        case MergeClause::Kind::Matched: s(" WHEN MATCHED"); break;
        case MergeClause::Kind::NotMatched: s(" WHEN NOT MATCHED"); break;
        case MergeClause::Kind::NotMatchedByTarget: s(" WHEN NOT MATCHED BY TARGET"); break;
        case MergeClause::Kind::NotMatchedBySource: s(" WHEN NOT MATCHED BY SOURCE"); break;
      }
      // The extra condition belongs to WHEN, so it has to precede THEN.
      keyed(" AND ", c.predicate);
      s(" THEN ");
      const MergeAction& a = c.action;
      switch (a.kind) {
        case MergeAction::Kind::Update:
          s("UPDATE SET ");
          assignments(a.assignments);
          break;
        case MergeAction::Kind::Delete: s("DELETE"); break;
        case MergeAction::Kind::Insert:
          s("INSERT");
          if (!a.columns.empty()) {
            s(" (");
            idents(a.columns);
            s(")");
          }
          // INSERT ROW takes the whole source row, so no values are printed with it.
          if (a.row) {
            s(" ROW");
          } else {
            s(" VALUES ");
            list(a.values, ", ", [&](const std::vector<Expr>& row) {
              s("(");
              exprs(row);
              s(")");
            });
          }
          break;
      }
    }
  }

  void column_option(const ColumnOption& o) {
    using K = ColumnOption::Kind;
    // The name prefixes the option it belongs to, as in CONSTRAINT c NOT NULL, and is possible for
    // each kind.
    if (o.constraint_name) {
      s("CONSTRAINT ");
      ident(*o.constraint_name);
      s(" ");
    }
    switch (o.kind) {
      case K::Null: s("NULL"); break;
      case K::NotNull: s("NOT NULL"); break;
      case K::Default:
        s("DEFAULT ");
        expr(*o.expr);
        break;
      case K::Unique:
        s(o.unique_key ? "UNIQUE KEY" : "UNIQUE");
        keyed_text(" ", o.text);
        break;
      case K::PrimaryKey:
        s("PRIMARY KEY");
        if (o.asc) s(*o.asc ? " ASC" : " DESC");
        keyed_text(" ", o.text);
        break;
      case K::Check:
        s("CHECK (");
        expr(*o.expr);
        s(")");
        break;
      case K::References:
        s("REFERENCES ");
        name(o.name);
        if (!o.columns.empty()) {
          s(" (");
          idents(o.columns);
          s(")");
        }
        action(o.on_delete, " ON DELETE ");
        action(o.on_update, " ON UPDATE ");
        break;
      case K::Comment:
        s("COMMENT ");
        s(o.text);
        break;
      case K::Collation:
        s("COLLATE ");
        name(o.name);
        break;
      case K::CharacterSet:
        s("CHARACTER SET ");
        name(o.name);
        break;
      case K::OnUpdate:
        s("ON UPDATE ");
        expr(*o.expr);
        break;
      // The stored text holds the opening words, and the expression gets its parentheses here. An
      // identity form without an expression prints as the text and the storage part.
      case K::Generated:
        s(o.text);
        if (o.expr) {
          s(" (");
          expr(*o.expr);
          s(")");
        }
        keyed_text(" ", o.storage);
        break;
      case K::AutoIncrement:
      case K::Identity:
      case K::Other: s(o.text); break;
    }
  }
  void column_def(const ColumnDef& c) {
    ident(c.name);
    // A column without a type is allowed, and its options then follow the name directly.
    if (c.type) {
      s(" ");
      type(*c.type);
    }
    for (const ColumnOption& o : c.options) {
      s(" ");
      column_option(o);
    }
  }
  void index_columns(const std::vector<IndexColumn>& cols) {
    s("(");
    list(cols, ", ", [&](const IndexColumn& c) {
      // An expression gets a pair of parentheses inside those of the list, so lower(a) prints as
      // ((lower(a))). A named column can have a prefix length instead: (a(10) DESC).
      if (c.expr) {
        s("(");
        expr(*c.expr);
        s(")");
      } else {
        ident(c.name);
      }
      if (c.length) {
        s("(");
        num(*c.length);
        s(")");
      }
      if (c.asc) s(*c.asc ? " ASC" : " DESC");
    });
    s(")");
  }
  void table_constraint(const TableConstraint& c) {
    using K = TableConstraint::Kind;
    if (c.name) {
      s("CONSTRAINT ");
      ident(*c.name);
      s(" ");
    }
    // Ends with a space even if keyword and name are both absent, because the column list always
    // follows: UNIQUE (a) or UNIQUE KEY k (a).
    auto keyword_and_name = [&] {
      keyed_text(" ", c.index_keyword);
      if (c.index_name) {
        s(" ");
        ident(*c.index_name);
      }
      s(" ");
    };
    switch (c.kind) {
      case K::PrimaryKey:
        s("PRIMARY KEY");
        keyword_and_name();
        index_columns(c.columns);
        break;
      case K::ForeignKey:
        s("FOREIGN KEY");
        keyword_and_name();
        index_columns(c.columns);
        s(" REFERENCES ");
        name(c.foreign_table);
        if (!c.referred_columns.empty()) {
          s(" (");
          idents(c.referred_columns);
          s(")");
        }
        action(c.on_delete, " ON DELETE ");
        action(c.on_update, " ON UPDATE ");
        break;
      case K::Unique:
        s("UNIQUE");
        keyword_and_name();
        index_columns(c.columns);
        break;
      case K::Check:
        s("CHECK (");
        expr(*c.check);
        s(")");
        break;
      // For these kinds the keyword is not optional, so INDEX is used when none was stored; a
      // stored KEY is kept.
      case K::Index:
      case K::FullText:
      case K::Spatial:
        if (c.kind == K::FullText) s("FULLTEXT ");
        if (c.kind == K::Spatial) s("SPATIAL ");
        s(c.index_keyword.empty() ? "INDEX" : c.index_keyword);
        if (c.index_name) {
          s(" ");
          ident(*c.index_name);
        }
        s(" ");
        index_columns(c.columns);
        break;
    }
    keyed_text(" ", c.characteristics);
  }
  void options(const std::vector<SqlOption>& opts) {
    for (const SqlOption& o : opts) {
      s(" ");
      s(o.text);
    }
  }
  void stmt(const CreateTable& n) {
    s("CREATE");
    if (n.or_replace) s(" OR REPLACE");
    keyed_text(" ", n.temporary);
    if (n.external) s(" EXTERNAL");
    if (n.transient) s(" TRANSIENT");
    s(" TABLE ");
    if (n.if_not_exists) s("IF NOT EXISTS ");
    name(n.name);
    if (n.like) {
      s(" LIKE ");
      name(*n.like);
    }
    // A flag tells an element list from no list, since CREATE TABLE t AS SELECT ... has no
    // parentheses whereas an empty list does.
    if (n.has_element_list) {
      s(" (");
      bool first = true;
      // Writes the LIKE elements that stood after exactly that many columns. With columns a and b
      // and a LIKE at 1, the calls for 0, 1 and 2 give (a, LIKE t, b). It shares first with the
      // other loops, so the commas stay right even when LIKE opens the list.
      const auto likes_at = [&](std::size_t at) {
        for (const TableLike& l : n.like_elements)
          if (l.after_columns == at) {
            if (!first) s(", ");
            first = false;
            s("LIKE ");
            name(l.table);
            keyed_text(" ", l.options);
          }
      };
      for (std::size_t i = 0; i < n.columns.size(); ++i) {
        likes_at(i);
        if (!first) s(", ");
        first = false;
        column_def(n.columns[i]);
      }
      // Picks up the elements after the last column; it is also the only call for a table without
      // columns, where the position is 0.
      likes_at(n.columns.size());
      // Constraints follow the columns and LIKE elements whatever their place in the source, so a
      // constraint written between two columns moves to the end.
      for (const TableConstraint& c : n.constraints) {
        if (!first) s(", ");
        first = false;
        table_constraint(c);
      }
      s(")");
    }
    options(n.options);
    if (n.query) {
      s(" AS ");
      query(*n.query);
    }
    keyed_text(" ", n.tail);
  }
  void stmt(const CreateView& n) {
    s("CREATE");
    if (n.or_replace) s(" OR REPLACE");
    if (n.secure) s(" SECURE");
    if (n.temporary) s(" TEMPORARY");
    if (n.materialized) s(" MATERIALIZED");
    s(" VIEW ");
    if (n.if_not_exists) s("IF NOT EXISTS ");
    name(n.name);
    if (!n.columns.empty()) {
      s(" (");
      idents(n.columns);
      s(")");
    }
    options(n.options);
    s(" AS ");
    // Dereferenced without a test, so a view node must have its query, unlike CREATE TABLE above.
    query(*n.query);
    keyed_text(" ", n.tail);
  }
  void stmt(const CreateIndex& n) {
    s(n.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ");
    if (n.concurrently) s("CONCURRENTLY ");
    if (n.if_not_exists) s("IF NOT EXISTS ");
    if (n.name) {
      name(*n.name);
      s(" ");
    }
    s(n.only ? "ON ONLY " : "ON ");
    name(n.table);
    if (n.using_method) {
      s(" USING ");
      ident(*n.using_method);
    }
    s(" (");
    // Index columns are stored as order items, which gives each one an expression, a direction and
    // a placing of nulls.
    order_items(n.columns);
    s(")");
    if (!n.include.empty()) {
      s(" INCLUDE (");
      idents(n.include);
      s(")");
    }
    options(n.options);
    keyed(" WHERE ", n.predicate);
  }
  void alter_action(const AlterTableAction& a) {
    using K = AlterTableAction::Kind;
    switch (a.kind) {
      case K::AddConstraint:
        s("ADD ");
        table_constraint(a.constraint);
        break;
      case K::AddColumn:
        s(a.column_keyword ? "ADD COLUMN " : "ADD ");
        if (a.if_not_exists) s("IF NOT EXISTS ");
        column_def(a.column);
        break;
      // Dropping a constraint and dropping a column differ only in the opening words. The plain
      // DROP is the column form without its optional keyword.
      case K::DropConstraint:
      case K::DropColumn:
        s(a.kind == K::DropConstraint ? "DROP CONSTRAINT " : a.column_keyword ? "DROP COLUMN " : "DROP ");
        if (a.if_exists) s("IF EXISTS ");
        ident(a.name);
        if (a.cascade) s(" CASCADE");
        break;
      case K::DropPrimaryKey: s("DROP PRIMARY KEY"); break;
      case K::RenameColumn:
        s("RENAME COLUMN ");
        ident(a.name);
        s(" TO ");
        ident(a.new_name);
        break;
      case K::RenameTable:
        s("RENAME TO ");
        name(a.table_name);
        break;
      // The old name comes first and then a full definition with the new one: CHANGE a b INT
      // renames a to b.
      case K::ChangeColumn:
        s(a.column_keyword ? "CHANGE COLUMN " : "CHANGE ");
        ident(a.name);
        s(" ");
        column_def(a.column);
        break;
      case K::ModifyColumn:
        s(a.column_keyword ? "MODIFY COLUMN " : "MODIFY ");
        column_def(a.column);
        break;
      case K::AlterColumn: {
        s(a.column_keyword ? "ALTER COLUMN " : "ALTER ");
        ident(a.name);
        s(" ");
        const AlterColumnOperation& op = a.alter;
        using O = AlterColumnOperation::Kind;
        switch (op.kind) {
          case O::SetNotNull: s("SET NOT NULL"); break;
          case O::DropNotNull: s("DROP NOT NULL"); break;
          case O::SetDefault:
            s("SET DEFAULT ");
            expr(*op.expr);
            break;
          case O::DropDefault: s("DROP DEFAULT"); break;
          case O::SetDataType:
            // The short TYPE and the longer SET DATA TYPE mean the same; the flag preserves the
            // spelling.
            s(op.data_keyword ? "SET DATA TYPE " : "TYPE ");
            type(*op.type);
            keyed(" USING ", op.using_expr);
            break;
          case O::Other: s(op.text); break;
        }
        break;
      }
      case K::SwapWith:
        s("SWAP WITH ");
        name(a.table_name);
        break;
      // An action without a structured form is its own text, with no keyword added.
      case K::Other: s(a.text); break;
    }
  }
  void stmt(const AlterTable& n) {
    s("ALTER TABLE ");
    if (n.if_exists) s("IF EXISTS ");
    if (n.only) s("ONLY ");
    name(n.name);
    s(" ");
    list(n.actions, ", ", [&](const AlterTableAction& a) { alter_action(a); });
  }
  void stmt(const AlterIndex& n) {
    s("ALTER INDEX ");
    name(n.name);
    // A rename is the one structured change; anything else is stored as text and printed after the
    // name.
    if (n.rename_to) {
      s(" RENAME TO ");
      name(*n.rename_to);
    } else {
      s(" ");
      s(n.text);
    }
  }
  void stmt(const AlterView& n) {
    s("ALTER VIEW ");
    name(n.name);
    if (!n.columns.empty()) {
      s(" (");
      idents(n.columns);
      s(")");
    }
    // A view is given either a new query or some other change held as text. The column list is
    // printed in both cases.
    if (n.query) {
      s(" AS ");
      query(*n.query);
    } else {
      s(" ");
      s(n.text);
    }
  }
  void stmt(const Drop& n) {
    s("DROP ");
    if (n.temporary) s("TEMPORARY ");
    s(object_kind_text(n.object));
    if (n.concurrently) s(" CONCURRENTLY");
    if (n.if_exists) s(" IF EXISTS");
    s(" ");
    list(n.names, ", ", [&](const ObjectName& x) { name(x); });
    // Some dialects need the table of the dropped object, as in DROP INDEX i ON t. It goes after
    // the names and before CASCADE, RESTRICT and PURGE.
    if (n.on_table) {
      s(" ON ");
      name(*n.on_table);
    }
    if (n.cascade) s(" CASCADE");
    if (n.restrict) s(" RESTRICT");
    if (n.purge) s(" PURGE");
  }
  void stmt(const Truncate& n) {
    s("TRUNCATE");
    if (n.table_keyword) s(" TABLE");
    if (n.only) s(" ONLY");
    s(" ");
    list(n.tables, ", ", [&](const ObjectName& x) { name(x); });
    keyed_text(" ", n.tail);
  }
  void stmt(const RenameTable& n) {
    s("RENAME TABLE ");
    list(n.pairs, ", ", [&](const std::pair<ObjectName, ObjectName>& p) {
      name(p.first);
      s(" TO ");
      name(p.second);
    });
  }
  void stmt(const Grant& n) {
    s("GRANT");
    keyed_text(" ", n.text);
  }
  void stmt(const Revoke& n) {
    s("REVOKE");
    keyed_text(" ", n.text);
  }
  void stmt(const Explain& n) {
    s("EXPLAIN");
    if (n.analyze) s(" ANALYZE");
    if (n.verbose) s(" VERBOSE");
    keyed_text(" ", n.options);
    s(" ");
    // The explained statement prints in full through statement(), so it can be of any kind,
    // another EXPLAIN included.
    statement(*n.statement);
  }
  // Keeps a statement as its first word and the remaining text, without looking into either.
  void stmt(const OtherStatement& n) {
    s(n.keyword);
    keyed_text(" ", n.rest);
  }
};

// Gives each call its own Printer, so separate calls share no text. f says which method to run on
// it.
template <typename F>
std::string print_with(F&& f) {
  Printer p;
  f(p);
  // The move is needed: out is a member of a local object, so returning it by name would copy the
  // string.
  return std::move(p.out);
}

}  // namespace

// These overloads print one tree part by itself, in the text it has inside a larger statement. A
// part that relies on its holder for parentheses, like a query, comes out without them.
std::string to_sql(const Statement& x) { return print_with([&](Printer& p) { p.statement(x); }); }
std::string to_sql(const Query& x) { return print_with([&](Printer& p) { p.query(x); }); }
std::string to_sql(const SetExpr& x) { return print_with([&](Printer& p) { p.set_expr(x); }); }
std::string to_sql(const Select& x) { return print_with([&](Printer& p) { p.select(x); }); }
std::string to_sql(const Expr& x) { return print_with([&](Printer& p) { p.expr(x); }); }
std::string to_sql(const DataType& x) { return print_with([&](Printer& p) { p.type(x); }); }
std::string to_sql(const SelectItem& x) { return print_with([&](Printer& p) { p.select_item(x); }); }
std::string to_sql(const TableFactor& x) { return print_with([&](Printer& p) { p.table_factor(x); }); }
std::string to_sql(const TableWithJoins& x) { return print_with([&](Printer& p) { p.table_with_joins(x); }); }
std::string to_sql(const Join& x) {
  std::string s = print_with([&](Printer& p) { p.join(x); });
  // Drops the space that join() puts in front to separate itself from the preceding table.
  return s.empty() ? s : s.substr(1);
}
std::string to_sql(const OrderByItem& x) { return print_with([&](Printer& p) { p.order_item(x); }); }
std::string to_sql(const ObjectName& x) { return print_with([&](Printer& p) { p.name(x); }); }
std::string to_sql(const Ident& x) { return print_with([&](Printer& p) { p.ident(x); }); }
std::string to_sql(const FunctionArguments& x) { return print_with([&](Printer& p) { p.arguments(x); }); }
std::string to_sql(const FunctionArg& x) { return print_with([&](Printer& p) { p.arg(x); }); }
std::string to_sql(const WindowSpec& x) { return print_with([&](Printer& p) { p.window_spec(x); }); }
std::string to_sql(const ColumnDef& x) { return print_with([&](Printer& p) { p.column_def(x); }); }
std::string to_sql(const ColumnOption& x) { return print_with([&](Printer& p) { p.column_option(x); }); }
std::string to_sql(const TableConstraint& x) { return print_with([&](Printer& p) { p.table_constraint(x); }); }
std::string to_sql(const AlterTableAction& x) { return print_with([&](Printer& p) { p.alter_action(x); }); }

// Separates statements with a semicolon and a space and puts none after the last, so one statement
// prints as it would alone and an empty vector gives an empty string.
std::string to_sql(const std::vector<Statement>& statements) {
  return print_with([&](Printer& p) {
    for (std::size_t i = 0; i < statements.size(); ++i) {
      if (i) p.s("; ");
      p.statement(statements[i]);
    }
  });
}

}  // namespace quorlane::gsp
