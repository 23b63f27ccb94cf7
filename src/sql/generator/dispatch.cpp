// The writers the node dispatcher calls directly: the operator families and the small
// per-kind forms. The dispatcher itself is generated from the node schema: it sends each
// kind to its visit_<Kind> writer, else to its family's visit_<Family> writer, else to the
// refusal (tools/astgen/dispatchgen.py). Defining a visit_ writer anywhere in the generator
// is all it takes to route a kind to it.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sql/dialect_semantics.hpp"
#include "sql/generator/function_call.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

// The binary operators written by their family's writer: the operator text, and the function
// names that replace it where a dialect writes bitwise operators as calls (`bitwise_calls`) or
// only the shifts (`shift_calls`).
struct OperatorRow {
  Kind kind;
  std::string_view text;
  // Empty means the operator has no call spelling of this sort, and visit_BinaryOperator then goes
  // on to its later choices. The two shift rows fill both this field and shift_function, while the
  // other bitwise rows fill this one alone.
  std::string_view bitwise_function = {};
  std::string_view shift_function = {};
};

// Rows may stand in any order, since the index below is built from their positions. A kind should
// appear once: with two rows for the same kind, the later one would win in the index.
constexpr OperatorRow kOperators[] = {
    {Kind::Add, "+"},
    {Kind::Sub, "-"},
    {Kind::Mul, "*"},
    {Kind::Div, "/"},
    {Kind::Mod, "%"},
    {Kind::Eq, "="},
    {Kind::Neq, "<>"},
    {Kind::Lt, "<"},
    {Kind::Lte, "<="},
    {Kind::Gt, ">"},
    {Kind::Gte, ">="},
    {Kind::Match, "MATCH"},
    {Kind::Glob, "GLOB"},
    {Kind::Concat, "||"},
    {Kind::Adjacent, "-|-"},
    {Kind::TsMatch, "@@"},
    {Kind::PropertyEQ, ":="},
    {Kind::ArrayContainsAll, "@>"},
    {Kind::ArrayContainedBy, "<@"},
    {Kind::ArrayOverlaps, "&&"},
    {Kind::JSONBContainsAllTopKeys, "?&"},
    {Kind::JSONBContainsAnyTopKeys, "?|"},
    {Kind::JSONBDeleteAtPath, "#-"},
    {Kind::ExtendsLeft, "&<"},
    {Kind::ExtendsRight, "&>"},
    {Kind::BitwiseAnd, "&", "BITWISE_AND"},
    {Kind::BitwiseOr, "|", "BITWISE_OR"},
    {Kind::BitwiseXor, "^", "BITWISE_XOR"},
    {Kind::BitwiseLeftShift, "<<", "BITWISE_ARITHMETIC_SHIFT_LEFT", "SHIFTLEFT"},
    {Kind::BitwiseRightShift, ">>", "BITWISE_ARITHMETIC_SHIFT_RIGHT", "SHIFTRIGHT"},
};

// Built at compile time, so that finding an operator's row is one array read. Each entry holds the
// row's position plus one: Add, at position 0, stores 1, and Eq, at position 5, stores 6. The
// entries are eight bits wide, so the table can hold at most 255 rows.
constexpr std::array<std::uint8_t, kKindCount + 1> make_operator_index() {
  // The zero fill matters: a kind without a row keeps 0, which the writer reads as "no such
  // operator".
  std::array<std::uint8_t, kKindCount + 1> t{};
  for (std::size_t i = 0; i < std::size(kOperators); ++i)
    t[static_cast<std::size_t>(kOperators[i].kind)] = static_cast<std::uint8_t>(i + 1);
  return t;
}
constexpr auto kOperatorIndex = make_operator_index();

// The unary operators written by their family's writer.
struct UnaryRow {
  Kind kind;
  std::string_view text;
};
constexpr UnaryRow kUnaryOperators[] = {{Kind::Not, "NOT"}, {Kind::Neg, "-"}, {Kind::BitwiseNot, "~"}};

}  // namespace

// ---- operator families

GenStatus Generator::visit_BinaryOperator(Kind kind, const BinaryOp& b) {
  const std::uint8_t row = kOperatorIndex[static_cast<std::size_t>(kind)];
  // A kind can reach the family's writer without having a row. It has to be refused before the
  // subtraction below, which would otherwise index in front of the table.
  if (row == 0) return refuse_kind(kind);
  const OperatorRow& op = kOperators[row - 1];
  // The tests ?& and ?| are refused, not rewritten, when the dialect lacks the JSON key operators
  // and writes_for_a_dialect() holds. visit_JSONBContains applies the same condition to the
  // single-key test.
  if ((op.kind == Kind::JSONBContainsAllTopKeys || op.kind == Kind::JSONBContainsAnyTopKeys) &&
      !dialect_semantics(config_->dialect).jsonb_key_operators && writes_for_a_dialect())
    return refuse(std::string("the JSON key test ") + std::string(op.text));
  if (op.kind == Kind::Concat && facts_->dpipe_form != ConcatForm::Pipes) return generate_concat(b);
  // The order of the checks from here on decides the spelling. A dialect's own XOR function comes
  // first, so it wins over BITWISE_XOR even where bitwise_calls is set.
  if (op.kind == Kind::BitwiseXor && !facts_->bitwise_xor_call.empty())
    return generate_function_form(facts_->bitwise_xor_call, b.left, b.right);
  // Tested before the shift names: with both facts set, a << b becomes
  // BITWISE_ARITHMETIC_SHIFT_LEFT, not SHIFTLEFT.
  if (!op.bitwise_function.empty() && facts_->bitwise_calls)
    return generate_function_form(op.bitwise_function, b.left, b.right);
  // With shift_calls alone, a << b becomes a SHIFTLEFT call while a & b stays an operator, because
  // its row has no shift name.
  if (!op.shift_function.empty() && facts_->shift_calls)
    return generate_function_form(op.shift_function, b.left, b.right);
  // When no call form applied, XOR takes its symbol from the dialect's facts and not from the
  // table, as the symbol differs between dialects.
  if (op.kind == Kind::BitwiseXor) return generate_binary_operator(b, facts_->bitwise_xor_operator, kind);
  // The modulo_call text takes the operator's place and goes through generate_binary_operator,
  // unlike the function forms above. An empty text leaves the table's % in use.
  if (op.kind == Kind::Mod && !facts_->modulo_call.empty()) return generate_binary_operator(b, facts_->modulo_call, kind);
  return generate_binary_operator(b, op.text, kind);
}

// AND and OR have no rows in the operator table; they share one writer, and the flag tells it
// which word joins the operands (true for AND).
GenStatus Generator::visit_And(const BinaryOp& op) { return generate_and_or(op, true); }
GenStatus Generator::visit_Or(const BinaryOp& op) { return generate_and_or(op, false); }

GenStatus Generator::visit_UnaryOperator(Kind kind, const UnaryOp& op) {
  for (const UnaryRow& row : kUnaryOperators)
    if (row.kind == kind) return generate_unary_operator(op, row.text);
  return refuse_kind(kind);
}

// Having its own writer, this kind does not reach the family's writer through the dispatcher. The
// operator form therefore calls that writer by hand, naming the kind itself because a per-kind
// writer is not given one.
GenStatus Generator::visit_BitwiseNot(const UnaryOp& op) {
  if (facts_->bitwise_calls) {
    write_keyword("BITWISE_NOT");
    output += '(';
    QL_GEN_TRY(generate_subexpression(op.this_));
    output += ')';
    return {};
  }
  return visit_UnaryOperator(Kind::BitwiseNot, op);
}

// Integer division has four spellings: DIV(a, b), CAST(a / b AS BIGINT), a // b and a DIV b. The
// last is the fallback for whatever form the checks do not name.
GenStatus Generator::visit_IntDiv(const BinaryFunc& f) {
  if (facts_->int_div_form == IntDivForm::DivCall) return generate_function_form("DIV", f.this_, f.expression);
  if (facts_->int_div_form == IntDivForm::TruncatedQuotient) {
    write_keyword("CAST");
    output += '(';
    // The operands are bound as those of Div, not IntDiv, because the operator written between
    // them is a plain slash. The flag is false for the left operand and true for the right one.
    QL_GEN_TRY(write_bound_operand(Kind::Div, f.this_, false));
    output += " / ";
    QL_GEN_TRY(write_bound_operand(Kind::Div, f.expression, true));
    output += ' ';
    write_keyword("AS BIGINT");
    output += ')';
    return {};
  }
  QL_GEN_TRY(write_bound_operand(Kind::IntDiv, f.this_, false));
  output += ' ';
  if (facts_->int_div_form == IntDivForm::DoubleSlash) {
    output += "//";
  } else {
    write_keyword("DIV");
  }
  output += ' ';
  return write_bound_operand(Kind::IntDiv, f.expression, true);
}

// This kind carries a BinaryFunc and has no row in the operator table, so the dialect check and
// the infix writing are repeated here.
GenStatus Generator::visit_JSONBContains(const BinaryFunc& f) {
  if (!dialect_semantics(config_->dialect).jsonb_key_operators && writes_for_a_dialect())
    return refuse("the JSON key test ?");
  QL_GEN_TRY(write_bound_operand(Kind::JSONBContains, f.this_, false));
  output += " ? ";
  return write_bound_operand(Kind::JSONBContains, f.expression, true);
}

// ---- keyword-only kinds

GenStatus Generator::visit_Null(const Null&) {
  write_keyword("NULL");
  return {};
}
GenStatus Generator::visit_CurrentDate(const CurrentDate& x) {
  // A true result means the column-first form has been written in full; going on would write the
  // name a second time.
  if (write_column_first_call("CURRENT_DATE", x.column_first)) return {};
  write_call_name("CURRENT_DATE");
  return {};
}
GenStatus Generator::visit_RowNumber(const RowNumber&) {
  // The name comes from the target's forms instead of a fixed word, as its spelling can vary; the
  // empty brackets are the same for every target.
  write_keyword(generator::forms_of(*this).row_number);
  output += "()";
  return {};
}
GenStatus Generator::visit_Rank(const Rank& r) { return generate_ranking("RANK", r.args, r.order_by); }
GenStatus Generator::visit_PercentRank(const PercentRank& r) {
  return generate_ranking("PERCENT_RANK", r.args, r.order_by);
}
GenStatus Generator::visit_CumeDist(const CumeDist& r) { return generate_ranking("CUME_DIST", r.args, r.order_by); }
GenStatus Generator::visit_DenseRank(const DenseRank& r) {
  return generate_ranking("DENSE_RANK", r.args, std::nullopt);
}
GenStatus Generator::visit_Random(const Random&) {
  write_keyword("RANDOM");
  output += "()";
  return {};
}
GenStatus Generator::visit_Pi(const Pi&) {
  write_keyword("PI");
  output += "()";
  return {};
}
GenStatus Generator::visit_JSONPathRoot(const JSONPathRoot&) {
  output += '$';
  return {};
}

// ---- small special forms

GenStatus Generator::visit_Paren(const Paren& p) {
  // A joined table gets no brackets and no extra line breaks from this writer; it goes straight on
  // to its own writer. The trailing comments below are written in both cases.
  if (p.this_.is(Kind::JoinedTable)) {
    QL_GEN_TRY(generate_subexpression(p.this_));
  } else {
    output += '(';
    if (config_->pretty) {
      output += '\n';
      // The level goes up before the inner indent is written and comes down before the closing
      // one, so the closing bracket lines up with the code around it, not with the content.
      ++indent_level;
      write_indent();
    }
    QL_GEN_TRY(generate_subexpression(p.this_));
    if (config_->pretty) {
      output += '\n';
      --indent_level;
      write_indent();
    }
    output += ')';
  }
  write_comments(p.trailing_comments);
  return {};
}

GenStatus Generator::visit_Var(const Var& v) {
  // Such a name is written through a temporary quoted Identifier, so that it gets the target's
  // identifier quoting. Other variables are copied as they stand, without keyword casing.
  if (facts_->quote_0x_prefixed_names && generator::is_mysql_non_hex_prefixed(v.this_)) {
    Identifier id;
    id.name = v.this_;
    id.quoted = true;
    return generate_identifier(id);
  }
  output += v.this_;
  return {};
}

namespace {

// The words of a statement kept as text, upper-cased; a quoted name or string is one word.
std::vector<std::string> raw_words(std::string_view sql) {
  // For example, ALTER SCHEMA "my app" OWNER TO bob; gives ALTER, SCHEMA, "MY APP", OWNER, TO and
  // BOB. The semicolon counts as a separator, so it does not cling to the last word.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ';') {
      ++i;
      continue;
    }
    // Starting one past i means each word takes at least one character, so the outer loop moves
    // forward on any input.
    std::size_t j = i + 1;
    if (c == '"' || c == '\'') {
      // A doubled quote stands for one inside the quotes.
      while (j < sql.size() && (sql[j] != c || (j + 1 < sql.size() && sql[j + 1] == c))) j += sql[j] == c ? 2 : 1;
      // Steps over the closing quote. If the quote is never closed, j is already at the end, and
      // the min keeps it from passing the text.
      j = std::min(j + 1, sql.size());
    } else {
      while (j < sql.size() && sql[j] != ' ' && sql[j] != '\t' && sql[j] != '\n' && sql[j] != '\r' && sql[j] != ';')
        ++j;
    }
    std::string w(sql.substr(i, j - i));
    // Upper-casing reaches quoted names too, which does no harm because the words serve for
    // comparison and for the refusal's wording, not as SQL output.
    for (char& ch : w) ch = generator::ascii_upper(ch);
    words.push_back(std::move(w));
    i = j;
  }
  return words;
}

// "ALTER SCHEMA ... OWNER TO" for ALTER <object> <name> OWNER TO <role> kept as text (as a
// dump writes it for schemas, types, functions and the like), or nothing.
std::optional<std::string> raw_owner_change(std::string_view sql) {
  const std::vector<std::string> w = raw_words(sql);
  const std::size_t n = w.size();
  // The length test must come first: n is unsigned, so n - 3 would wrap round on a shorter text.
  // OWNER and TO are looked for from the end, so the number of words in the object's name does not
  // matter.
  if (n < 5 || w[0] != "ALTER" || w[n - 3] != "OWNER" || w[n - 2] != "TO") return std::nullopt;
  std::string object = w[1];
  // These objects are named by two words. ALTER MATERIALIZED VIEW v OWNER TO bob has seven words
  // and gives "MATERIALIZED VIEW"; n > 5 makes sure the word taken stands before OWNER.
  if ((object == "MATERIALIZED" || object == "FOREIGN" || object == "EVENT") && n > 5) object += " " + w[2];
  return "ALTER " + object + " ... OWNER TO";
}

}  // namespace

GenStatus Generator::visit_Raw(const Raw& r) {
  // Raw text is not parsed, so this is the one construct in it that is checked for. All other raw
  // text, and owner changes where the target has them, are copied unchanged.
  if (!facts_->alter_owner_to)
    if (auto owner_change = raw_owner_change(r.sql)) return refuse(*owner_change);
  output += r.sql;
  return {};
}
GenStatus Generator::visit_Command(const Command& c) {
  output += c.this_;
  return {};
}

GenStatus Generator::visit_Kill(const Kill& k) {
  write_keyword("KILL");
  if (k.kind) {
    output += ' ';
    write_keyword(*k.kind);
  }
  output += ' ';
  return generate_subexpression(k.this_);
}

GenStatus Generator::visit_Execute(const ExecuteStatement& x) {
  write_keyword("EXECUTE");
  output += ' ';
  QL_GEN_TRY(generate_subexpression(x.this_));
  for (std::size_t i = 0; i < x.parameters.size(); ++i) {
    const ExecuteParameter& p = x.parameters[i];
    // The first parameter follows the name after a space, later ones after a comma: EXECUTE p @a =
    // 1, @b = 2 OUTPUT.
    output += i == 0 ? " " : ", ";
    output += p.name;
    // A positional parameter's text is held in its name, which has just been written; its value
    // field is not consulted.
    if (!p.positional) {
      output += " = ";
      QL_GEN_TRY(generate_subexpression(p.value));
    }
    if (p.output) {
      output += ' ';
      write_keyword("OUTPUT");
    }
  }
  if (x.suffix) {
    output += ' ';
    output += *x.suffix;
  }
  return {};
}

GenStatus Generator::visit_CreateSynonym(const CreateSynonym& c) {
  write_keyword("CREATE SYNONYM");
  output += ' ';
  QL_GEN_TRY(generate_table(c.name));
  output += ' ';
  write_keyword("FOR");
  output += ' ';
  return generate_table(c.target);
}

GenStatus Generator::visit_DefaultColumnConstraint(const DefaultColumnConstraint& c) {
  write_keyword("DEFAULT");
  output += ' ';
  QL_GEN_TRY(generate_subexpression(c.this_));
  // With a column given, the result reads like DEFAULT 0 FOR c; without one it ends after the
  // value.
  if (c.for_column) {
    output += ' ';
    write_keyword("FOR");
    output += ' ';
    return generate_identifier(*c.for_column);
  }
  return {};
}

GenStatus Generator::visit_Annotated(const Annotated& a) {
  // The mark has to be taken before the inner node is written, as it records the state that
  // write_comments_after compares with or works from afterwards.
  const std::size_t mark = comment_mark();
  QL_GEN_TRY(generate_subexpression(a.this_));
  write_comments_after(a.trailing_comments, mark);
  return {};
}

GenStatus Generator::visit_Variadic(const Variadic& v) {
  write_keyword("VARIADIC");
  output += ' ';
  return generate_subexpression(v.this_);
}

GenStatus Generator::visit_Prior(const Prior& p) {
  write_keyword("PRIOR");
  output += ' ';
  return generate_subexpression(p.this_);
}

GenStatus Generator::visit_ScopeResolution(const ScopeResolution& r) {
  // Without a left side the separator is left out too, so the result is the bare expression and
  // not one starting with "::".
  if (r.this_) {
    QL_GEN_TRY(generate_subexpression(*r.this_));
    output += "::";
  }
  return generate_subexpression(r.expression);
}

// ---- comments, names and literals

GenStatus Generator::visit_SqlComment(const SqlComment& c) {
  // A line comment gets no line break here. Whatever is written next must start on a new line, or
  // SQL reads it as part of the comment.
  output += c.is_block ? "/*" : "--";
  output += c.text;
  if (c.is_block) output += "*/";
  return {};
}

// These forwarders let the dispatcher reach writers that other code calls directly when it holds a
// plain struct and no Expression, as visit_CreateSynonym does with generate_table.
GenStatus Generator::visit_Identifier(const Identifier& id) { return generate_identifier(id); }
GenStatus Generator::visit_Column(const Column& c) { return generate_column(c); }
GenStatus Generator::visit_Table(const TableRef& t) { return generate_table(t); }
GenStatus Generator::visit_Dot(const DotAccess& d) { return generate_dot(d); }
GenStatus Generator::visit_Literal(const Literal& l) { return generate_literal(l); }
GenStatus Generator::visit_Boolean(const BooleanLiteral& b) { return generate_boolean(b); }
GenStatus Generator::visit_Placeholder(const Placeholder& p) { return generate_placeholder(p); }
GenStatus Generator::visit_Parameter(const Parameter& p) { return generate_parameter(p); }
GenStatus Generator::visit_Float64(const Float64& f) { return generate_float64(f); }
GenStatus Generator::visit_UnicodeString(const UnicodeString& u) { return generate_unicode_string(u); }
// Introducers, locking statements and operator classes share one layout, so each passes its two
// parts, in the same order, to the same writer.
GenStatus Generator::visit_Introducer(const Introducer& i) { return generate_introducer(i.this_, i.expression); }
GenStatus Generator::visit_LockingStatement(const LockingStatement& l) {
  return generate_introducer(l.this_, l.expression);
}
GenStatus Generator::visit_Opclass(const Opclass& o) { return generate_introducer(o.this_, o.expression); }

// ---- wrappers written as the node they wrap

GenStatus Generator::visit_ByteString(const ByteString& b) { return generate_subexpression(b.this_); }
// Nothing is added around the wrapped node, so a property of this sort reads exactly as its
// content does.
GenStatus Generator::visit_SqlReadWriteProperty(const SqlReadWriteProperty& p) {
  return generate_subexpression(p.this_);
}
GenStatus Generator::visit_StabilityProperty(const StabilityProperty& p) { return generate_subexpression(p.this_); }
GenStatus Generator::visit_ViewAttributeProperty(const ViewAttributeProperty& p) {
  return generate_subexpression(p.this_);
}
GenStatus Generator::visit_PseudoType(const PseudoType& p) { return generate_subexpression(p.this_); }
GenStatus Generator::visit_ObjectIdentifier(const ObjectIdentifier& o) { return generate_subexpression(o.this_); }
GenStatus Generator::visit_JSONPathSelector(const JSONPathSelector& s) { return generate_subexpression(s.this_); }

// ---- operator forms, stars and aliases

GenStatus Generator::visit_DPipe(const DPipe& p) { return generate_dpipe(p); }
GenStatus Generator::visit_Operator(const Operator& o) { return generate_operator(o); }
GenStatus Generator::visit_Xor(const Xor& x) { return generate_xor(x); }
GenStatus Generator::visit_Star(const Star& s) { return generate_star(s); }
// Takes the inner expression itself, where the neighbouring writers take a struct of their own
// kind.
GenStatus Generator::visit_BracedWildcard(const Expression& inner) { return generate_braced_wildcard(inner); }
GenStatus Generator::visit_Alias(const Alias& a) { return generate_alias(a); }
GenStatus Generator::visit_Aliases(const Aliases& a) { return generate_aliases(a); }

// ---- queries and their clauses

GenStatus Generator::visit_Select(const Select& s) { return generate_select(s); }
GenStatus Generator::visit_Subquery(const Subquery& s) { return generate_subquery(s); }
GenStatus Generator::visit_From(const From& f) { return generate_from(f); }
GenStatus Generator::visit_JoinedTable(const JoinedTable& t) { return generate_joined_table(t); }
// MERGE's WHEN clauses also call generate_where directly, so a change to its layout shows there as
// well as in queries.
GenStatus Generator::visit_Where(const Where& w) { return generate_where(w); }
GenStatus Generator::visit_Limit(const Limit& l) { return generate_limit(l); }
GenStatus Generator::visit_Fetch(const Fetch& f) { return generate_fetch(f); }
GenStatus Generator::visit_Ordered(const Ordered& o) { return generate_ordered(o); }
// UPDATE and DELETE share generate_order_by with queries; they write the space before it
// themselves.
GenStatus Generator::visit_OrderBy(const OrderBy& o) { return generate_order_by(o); }

}  // namespace vernatic
