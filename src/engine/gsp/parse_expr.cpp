// Expressions: a precedence-climbing loop over infix and postfix forms, so long operator
// chains are read iteratively; every prefix form opens one nesting level.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "base/ascii.hpp"
#include "engine/common/word_lists.hpp"
#include "engine/gsp/alias_words.hpp"
#include "engine/gsp/parser_impl.hpp"

namespace quorlane::gsp::detail {
namespace {

// One spelling of an infix operator. The text is compared with the token's text as a whole, and
// prec is the table's own binding strength, which next_precedence may still shift for a dialect.
struct BinaryRow {
  std::string_view text;
  BinaryOperator op;
  int prec;
};
constexpr BinaryRow kBinary[] = {
#define QL_X(kind, text, prec) {text, BinaryOperator::kind, prec},
    QL_GSP_BINARY_OPERATORS(QL_X)
#undef QL_X
};

constexpr std::size_t kBinaryCount = std::size(kBinary);
// Marks the end of a chain in the tables below, so it must not be the index of a real row.
constexpr std::uint8_t kNoRow = 0xFF;
// Row indexes are stored in one byte and 0xFF is taken as the end mark, so the table may hold at
// most 254 rows. Beyond that an index could be read as the end of a chain.
static_assert(kBinaryCount < kNoRow);

// For each first character the first row that starts with it, and for each row the next one
// with the same first character, in table order: an operator meets only the rows it could be.
struct FirstCharChains {
  // Indexed by the first byte of the operator's text; kNoRow where no operator starts with that
  // byte.
  std::array<std::uint8_t, 256> first;
  // Indexed by row, not by character: the following row of the same chain, or kNoRow at its end.
  std::array<std::uint8_t, kBinaryCount> next;
};
constexpr FirstCharChains kFirstCharChains = [] {
  FirstCharChains c{};
  c.first.fill(kNoRow);
  c.next.fill(kNoRow);
  // The walk runs from the last row to the first because each row is put at the head of its chain.
  // If rows 3 and 7 start alike, 7 becomes the head first, then 3 takes its place and points to 7,
  // so a lookup meets 3 before 7.
  for (std::size_t i = kBinaryCount; i-- > 0;) {
    // A row without a text has no first character to index, so it joins no chain and no token can
    // match it.
    if (kBinary[i].text.empty()) continue;
    // Without the cast a byte above 127 would give a negative index on platforms where char is
    // signed.
    const auto f = static_cast<unsigned char>(kBinary[i].text[0]);
    c.next[i] = c.first[f];
    c.first[f] = static_cast<std::uint8_t>(i);
  }
  return c;
}();

// Finds the row whose text equals the token's, or null for other token kinds and unknown
// operators. The pointer leads into the constant table, so it stays valid for the life of the
// program.
const BinaryRow* symbol_operator(const Token& t) {
  if (t.kind != TokenKind::Operator || t.text.empty()) return nullptr;
  // Word operators (AND, OR, XOR, DIV) start with a letter; symbol tokens never do.
  for (std::uint8_t i = kFirstCharChains.first[static_cast<unsigned char>(t.text[0])]; i != kNoRow;
       i = kFirstCharChains.next[i])
    if (kBinary[i].text == t.text) return &kBinary[i];
  return nullptr;
}

// The lookup the parser uses: it lets the dialect decide what || means before the table is asked.
// Where || is a logical OR, the row of OR itself is returned, so both its operator and its binding
// strength change together.
const BinaryRow* symbol_operator(const Token& t, Dialect d) {
  // The OR row is searched for once, on the first call, and kept; it would be null if the table
  // had no such row.
  static const BinaryRow* const kOrRow = [] {
    for (const BinaryRow& r : kBinary)
      if (r.op == BinaryOperator::Or) return &r;
    return static_cast<const BinaryRow*>(nullptr);
  }();
  if (t.text == "||" && t.kind == TokenKind::Operator && settings(d).double_pipe_is_or) return kOrRow;
  return symbol_operator(t);
}

// Tells the comparisons that may take ANY, ALL or SOME on their right, and those that the
// no-chaining rule in infix looks for. Word predicates such as IN and LIKE are separate nodes and
// do not count here.
bool is_comparison(BinaryOperator op) {
  switch (op) {
    case BinaryOperator::Eq: case BinaryOperator::DoubleEq: case BinaryOperator::NotEq:
    case BinaryOperator::BangEq: case BinaryOperator::Lt: case BinaryOperator::LtEq:
    case BinaryOperator::Gt: case BinaryOperator::GtEq:
      return true;
    default: return false;
  }
}

// Calls written without parentheses.
constexpr std::string_view kNiladicCalls[] = {
    "CURRENT_CATALOG", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_SCHEMA", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_USER", "LOCALTIME", "LOCALTIMESTAMP", "SESSION_USER", "SYSDATE", "SYSTIMESTAMP",
};

// Type words that make a typed string when a string literal follows: DATE '2020-01-01'.
constexpr std::string_view kTypedStringWords[] = {
    "BIGNUMERIC", "DATE", "DATETIME", "DECIMAL", "JSON", "JSONB", "NUMERIC", "TIME", "TIMESTAMP", "TIMESTAMPTZ",
    "TIMESTAMP_LTZ", "TIMESTAMP_NTZ", "TIMESTAMP_TZ", "UUID",
};

// Ties a unit's keyword to its enumerator. The lookups compare upper-cased words and pass over
// rows whose unit is Custom.
struct UnitRow {
  std::string_view word;
  DateTimeUnit unit;
};
constexpr UnitRow kUnits[] = {
#define QL_X(kind, keyword, name) {keyword, DateTimeUnit::kind},
    QL_GSP_UNITS(QL_X)
#undef QL_X
};
// Further words an INTERVAL takes as its unit (kept as written).
constexpr std::string_view kIntervalWords[] = {
    "DAYS", "DAY_HOUR", "DAY_MICROSECOND", "DAY_MINUTE", "DAY_SECOND", "HOURS", "HOUR_MICROSECOND",
    "HOUR_MINUTE", "HOUR_SECOND", "MICROSECONDS", "MILLISECONDS", "MINUTES", "MINUTE_MICROSECOND",
    "MINUTE_SECOND", "MONTHS", "NANOSECONDS", "QUARTERS", "SECONDS", "SECOND_MICROSECOND", "WEEKS",
    "YEARS", "YEAR_MONTH",
};

// A linear search with an exact comparison: the lists are in capitals, so the caller has to
// upper-case the word first.
template <std::size_t N>
bool in_list(const std::string_view (&list)[N], std::string_view w) {
  for (std::string_view x : list)
    if (x == w) return true;
  return false;
}

}  // namespace

// Where the engine's words are measured, they alone are calls without parentheses; elsewhere
// the shared list is, but for the words the dialect reads as names.
bool Parser::bare_call(const Token& t) const {
  // A quoted word is a plain name whatever it spells. The length test comes before the lower-cased
  // copy is made, so long names cost nothing; the longest word of the shared list,
  // CURRENT_TIMESTAMP, has 17 characters.
  if (t.quote || t.kind != TokenKind::Word || t.text.size() > 24) return false;
  const std::string word = base::ascii_lower(t.text);
  const auto always = bare_call_words(BareCalls::Always, dialect_);
  const auto column_first = bare_call_words(BareCalls::ColumnFirst, dialect_);
  // One list being there is enough to switch the shared list off, and then a word in either list
  // counts as a call. A dialect may have one without the other, hence the fallback for each.
  if (always || column_first)
    return in_word_list(always.value_or(""), word) || in_word_list(column_first.value_or(""), word);
  // The shared list is matched without regard to case on the token itself, and the dialect can
  // still veto a hit when it reads that word as a name.
  const auto shared = [&](std::string_view x) { return base::ascii_iequals(x, t.text); };
  return std::any_of(std::begin(kNiladicCalls), std::end(kNiladicCalls), shared) && !names_where_expression_starts(t);
}

namespace {

// True for the words that open a pattern predicate. GLOB is recognised by its text, since the
// token carries no keyword for it. next_precedence uses this after NOT, infix to choose the
// branch.
bool like_word(const Token& t) {
  return t.is(Keyword::LIKE) || t.is(Keyword::ILIKE) || t.is(Keyword::SIMILAR) || t.is(Keyword::RLIKE) ||
         t.is(Keyword::REGEXP) || (t.kind == TokenKind::Word && !t.quote && t.keyword == Keyword::None &&
                                   (t.text == "GLOB" || t.text == "glob"));
}

// Keywords and quoted names are Word tokens too, so the kind alone is enough: after a dot even a
// reserved word can be a name part.
bool quoted_or_bare_word(const Token& t) { return t.kind == TokenKind::Word; }

// Reserved words that are also function names: LEFT(s, 2), INSERT(s, 1, 2, 'x'),
// VALUES(c) in ON DUPLICATE KEY UPDATE, FORMAT(x, 2), LIKE(p, s), OVERLAY(s, t, n).
bool callable_keyword(Keyword k) {
  // Consulted in word_prefix when a reserved word stands directly before an argument list. A word
  // missing here is refused as an expression even when it is called, unless the dialect reads it
  // as a name.
  return k == Keyword::LEFT || k == Keyword::RIGHT || k == Keyword::INSERT || k == Keyword::VALUES ||
         k == Keyword::FORMAT || k == Keyword::REPLACE || k == Keyword::DEFAULT || k == Keyword::OFFSET ||
         k == Keyword::LIKE || k == Keyword::OVERLAY;
}

// True when nothing, not even a blank, stands between the two tokens. A colon at offset 5 touches
// a word at offset 6 but not one at offset 7; paths, placeholders and parametric calls depend on
// that difference.
bool adjacent(const Token& a, const Token& b) { return a.offset + a.text.size() == b.offset; }

// Chained accesses (a.b[1].c) extend one access node rather than nesting.
Expr with_access(Expr left, AccessElement el) {
  // In a.b[1].c the first access makes a node with root a.b and the element [1]; the second finds
  // that node here and appends .c. The tree stays flat however long the chain gets.
  if (auto* cfa = left.as<CompoundFieldAccess>()) {
    cfa->chain.push_back(std::move(el));
    return left;
  }
  CompoundFieldAccess c;
  c.root = Own<Expr>(std::move(left));
  c.chain.push_back(std::move(el));
  return Expr(std::move(c));
}

}  // namespace

// Where the word predicates bind tighter than the comparisons, the comparisons sit one below them;
// where the ordering comparisons bind tighter than = <>, = <> and the predicates sit one below those.
int Parser::comparison_precedence(BinaryOperator op) const {
  // With the comparisons one step lower, a = b IN (1, 2) reads the right side of = with that lower
  // floor, so IN is taken into it and the result is a = (b IN (1, 2)).
  if (set_.predicates_above_comparisons) return prec::kCompare - 1;
  if (!set_.relational_above_equality) return prec::kCompare;
  switch (op) {
    case BinaryOperator::Lt: case BinaryOperator::LtEq: case BinaryOperator::Gt: case BinaryOperator::GtEq:
      return prec::kCompare;
    // Equality sits one below the ordering comparisons, so in a = b < c the right operand of =
    // goes on over < and the result is a = (b < c).
    default: return prec::kCompare - 1;
  }
}

// A BETWEEN or a LIKE, ILIKE or SIMILAR TO ends where no other predicate may follow it bare.
bool Parser::ends_unchained_predicate(const Expr& e) {
  // The test looks at the node itself. A predicate in parentheses is a Nested node and does not
  // match, which is how parentheses lift the ban in infix.
  if (e.as<Between>()) return true;
  const Like* l = e.as<Like>();
  return l && (l->kind == LikeKind::Like || l->kind == LikeKind::ILike || l->kind == LikeKind::SimilarTo);
}

int Parser::predicate_operand_precedence() const {
  // Serves two ends that have to agree: it is the strength of the word predicates as infix forms
  // and the floor at which their operands are read. An operand therefore stops before another
  // predicate of the same strength.
  return set_.relational_above_equality ? prec::kCompare - 1 : prec::kCompare;
}

// Looks at the coming tokens without consuming any and tells how tightly they bind to the
// expression on their left; 0 means they do not continue it. Every form given a strength here
// needs a branch in infix, which starts from the same token and relies on the lookahead done here.
int Parser::next_precedence() const {
  const Token& t = peek();
  switch (t.kind) {
    case TokenKind::Operator: {
      // The cast operators are settled before the table is asked, as infix also treats them apart
      // from the binary operators.
      if (t.text == "::" || t.text == ":>" || t.text == "!:>") return prec::kCast;
      // A colon also separates slice bounds and dictionary entries. Returning 0 leaves it to
      // subscript, dictionary_expr or map_expr, which expect to find it unread.
      if (t.text == ":") {
        // a:b paths read semi-structured values where the dialect has them.
        const Token& n = peek(1);
        if (set_.colon_path && adjacent(t, n) && (n.kind == TokenKind::Word || n.kind == TokenKind::String))
          return prec::kAccess;
        return 0;
      }
      // := is no infix operator: only a variable takes it, as a prefix form.
      if (const BinaryRow* r = symbol_operator(t, dialect_)) {
        // The table may know the assignment, but giving it a strength would let any expression
        // stand on its left.
        if (r->op == BinaryOperator::Assign) return 0;
        // Where ^ is a power it takes the strength of powers, though the row still names it as a
        // bitwise XOR.
        if (r->op == BinaryOperator::BitwiseXor && set_.caret_is_power) return prec::kPower;
        // Rows at the comparison level go through comparison_precedence, since their place against
        // each other and the word predicates depends on the dialect. Other rows keep the table's
        // value.
        return r->prec == prec::kCompare ? comparison_precedence(r->op) : r->prec;
      }
      return 0;
    }
    case TokenKind::Placeholder:
      // After an operand a lone ? is PostgreSQL's key-exists operator (jsonb ? 'k'), never a
      // parameter.
      return t.text == "?" ? prec::kOther : 0;
    case TokenKind::Punct:
      // Where brackets quote names, an opening bracket after an operand does not start a
      // subscript.
      if (t.is_punct('[') && !set_.bracket_identifier) return prec::kAccess;
      // A dot before a star belongs to a wildcard, so it is left for the code that reads t.*
      // forms.
      if (t.is_punct('.') && !peek(1).is_op("*")) return prec::kAccess;
      // All three tokens of the outer-join marker are checked here, which is why infix can step
      // over them without looking.
      if (t.is_punct('(') && peek(1).is_op("+") && peek(2).is_punct(')')) return prec::kAccess;
      return 0;
    case TokenKind::Word: {
      // A quoted word cannot be an operator, and a word the dialect takes as an alias at this
      // place ends the expression.
      if (t.quote || operator_word_is_alias()) return 0;
      switch (t.keyword) {
        case Keyword::OR: return prec::kOr;
        case Keyword::XOR: return prec::kXor;
        case Keyword::AND: return prec::kAnd;
        case Keyword::IS: return prec::kIs;
        case Keyword::NOTNULL: return prec::kIs;
        case Keyword::IN: case Keyword::BETWEEN: case Keyword::LIKE: case Keyword::ILIKE:
        case Keyword::SIMILAR: case Keyword::RLIKE: case Keyword::REGEXP:
          return predicate_operand_precedence();
        // NOT continues an operand only as the start of NOT IN, NOT BETWEEN or a negated pattern
        // predicate. In a column definition such as DEFAULT 1 NOT NULL it has to end the
        // expression, so that the caller finds it.
        case Keyword::NOT: {
          const Token& n = peek(1);
          return n.is(Keyword::IN) || n.is(Keyword::BETWEEN) || like_word(n) ? predicate_operand_precedence() : 0;
        }
        // AT counts only with TIME ZONE after it; infix then skips the three words unchecked.
        case Keyword::AT:
          return kw(Keyword::TIME, 1) && kw(Keyword::ZONE, 2) ? prec::kAtTimeZone : 0;
        case Keyword::COLLATE: return prec::kCollate;
        case Keyword::DIV: return set_.div_operator ? prec::kMul : 0;
        // Words the lexer gives no keyword are told by their text. MOD and ISNULL before a
        // parenthesis are not taken as operators, because they may be the names of functions
        // there.
        case Keyword::None:
          // The dialects with a DIV b have a MOD b too.
          if (set_.div_operator && word("MOD") && !punct('(', 1)) return prec::kMul;
          if (word("ISNULL") && !punct('(', 1)) return prec::kIs;
          if (word("GLOB")) return predicate_operand_precedence();
          if (set_.sounds_like && word("SOUNDS") && kw(Keyword::LIKE, 1)) return prec::kCompare;
          if (word("OPERATOR") && punct('(', 1)) return prec::kOther;
          return 0;
        default: return 0;
      }
    }
    default: return 0;
  }
}

// Reads one operand and then every infix or postfix form that binds tighter than min_prec, folding
// each into the expression so far. A higher floor means a shorter expression: in a + b * c the
// right side of + is read with the strength of +, so it still takes the product in.
Expr Parser::subexpr(int min_prec) {
  return vernatic::maybe_grow([&] {
    Expr left = prefix();
    for (;;) {
      const int p = next_precedence();
      // Stopping at equal strength makes operators group to the left. For 1 - 2 - 3 the right side
      // of the first minus stops before the second, which the outer loop then applies to the
      // finished 1 - 2.
      if (p <= min_prec) break;
      left = infix(std::move(left), p);
    }
    return left;
  });
}

// Reads at least one expression, so a caller that allows an empty list tests for the closing
// bracket first.
std::vector<Expr> Parser::expr_list() {
  std::vector<Expr> out;
  do out.push_back(expr());
  while (eat_punct(','));
  return out;
}

std::vector<Expr> Parser::parenthesized_expr_list() {
  expect_punct('(');
  std::vector<Expr> out;
  // An empty pair of parentheses gives an empty list rather than an error.
  if (!punct(')')) out = expr_list();
  expect_punct(')');
  return out;
}

// Builds the node for the form at the current token, with left as its first operand. p must be
// what next_precedence just returned for this token; it is passed on as the floor of the right
// operand in the generic cases. Each branch moves left into the new node or extends and returns
// it.
Expr Parser::infix(Expr left, int p) {
  const Token& t = peek();
  if (t.kind == TokenKind::Placeholder) {
    next();
    BinaryOp b;
    b.left = Own<Expr>(std::move(left));
    b.op = BinaryOperator::Question;
    b.right = Own<Expr>(subexpr(p));
    return Expr(std::move(b));
  }
  if (t.kind == TokenKind::Operator) {
    if (t.text == "::") {
      next();
      Cast c;
      c.kind = CastKind::DoubleColon;
      c.expr = Own<Expr>(std::move(left));
      c.type = data_type();
      return Expr(std::move(c));
    }
    if (t.text == ":>" || t.text == "!:>") {
      Cast c;
      // The two spellings differ in the kind alone: the one with the exclamation mark is the cast
      // that tries.
      c.kind = t.text == ":>" ? CastKind::Cast : CastKind::TryCast;
      next();
      c.expr = Own<Expr>(std::move(left));
      c.type = data_type();
      return Expr(std::move(c));
    }
    if (t.text == ":") return colon_path(std::move(left));
    // The row cannot be null: next_precedence gave this token a strength through the same lookup,
    // and the operators it handles without the table have been dealt with above.
    const BinaryRow* r = symbol_operator(t, dialect_);
    const Span op_span{t.line, t.column};
    next();
    // a = ANY (...), a > ALL (...)
    if (is_comparison(r->op) && (kw(Keyword::ANY) || kw(Keyword::ALL) || kw(Keyword::SOME)) && punct('(', 1)) {
      AnyAll a;
      a.left = Own<Expr>(std::move(left));
      a.op = r->op;
      // SOME keeps a quantifier of its own instead of becoming ANY, so the spelling survives in
      // the tree.
      a.quantifier = kw(Keyword::ANY) ? Quantifier::Any : kw(Keyword::ALL) ? Quantifier::All : Quantifier::Some;
      next();
      // The parenthesised reader copes with both a subquery and a plain value, so a = ANY (SELECT
      // 1) and a = ANY (b) take the same path.
      a.right = Own<Expr>(parenthesized_prefix());
      return Expr(std::move(a));
    }
    // In a = b = c the left side is already a comparison when the second = arrives, and the parse
    // fails there. In (a = b) = c the left side is a Nested node and passes. The token reference
    // still points at the operator, so the error is placed on it.
    if (set_.comparisons_do_not_chain && is_comparison(r->op))
      if (const auto* l = left.as<BinaryOp>(); l && is_comparison(l->op))
        fail_at(t, "parentheses around a comparison that is the operand of another");
    BinaryOp b;
    b.left = Own<Expr>(std::move(left));
    b.op = r->op;
    b.op_span = op_span;
    b.right = Own<Expr>(subexpr(p));
    return Expr(std::move(b));
  }
  if (t.kind == TokenKind::Punct) {
    if (t.is_punct('[')) return subscript(std::move(left));
    if (t.is_punct('(')) {  // e (+)
      // Opening parenthesis, plus sign and closing parenthesis, as checked in next_precedence.
      next();
      next();
      next();
      OuterJoinMarker m;
      m.expr = Own<Expr>(std::move(left));
      return Expr(std::move(m));
    }
    // (e).f, f(x).g, (e).m(x)
    next();
    // The dot is behind us, so this is the name of a field or of a method; the token after it
    // decides which.
    Ident field = ident();
    if (punct('(')) {
      ObjectName name;
      name.parts.push_back(std::move(field));
      Expr call = function_call(std::move(name));
      // Further calls extend the same node: (e).m(x).n(y) is one MethodCall on e with two calls in
      // its chain. The conversion of call cannot give null, because function_call returns a
      // FunctionCall on every path.
      if (auto* mc = left.as<MethodCall>()) {
        mc->chain.push_back(std::move(*call.as<FunctionCall>()));
        return left;
      }
      MethodCall m;
      m.expr = Own<Expr>(std::move(left));
      m.chain.push_back(std::move(*call.as<FunctionCall>()));
      return Expr(std::move(m));
    }
    AccessElement el;
    el.kind = AccessElement::Kind::Dot;
    el.field = std::move(field);
    return with_access(std::move(left), std::move(el));
  }
  // MOD has no keyword, so it has to be caught before the switch over keywords. It yields the same
  // operator as the modulo sign would name.
  if (set_.div_operator && t.keyword == Keyword::None && word("MOD")) {
    BinaryOp b;
    b.op = BinaryOperator::Modulo;
    b.op_span = Span{t.line, t.column};
    next();
    b.left = Own<Expr>(std::move(left));
    b.right = Own<Expr>(subexpr(p));
    return Expr(std::move(b));
  }
  // Word operators.
  switch (t.keyword) {
    case Keyword::OR: case Keyword::XOR: case Keyword::AND: case Keyword::DIV: {
      BinaryOp b;
      b.op = t.keyword == Keyword::OR ? BinaryOperator::Or
             : t.keyword == Keyword::AND ? BinaryOperator::And
             : t.keyword == Keyword::XOR ? BinaryOperator::Xor
                                         : BinaryOperator::IntDiv;
      b.op_span = Span{t.line, t.column};
      next();
      b.left = Own<Expr>(std::move(left));
      b.right = Own<Expr>(subexpr(p));
      return Expr(std::move(b));
    }
    case Keyword::IS: {
      next();
      // NOT is read once for all the tests that can follow, and each branch below has to carry it
      // into its own node.
      const bool negated = eat(Keyword::NOT);
      if (eat(Keyword::DISTINCT)) {
        expect(Keyword::FROM);
        IsDistinctFrom d;
        d.left = Own<Expr>(std::move(left));
        d.negated = negated;
        d.right = Own<Expr>(subexpr(prec::kIs));
        return Expr(std::move(d));
      }
      // x IS DOCUMENT: whether the XML value is a document, read as the function that tells.
      if (eat_word("DOCUMENT")) {
        // The call made here has the operand as its one argument. For IS NOT DOCUMENT a NOT is
        // wrapped around the whole call.
        FunctionCall f;
        f.name.parts.push_back(Ident{"xml_is_well_formed_document", 0, {}});
        f.args.kind = FunctionArguments::Kind::List;
        FunctionArg arg;
        arg.arg.expr = Own<Expr>(std::move(left));
        f.args.list.args.push_back(std::move(arg));
        if (!negated) return Expr(std::move(f));
        UnaryOp u;
        u.op = UnaryOperator::Not;
        u.expr = Own<Expr>(Expr(std::move(f)));
        return Expr(std::move(u));
      }
      IsCheck c;
      c.negated = negated;
      if (eat(Keyword::NULL_)) c.test = IsTest::Null;
      else if (eat(Keyword::TRUE)) c.test = IsTest::True;
      else if (eat(Keyword::FALSE)) c.test = IsTest::False;
      else if (eat(Keyword::UNKNOWN)) c.test = IsTest::Unknown;
      else {
        // The normal form is optional, but NORMALIZED is required, so an unknown word after IS is
        // reported here as a missing NORMALIZED.
        if (kw(Keyword::NFC) || kw(Keyword::NFD) || kw(Keyword::NFKC) || kw(Keyword::NFKD))
          c.normal_form = upper_word(next());
        expect(Keyword::NORMALIZED);
        c.test = IsTest::Normalized;
      }
      c.expr = Own<Expr>(std::move(left));
      return Expr(std::move(c));
    }
    case Keyword::NOTNULL: {
      next();
      // The one-word spelling of IS NOT NULL. The kind of test is left at its default, and
      // postfix_keyword records that the short form was written.
      IsCheck c;
      c.expr = Own<Expr>(std::move(left));
      c.negated = true;
      c.postfix_keyword = true;
      return Expr(std::move(c));
    }
    case Keyword::AT: {
      next();
      next();
      next();
      AtTimeZone a;
      a.timestamp = Own<Expr>(std::move(left));
      // The zone is read with the strength of AT TIME ZONE itself, so in a chain each further AT
      // TIME ZONE applies to the result of the one before.
      a.zone = Own<Expr>(subexpr(prec::kAtTimeZone));
      return Expr(std::move(a));
    }
    case Keyword::COLLATE: {
      next();
      Collate c;
      c.expr = Own<Expr>(std::move(left));
      c.collation = collation_name();
      return Expr(std::move(c));
    }
    default: break;
  }
  if (word("ISNULL")) {
    next();
    // The counterpart of NOTNULL: the same node with negated left as it is.
    IsCheck c;
    c.expr = Own<Expr>(std::move(left));
    c.postfix_keyword = true;
    return Expr(std::move(c));
  }
  if (word("OPERATOR")) {
    // The position is taken before the word OPERATOR, so the stored text covers the word as well
    // as the parenthesised name.
    const std::size_t start = mark();
    const Span op_span{t.line, t.column};
    next();
    // The tokens inside are skipped without being interpreted. The loop also stops at the end of
    // input, so an unclosed parenthesis ends in an error and not in an endless loop.
    expect_punct('(');
    while (!punct(')') && !at_end()) next();
    expect_punct(')');
    BinaryOp b;
    b.op = BinaryOperator::Custom;
    b.op_span = op_span;
    b.custom_op = std::string(source_between(start, mark()));
    b.left = Own<Expr>(std::move(left));
    b.right = Own<Expr>(subexpr(p));
    return Expr(std::move(b));
  }
  if (set_.sounds_like && word("SOUNDS") && kw(Keyword::LIKE, 1)) {
    next();
    next();
    // The engine's own reading: the two sides' sound codes compared.
    const auto soundex = [](Expr e) {
      FunctionCall f;
      f.name.parts.push_back(Ident{"SOUNDEX", 0, {}});
      f.args.kind = FunctionArguments::Kind::List;
      FunctionArg a;
      a.arg.expr = Own<Expr>(std::move(e));
      f.args.list.args.push_back(std::move(a));
      return Expr(std::move(f));
    };
    BinaryOp b;
    b.op = BinaryOperator::Eq;
    b.left = Own<Expr>(soundex(std::move(left)));
    b.right = Own<Expr>(soundex(subexpr(prec::kCompare)));
    return Expr(std::move(b));
  }
  // [NOT] IN / BETWEEN / LIKE and its relatives.
  if (set_.comparisons_do_not_chain && ends_unchained_predicate(left))
    fail_at(peek(), "parentheses around a predicate that is the operand of another");
  // A NOT at this point is part of the predicate, since next_precedence lets it through only
  // before IN, BETWEEN or a pattern word.
  const bool negated = eat(Keyword::NOT);
  if (eat(Keyword::IN)) {
    // IN UNNEST(a) takes its array without parentheses around the whole, so it has to be
    // recognised before the opening parenthesis is demanded.
    if (kw(Keyword::UNNEST) && punct('(', 1)) {
      next();
      expect_punct('(');
      InUnnest u;
      u.expr = Own<Expr>(std::move(left));
      u.negated = negated;
      u.array = Own<Expr>(expr());
      expect_punct(')');
      return Expr(std::move(u));
    }
    if (!punct('(')) fail("'(' after IN");
    // What stands behind the parenthesis decides between a subquery and a list. The test is made
    // before anything is consumed, so no retreat is needed.
    if (query_ahead(1)) {
      next();
      InSubquery s;
      s.expr = Own<Expr>(std::move(left));
      s.negated = negated;
      s.subquery = Own<Query>(query());
      expect_punct(')');
      return Expr(std::move(s));
    }
    next();
    InList l;
    l.expr = Own<Expr>(std::move(left));
    l.negated = negated;
    // IN () is accepted and gives an empty list.
    if (!punct(')')) l.list = expr_list();
    expect_punct(')');
    return Expr(std::move(l));
  }
  if (eat(Keyword::BETWEEN)) {
    Between b;
    b.expr = Own<Expr>(std::move(left));
    b.negated = negated;
    if (eat(Keyword::SYMMETRIC)) b.symmetric = true;
    // The floor keeps AND out of the lower bound. In x BETWEEN 1 AND 2 AND y the first AND is
    // consumed below as part of the form, the upper bound stops before the second, and that one
    // joins the finished predicate with y.
    b.low = Own<Expr>(subexpr(predicate_operand_precedence()));
    expect(Keyword::AND);
    // Where the upper bound takes the predicates in, only the comparisons end it.
    b.high = Own<Expr>(
        subexpr(set_.between_bound_takes_predicates ? prec::kCompare - 1 : predicate_operand_precedence()));
    return Expr(std::move(b));
  }
  if (like_word(peek())) {
    Like l;
    l.negated = negated;
    if (eat(Keyword::LIKE)) l.kind = LikeKind::Like;
    else if (eat(Keyword::ILIKE)) l.kind = LikeKind::ILike;
    else if (eat(Keyword::RLIKE)) l.kind = LikeKind::RLike;
    else if (eat(Keyword::REGEXP)) l.kind = LikeKind::Regexp;
    else if (eat(Keyword::SIMILAR)) {
      expect(Keyword::TO);
      l.kind = LikeKind::SimilarTo;
    } else {
      next();
      l.kind = LikeKind::Glob;
    }
    l.expr = Own<Expr>(std::move(left));
    // The quantifier is kept as a word, and the parenthesised patterns after it are then read as
    // an ordinary expression. Without a parenthesis behind it the word is left to the pattern
    // itself.
    if ((kw(Keyword::ANY) || kw(Keyword::ALL) || kw(Keyword::SOME)) && punct('(', 1)) l.any = upper_word(next());
    l.pattern = Own<Expr>(subexpr(predicate_operand_precedence()));
    // Stops before comparisons and looser operators, so an AND after the escape character belongs
    // to the surrounding condition.
    if (eat(Keyword::ESCAPE)) l.escape = Own<Expr>(subexpr(prec::kCompare));
    return Expr(std::move(l));
  }
  // Reached when a token was given a strength in next_precedence but has no branch here.
  fail("an operator");
}

// Reads a[i] and the slices a[l:u], a[:u], a[l:] and a[l:u:s]. The result goes through
// with_access, so it joins an existing chain.
Expr Parser::subscript(Expr left) {
  expect_punct('[');
  AccessElement el;
  auto colon = [&] { return op(":"); };
  // A colon straight after the bracket means there is no lower bound. It is not consumed here,
  // because the second test below takes it for both kinds of slice.
  if (colon()) {
    el.kind = AccessElement::Kind::Slice;
  } else {
    el.index = Own<Expr>(expr());
    el.kind = AccessElement::Kind::Subscript;
  }
  if (colon()) {
    el.kind = AccessElement::Kind::Slice;
    next();
    // Either bound may be missing. In a[1:2:3] the index holds 1, upper 2 and stride 3, while
    // a[1:] leaves upper unset.
    if (!punct(']') && !colon()) el.upper = Own<Expr>(expr());
    if (colon()) {
      next();
      if (!punct(']')) el.stride = Own<Expr>(expr());
    }
  }
  expect_punct(']');
  return with_access(std::move(left), std::move(el));
}

// Reads the whole path in one go, so dots and brackets behind the colon become path elements and
// not field accesses: a:b.c[0] gives the value a with the path b, c, [0].
Expr Parser::colon_path(Expr left) {
  next();  // ':'
  JsonAccess j;
  // A step is a name or a string. The string is stored without its quotes but marked as quoted, so
  // it stays apart from a bare name.
  auto key = [&]() {
    JsonPathElement e;
    e.kind = JsonPathElement::Kind::Dot;
    const Token& t = peek();
    if (t.kind == TokenKind::String) {
      next();
      e.key.value = token_value(t, dialect_);
      e.key.quote = '"';
    } else {
      e.key = ident();
    }
    return e;
  };
  j.path.push_back(key());
  for (;;) {
    // A dot continues the path only before a name or a string; in other cases it is left unread.
    if (punct('.') && (peek(1).kind == TokenKind::Word || peek(1).kind == TokenKind::String)) {
      next();
      j.path.push_back(key());
    } else if (punct('[') && !set_.bracket_identifier) {
      next();
      JsonPathElement e;
      e.kind = JsonPathElement::Kind::Bracket;
      e.index = Own<Expr>(expr());
      expect_punct(']');
      j.path.push_back(std::move(e));
    } else {
      break;
    }
  }
  // In a:b:c the second colon finds the node of the first on its left. The new steps are appended
  // to that path in order, so no node is nested in another.
  if (auto* existing = left.as<JsonAccess>()) {
    for (auto& e : j.path) existing->path.push_back(std::move(e));
    return left;
  }
  j.value = Own<Expr>(std::move(left));
  return Expr(std::move(j));
}

Expr Parser::prefix() {
  // Held until prefix returns, so the level also covers the operands read from inside it.
  Depth d(*this);
  const Token& t = peek();
  switch (t.kind) {
    case TokenKind::Number:
      return Expr(value_from(next()));
    case TokenKind::Placeholder: {
      // @v := e: the variable takes the value of all that follows, which is the form's value.
      if (set_.variable_assignment && t.text.starts_with("@") && peek(1).is_op(":=")) {
        // The right side is a full expression, so @a := 1 + 2 takes the sum, and @a := @b := 1
        // nests to the right. The operator's position is taken after the variable has been
        // consumed, when := is the current token.
        BinaryOp b;
        b.left = Own<Expr>(Expr(value_from(next())));
        b.op = BinaryOperator::Assign;
        b.op_span = Span{peek().line, peek().column};
        next();
        b.right = Own<Expr>(expr());
        return Expr(std::move(b));
      }
      return Expr(value_from(next()));
    }
    case TokenKind::String:
      return Expr(value_from(next()));
    case TokenKind::Operator: {
      UnaryOp u;
      if (t.text == "-") u.op = UnaryOperator::Minus;
      else if (t.text == "+") u.op = UnaryOperator::Plus;
      else if (t.text == "~") u.op = UnaryOperator::BitwiseNot;
      else if (t.text == "!") u.op = UnaryOperator::BangNot;
      else if (t.text == "|/") u.op = UnaryOperator::SquareRoot;
      else if (t.text == "||/") u.op = UnaryOperator::CubeRoot;
      else if (t.text == "@") u.op = UnaryOperator::Abs;
      else if (t.text == "!!") u.op = UnaryOperator::PrefixFactorial;
      else if (t.text == ":" && peek(1).kind == TokenKind::Word && adjacent(t, peek(1))) {
        // A colon touching a word is a named placeholder, and its text is cut from the source with
        // the colon included, as in :id. With a blank between them the colon is refused as the
        // start of an expression.
        Value v;
        v.kind = ValueKind::Placeholder;
        const std::size_t start = mark();
        next();
        next();
        v.text = std::string(source_between(start, mark()));
        return Expr(std::move(v));
      } else {
        fail("an expression");
      }
      next();
      // Where ~ is a generic prefix operator its operand takes the sums after it: ~a + b is ~(a + b).
      const bool takes_sums = u.op == UnaryOperator::BitwiseNot && set_.tilde_takes_sums;
      // The usual floor lets in only what binds tighter than a unary operator. The lower one for ~
      // is what draws the following sums into its operand.
      u.expr = Own<Expr>(subexpr(takes_sums ? prec::kOther : prec::kUnary));
      return Expr(std::move(u));
    }
    case TokenKind::Punct:
      if (t.is_punct('(')) return parenthesized_prefix();
      // With bracket_identifier set an opening bracket is no array, and the case falls to the
      // error below.
      if (t.is_punct('[') && !set_.bracket_identifier) return array_literal(false);
      if (t.is_punct('{')) return dictionary_expr();
      fail("an expression");
    case TokenKind::Word:
      return word_prefix();
    default:
      fail("an expression");
  }
}

// Expects the opening parenthesis as the current token. A query is tried first, then the empty
// tuple, the row wildcard, and last one or more expressions.
Expr Parser::parenthesized_prefix() {
  // ( query ), ( e ), ( a, b )
  if (query_ahead(1)) {
    // The place to return to if the text turns out not to be a query after all.
    const std::size_t start = mark();
    // With one of these words right behind the parenthesis nothing but a query can be meant, so
    // its error is the one worth reporting.
    const bool direct = kw(Keyword::SELECT, 1) || kw(Keyword::WITH, 1) || kw(Keyword::VALUES, 1);
    try {
      next();
      Subquery s;
      s.query = Own<Query>(held_query());
      expect_punct(')');
      return Expr(std::move(s));
    } catch (ParseError& e) {
      // Other openings may still be expressions: in ((SELECT 1) + 2) reading a query can fail at
      // the plus sign, and the text is then read again from the start. Exceeding the nesting limit
      // is passed on, since a second reading would only descend into the same depth again.
      if (direct || e.kind == ParseError::Kind::RecursionLimit) throw;
      reset(start);
    }
  }
  expect_punct('(');
  // An empty pair of parentheses is a tuple without items.
  if (punct(')')) {
    next();
    return Expr(Tuple{});
  }
  // (c.*), (s.c.*): the row of c as one value.
  if (is_word()) {
    // k walks over pairs of dot and word. For (s.c.*) it starts at 1, moves to 3 after c, and
    // finds the dot at 3, the star at 4 and the closing parenthesis at 5. Nothing is consumed
    // until all of them are there.
    std::size_t k = 1;
    while (punct('.', k) && peek(k + 1).kind == TokenKind::Word) k += 2;
    if (punct('.', k) && op("*", k + 1) && punct(')', k + 2)) {
      CompoundIdentifier row;
      row.parts = object_name().parts;
      next();
      // The star is stored as the last part of the name, so the row s.c.* becomes an identifier
      // with three parts.
      Ident star;
      star.value = std::string(next().text);
      row.parts.push_back(std::move(star));
      expect_punct(')');
      Nested n;
      n.expr = Own<Expr>(Expr(std::move(row)));
      return Expr(std::move(n));
    }
  }
  Expr first = expr();
  // A single expression keeps its parentheses as a Nested node. The checks on chained comparisons
  // and predicates rely on that to tell a bracketed operand from a bare one.
  if (eat_punct(')')) {
    Nested n;
    n.expr = Own<Expr>(std::move(first));
    return Expr(std::move(n));
  }
  Tuple tup;
  tup.items.push_back(std::move(first));
  while (eat_punct(',')) {
    // A comma before the closing parenthesis is allowed, so (a,) is a tuple with one item and not
    // a bracketed a.
    if (punct(')')) break;
    tup.items.push_back(expr());
  }
  expect_punct(')');
  return Expr(std::move(tup));
}

// Reads whatever starts with a word. Forms with a syntax of their own come first, then typed
// strings, calls without parentheses and introduced strings, and at the end plain names and calls.
// The order matters, because the last part would accept nearly any word as a name.
Expr Parser::word_prefix() {
  const Token& t = peek();
  // A word before a dot and a name is a qualifier, whatever keyword it spells: format.id.
  const bool qualifier = punct('.', 1) && quoted_or_bare_word(peek(2));
  if (!t.quote && !qualifier) {
    // a (+) is the outer-join marker, not a call
    const bool call = punct('(', 1) && !(op("+", 2) && punct(')', 3));
    // A case either returns its form or breaks out of the switch. Breaking means the word did not
    // have the shape of the form, and it is then examined further as a name or a call.
    switch (t.keyword) {
      case Keyword::NULL_: next(); { Value v; v.kind = ValueKind::Null; v.text = "NULL"; return Expr(std::move(v)); }
      case Keyword::DEFAULT:
        // DEFAULT as a value: VALUES (DEFAULT), SET a = DEFAULT
        if (!call) {
          Identifier id;
          id.ident = ident();
          return Expr(std::move(id));
        }
        break;
      case Keyword::TRUE:
      case Keyword::FALSE: {
        Value v;
        v.kind = ValueKind::Boolean;
        v.text = t.keyword == Keyword::TRUE ? "TRUE" : "FALSE";
        next();
        return Expr(std::move(v));
      }
      case Keyword::NOT: {
        next();
        // NOT EXISTS (...) becomes one Exists node with negated set, instead of a NOT around
        // another node.
        if (kw(Keyword::EXISTS) && punct('(', 1)) {
          next();
          expect_punct('(');
          Exists e;
          e.negated = true;
          e.subquery = Own<Query>(held_query());
          expect_punct(')');
          return Expr(std::move(e));
        }
        UnaryOp u;
        u.op = UnaryOperator::Not;
        u.expr = Own<Expr>(subexpr(prec::kNot));
        return Expr(std::move(u));
      }
      case Keyword::EXISTS:
        if (call) {
          next();
          expect_punct('(');
          Exists e;
          e.subquery = Own<Query>(held_query());
          expect_punct(')');
          return Expr(std::move(e));
        }
        break;
      case Keyword::NEXT:
        // All three words have to be there; otherwise NEXT is treated like any other word.
        if (kw(Keyword::VALUE, 1) && kw(Keyword::FOR, 2)) return sequence_value("nextval");
        break;
      case Keyword::CASE: return case_expr();
      case Keyword::CAST: if (call) return cast_expr(CastKind::Cast); break;
      case Keyword::TRY_CAST: if (call) return cast_expr(CastKind::TryCast); break;
      case Keyword::SAFE_CAST: if (call) return cast_expr(CastKind::SafeCast); break;
      case Keyword::CONVERT: if (call) return convert_expr(false); break;
      case Keyword::TRY_CONVERT: if (call) return convert_expr(true); break;
      case Keyword::EXTRACT: if (call) return extract_expr(); break;
      case Keyword::CEIL:
      case Keyword::CEILING:
        if (call) return ceil_floor_expr(true, upper_word(t));
        break;
      case Keyword::FLOOR: if (call) return ceil_floor_expr(false, "FLOOR"); break;
      case Keyword::POSITION: if (call) return position_expr(); break;
      case Keyword::SUBSTRING: if (call) return substring_expr(); break;
      case Keyword::TRIM: if (call) return trim_expr(); break;
      // OVERLAY(x, y, n [, m]) is PostgreSQL's plain call of the same function.
      case Keyword::OVERLAY: if (call && from_or_for_in_parens(1)) return overlay_expr(); break;
      case Keyword::INTERVAL:
        if (call) {
          // INTERVAL (n) DAY is an interval; INTERVAL(a, b, c) is a call.
          const std::size_t start = mark();
          // The key holds the token's position and whether it stands in call arguments, so both
          // situations are remembered apart: position 7 gives 14 outside and 15 inside.
          const std::size_t key = start * 2 + (in_call_args() ? 1 : 0);
          // An earlier attempt at this place already found no interval. Without this memory,
          // nested INTERVAL( forms would be tried again at each level, and the work could double
          // with every level.
          if (interval_calls_.count(key)) break;
          try {
            Expr iv = interval_expr();
            // The unit decides. INTERVAL (1) DAY has one and is returned; INTERVAL(1, 2, 3) reads
            // as a tuple with no unit behind it, so the position is reset and the same text
            // becomes a call.
            if (iv.as<Interval>()->leading_field) return iv;
          } catch (ParseError& e) {
            // The nesting limit must not be mistaken for an ordinary mismatch, which would start
            // another reading.
            if (e.kind == ParseError::Kind::RecursionLimit) throw;
          }
          interval_calls_.insert(key);
          reset(start);
          break;
        }
        // Where the engine reads a bare INTERVAL as a name, it is one before an operator, a clause's
        // word or the end: interval + 1, ORDER BY interval.
        if (names_where_expression_starts(t)) {
          const Token& after = peek(1);
          const bool value_follows = after.kind == TokenKind::String || after.kind == TokenKind::Number ||
                                     after.kind == TokenKind::Placeholder || after.is_punct('(') ||
                                     (after.kind == TokenKind::Word && !reserved_as_column_alias(after.keyword));
          if (!value_follows) break;
        }
        // Before a comma, a closing parenthesis or the end there is no value, so INTERVAL is left
        // to be read as a name.
        if (!punct(',', 1) && !punct(')', 1) && !at_end()) return interval_expr();
        break;
      case Keyword::ARRAY:
        if (punct('[', 1) && !set_.bracket_identifier) {
          next();
          return array_literal(true);
        }
        break;
      case Keyword::STRUCT:
        // Parentheses alone or a list of field types in angle brackets both open a struct; without
        // either the word is a name.
        if (call || op("<", 1)) return struct_expr();
        break;
      case Keyword::MAP:
        if (punct('{', 1)) return map_expr();
        break;
      case Keyword::GROUPING:
        // GROUPING SETS ( is the grouping form. GROUPING(a) breaks out and becomes an ordinary
        // function call.
        if (kw(Keyword::SETS, 1) && punct('(', 2)) return grouping_expr(0);
        break;
      case Keyword::CUBE: if (call) return grouping_expr(1); break;
      case Keyword::ROLLUP: if (call) return grouping_expr(2); break;
      case Keyword::MATCH: if (call) return match_against(); break;
      case Keyword::PRIOR: {
        // Where the engine has no CONNECT BY, PRIOR is a name.
        if (names_where_expression_starts(t)) break;
        next();
        Prior pr;
        // The tight floor makes PRIOR a = b compare PRIOR a with b, not negate or mark the whole
        // comparison.
        pr.expr = Own<Expr>(subexpr(prec::kUnary));
        return Expr(std::move(pr));
      }
      default: break;
    }
    if (kw(Keyword::VALUE, 1) && kw(Keyword::FOR, 2) && upper_word(t) == "PREVIOUS") return sequence_value("lastval");
    // DATE '2020-01-01', TIMESTAMP WITH TIME ZONE '...'
    const Token& n = peek(1);
    // Only words that may start a typed string or a call without parentheses are upper-cased.
    const char first = static_cast<char>(t.text[0] | 0x20);
    const bool candidate = n.kind == TokenKind::String || n.is(Keyword::WITH) || n.is(Keyword::WITHOUT) ||
                           (!call && (first == 'c' || first == 'l' || first == 's'));
    // An empty result means the word is no candidate. The length limit is ample, as the longest
    // typed-string words, such as TIMESTAMP_LTZ, have 13 characters.
    const std::string up = candidate && t.text.size() < 18 ? upper_word(t) : std::string();
    if (!up.empty() && in_list(kTypedStringWords, up)) {
      // A word such as DATE is still just a name unless a quoted string follows directly; other
      // string kinds are not taken as the value.
      if (n.kind == TokenKind::String && (n.string_kind == StringKind::SingleQuoted ||
                                          n.string_kind == StringKind::DoubleQuoted)) {
        TypedString ts;
        ts.type = data_type();
        ts.value = value_from(next());
        return Expr(std::move(ts));
      }
      // Offsets 1 to 4 are WITH or WITHOUT, TIME, ZONE and the string. All are checked before
      // data_type is called, so a column called time is not mistaken for a type.
      if ((up == "TIMESTAMP" || up == "TIME") && (n.is(Keyword::WITH) || n.is(Keyword::WITHOUT)) &&
          kw(Keyword::TIME, 2) && kw(Keyword::ZONE, 3) && peek(4).kind == TokenKind::String) {
        TypedString ts;
        ts.type = data_type();
        ts.value = value_from(next());
        return Expr(std::move(ts));
      }
    }
    if (!call && bare_call(t)) {
      // The arguments are left at their default, so CURRENT_DATE without parentheses stays
      // distinct from a call with an empty list.
      FunctionCall f;
      f.name.parts.push_back(ident());
      return Expr(std::move(f));
    }
    // _utf8'abc'
    if (t.text.size() > 1 && t.text[0] == '_' && n.kind == TokenKind::String && adjacent(t, n)) {
      IntroducedString s;
      s.introducer = std::string(t.text);
      next();
      s.value = value_from(next());
      return Expr(std::move(s));
    }
    // Keeps clause words from becoming column names: after SELECT a, a FROM is an error and not a
    // column. A call to one of the callable keywords passes, as does a word the dialect reads as a
    // name.
    if (reserved_as_column_alias(t.keyword) && !(call && callable_keyword(t.keyword)) && !names_where_expression_starts(t))
      fail("an expression");
    if (!call && refused_where_expression_starts(t)) fail("an expression");
    // SUBSTR(x FROM 1 FOR 2): the standard form under the short name; SUBSTR(x, 1, 2) stays a call.
    if (call && word("SUBSTR") && from_or_for_in_parens(1)) return substring_expr();
  }
  Ident first = ident();
  // A star is not a word, so t.* does not count as dotted and its dot stays unread.
  const bool dotted = punct('.') && quoted_or_bare_word(peek(1));
  // The outer-join marker also starts with a parenthesis; it must not be taken for an argument
  // list, so that infix can read it as a postfix form.
  const bool called = !dotted && punct('(') && !(op("+", 1) && punct(')', 2));
  // Most words here are one bare column name: it becomes its node without a list of parts.
  if (!dotted && !called) {
    Identifier id;
    id.ident = std::move(first);
    return Expr(std::move(id));
  }
  ObjectName name;
  name.parts.push_back(std::move(first));
  // Each round consumes a dot and a part, so s.t.c gives three parts. A dot with something else
  // behind it ends the name.
  while (punct('.') && quoted_or_bare_word(peek(1))) {
    next();
    // Some words are not allowed as a bare name part in the dialect, but may still name a function
    // when an argument list follows.
    if (refused_after_qualifier(peek()) && !punct('(', 1)) fail("a name");
    name.parts.push_back(ident());
  }
  if (punct('(') && !(op("+", 1) && punct(')', 2))) return function_call(std::move(name));
  CompoundIdentifier c;
  c.parts = std::move(name.parts);
  return Expr(std::move(c));
}

namespace {

// The calls whose standard form has words of their own among the values. Every one may lead a
// value with DOCUMENT, CONTENT, VERSION or PASSING and follow it with BY REF / BY VALUE or
// PRESERVE / STRIP WHITESPACE, and take STANDALONE YES / NO / NO VALUE and VERSION NO VALUE as
// options; the columns say what else its arguments hold.
struct WordedForm {
  // Written in small letters and compared without regard to case.
  std::string_view name;
  bool element_name;  // a first argument NAME e: the name of what the call makes
  bool labels;        // v AS e: the value under a name
  bool written_as;    // v AS type [[NO] INDENT]: the value written out as that type
};
// The size is written out, so a new form needs it raised too; otherwise the extra row does not
// compile.
constexpr std::array<WordedForm, 8> kWordedForms = {{
    {"xmlelement", true, false, false},
    {"xmlpi", true, false, false},
    {"xmlattributes", false, true, false},
    {"xmlforest", false, true, false},
    {"xmlparse", false, false, false},
    {"xmlserialize", false, false, true},
    {"xmlroot", false, false, false},
    {"xmlexists", false, false, false},
}};

}  // namespace

// Returns nothing, and consumes nothing, when the name is none of these forms, so that
// function_call can go on with the ordinary arguments. The last part of the name counts, and a
// quoted one does not match.
std::optional<FunctionArguments> Parser::worded_arguments(const ObjectName& name) {
  if (name.parts.empty() || name.parts.back().quote) return std::nullopt;
  const std::string& last = name.parts.back().value;
  const WordedForm* form = nullptr;
  for (const WordedForm& w : kWordedForms)
    if (base::ascii_iequals(last, w.name)) form = &w;
  if (!form) return std::nullopt;
  // A word marks what follows only before a value; before a comma, a closing parenthesis or an
  // operator it is a name itself (a column called document).
  const auto value_at = [&](std::size_t k) {
    const Token& t = peek(k);
    return t.kind == TokenKind::Word || t.kind == TokenKind::String || t.kind == TokenKind::Number ||
           t.kind == TokenKind::Placeholder || t.is_punct('(') || t.is_op("-") || t.is_op("+");
  };
  // Called both before and after the value, since BY REF and BY VALUE may stand on either side.
  // The words are skipped and leave no trace in the argument.
  const auto passing_mode = [&] {
    if (word("BY") && (word("REF", 1) || word("VALUE", 1))) {
      next();
      next();
    }
  };
  FunctionArguments a;
  a.kind = FunctionArguments::Kind::List;
  expect_punct('(');
  if (eat_punct(')')) return a;
  ArgsScope scope(*this, true);
  for (;;) {
    // NAME is a marker only for the first argument and only when a single word follows it, up to a
    // comma or the closing parenthesis. In XMLELEMENT(name, a) a comma follows directly, so name
    // is read as a value.
    if (form->element_name && a.list.args.empty() && word("NAME") && peek(1).kind == TokenKind::Word &&
        (punct(',', 2) || punct(')', 2))) {
      next();
      // The node carries a name and no expression, which tells it from a value with a label.
      Named n;
      n.name = ident();
      FunctionArg arg;
      arg.arg.expr = Own<Expr>(Expr(std::move(n)));
      a.list.args.push_back(std::move(arg));
    } else if (word("STANDALONE") && (word("YES", 1) || word("NO", 1))) {
      // The options are consumed without adding an argument: XMLROOT(x, STANDALONE NO VALUE)
      // yields the single argument x. For NO VALUE one extra step is needed before the common one.
      next();
      if (word("NO") && word("VALUE", 1)) next();
      next();
    } else if (word("VERSION") && word("NO", 1) && word("VALUE", 2)) {
      next();
      next();
      next();
    } else {
      while ((word("DOCUMENT") || word("CONTENT") || word("VERSION") || word("PASSING")) && value_at(1)) next();
      passing_mode();
      Expr v = expr();
      passing_mode();
      if ((word("PRESERVE") || word("STRIP")) && word("WHITESPACE", 1)) {
        next();
        next();
      }
      // AS means a type in one form and a label in others. In the remaining forms it is not
      // consumed, and the parse fails at the closing parenthesis.
      if ((form->labels || form->written_as) && eat(Keyword::AS)) {
        if (form->written_as) {
          // XMLSERIALIZE(CONTENT x AS text) thus has one argument, a cast of x to text. The indent
          // words that may follow are read and dropped.
          Cast c;
          c.expr = Own<Expr>(std::move(v));
          c.type = data_type();
          v = Expr(std::move(c));
          if (word("NO") && word("INDENT", 1)) next();
          eat_word("INDENT");
        } else {
          Named n;
          n.expr = Own<Expr>(std::move(v));
          n.name = ident();
          v = Expr(std::move(n));
        }
      }
      FunctionArg arg;
      arg.arg.expr = Own<Expr>(std::move(v));
      a.list.args.push_back(std::move(arg));
    }
    if (eat_punct(',')) continue;
    // PASSING separates arguments like a comma, but it is not consumed here: the next round skips
    // it among the leading words.
    if (word("PASSING")) continue;  // XMLEXISTS(path PASSING v): v is the next argument
    break;
  }
  expect_punct(')');
  return a;
}

// The current token must be the opening parenthesis. After the arguments the trailing clauses are
// read in a fixed order: WITHIN GROUP, FILTER, the null treatment, then OVER.
Expr Parser::function_call(ObjectName name) {
  FunctionCall f;
  // Has to come before the name is moved into the node, as it still reads the name's last part.
  std::optional<FunctionArguments> worded = worded_arguments(name);
  f.name = std::move(name);
  f.args = worded ? std::move(*worded) : function_arguments();
  // f(p)(x): a parametric call, its second list directly after the first.
  if (punct('(')) {
    // The closing parenthesis just consumed; the position is at least 1 here, so stepping back is
    // valid.
    const Token& prev = toks_[mark() - 1];
    // A list separated by a blank is not a second argument list. In quantile(0.5)(x) the first
    // list moves to parameters and x becomes the argument.
    if (adjacent(prev, peek())) {
      f.parameters = std::move(f.args);
      f.args = function_arguments();
    }
  }
  // This clause and the next two look one token further, so that a word such as filter after a
  // call can still be an alias.
  if (kw(Keyword::WITHIN) && kw(Keyword::GROUP, 1)) {
    next();
    next();
    expect_punct('(');
    expect_seq({Keyword::ORDER, Keyword::BY});
    f.within_group = order_by_list();
    expect_punct(')');
  }
  if (kw(Keyword::FILTER) && punct('(', 1)) {
    next();
    expect_punct('(');
    expect(Keyword::WHERE);
    f.filter = Own<Expr>(expr());
    expect_punct(')');
  }
  if ((kw(Keyword::IGNORE) || kw(Keyword::RESPECT)) && kw(Keyword::NULLS, 1)) {
    f.null_treatment = kw(Keyword::IGNORE) ? NullTreatment::Ignore : NullTreatment::Respect;
    next();
    next();
  }
  if (eat(Keyword::OVER)) f.over = over_clause();
  return Expr(std::move(f));
}

// Handles the inside of the parentheses in order: nothing, a bare subquery, or a duplicate
// treatment, then arguments, then clauses.
FunctionArguments Parser::function_arguments() {
  FunctionArguments a;
  expect_punct('(');
  if (eat_punct(')')) {
    a.kind = FunctionArguments::Kind::List;
    return a;
  }
  // A query may stand here without parentheses of its own; the closing one of the call ends it.
  if (kw(Keyword::SELECT) || kw(Keyword::WITH)) {
    a.kind = FunctionArguments::Kind::Subquery;
    a.subquery = Own<Query>(held_query());
    expect_punct(')');
    return a;
  }
  a.kind = FunctionArguments::Kind::List;
  ArgsScope scope(*this, true);
  FunctionArgList& l = a.list;
  if (kw(Keyword::DISTINCT)) {
    next();
    l.duplicate = DuplicateTreatment::Distinct;
  } else if (kw(Keyword::ALL) && !punct(')', 1) && !punct(',', 1)) {
    next();
    l.duplicate = DuplicateTreatment::All;
  }
  // Lists the openings of the clauses handled in the loop below and must stay in step with it. It
  // lets a clause stand directly behind the parenthesis without being read as an argument.
  auto clause_ahead = [&] {
    return (kw(Keyword::ORDER) && kw(Keyword::BY, 1)) || kw(Keyword::LIMIT) || kw(Keyword::SEPARATOR) ||
           (kw(Keyword::ON) && kw(Keyword::OVERFLOW, 1)) || (kw(Keyword::HAVING) && (kw(Keyword::MIN, 1) || kw(Keyword::MAX, 1))) ||
           ((kw(Keyword::NULL_) || kw(Keyword::ABSENT)) && kw(Keyword::ON, 1) && kw(Keyword::NULL_, 2)) ||
           ((kw(Keyword::IGNORE) || kw(Keyword::RESPECT)) && kw(Keyword::NULLS, 1));
  };
  if (!punct(')') && !clause_ahead()) {
    do l.args.push_back(function_arg());
    while (eat_punct(','));
  }
  // Clauses are accepted in any order and number, and are stored in the order written. The first
  // token that opens none of them has to be the closing parenthesis.
  for (;;) {
    ArgClause c;
    if ((kw(Keyword::IGNORE) || kw(Keyword::RESPECT)) && kw(Keyword::NULLS, 1)) {
      c.kind = ArgClause::Kind::NullTreatment;
      c.nulls = kw(Keyword::IGNORE) ? NullTreatment::Ignore : NullTreatment::Respect;
      next();
      next();
    } else if (kw(Keyword::ORDER) && kw(Keyword::BY, 1)) {
      next();
      next();
      c.kind = ArgClause::Kind::OrderBy;
      c.order_by = order_by_list();
    } else if (eat(Keyword::LIMIT)) {
      c.kind = ArgClause::Kind::Limit;
      c.expr = Own<Expr>(expr());
    } else if (eat(Keyword::SEPARATOR)) {
      c.kind = ArgClause::Kind::Separator;
      c.expr = Own<Expr>(expr());
    } else if (kw(Keyword::ON) && kw(Keyword::OVERFLOW, 1)) {
      next();
      next();
      if (eat(Keyword::ERROR)) {
        c.kind = ArgClause::Kind::OnOverflowError;
      } else {
        expect(Keyword::TRUNCATE);
        c.kind = ArgClause::Kind::OnOverflowTruncate;
        // The filler is optional and is read as one prefix form without any operator after it, so
        // WITH or WITHOUT is found next.
        if (!kw(Keyword::WITH) && !kw(Keyword::WITHOUT)) c.expr = Own<Expr>(prefix());
        if (eat(Keyword::WITH)) c.with_count = true;
        else expect(Keyword::WITHOUT);
        if (!eat_word("COUNT")) fail("COUNT");
      }
    } else if (kw(Keyword::HAVING) && (kw(Keyword::MIN, 1) || kw(Keyword::MAX, 1))) {
      next();
      c.kind = ArgClause::Kind::Having;
      // HAVING has been consumed, so the current token is MIN or MAX.
      c.having_max = kw(Keyword::MAX);
      next();
      c.expr = Own<Expr>(expr());
    } else if ((kw(Keyword::NULL_) || kw(Keyword::ABSENT)) && kw(Keyword::ON, 1) && kw(Keyword::NULL_, 2)) {
      c.kind = ArgClause::Kind::JsonNull;
      c.absent_on_null = kw(Keyword::ABSENT);
      next();
      next();
      next();
    } else {
      break;
    }
    l.clauses.push_back(std::move(c));
  }
  expect_punct(')');
  return a;
}

// Decides by lookahead alone whether a lambda starts here. function_arg asks before it calls expr,
// which would read the parameters as columns or a tuple.
bool Parser::lambda_ahead() const {
  if (!set_.lambda_arrow) return false;
  if (is_word() && op("->", 1)) return true;
  if (!punct('(')) return false;
  // For (a, b) -> the words are at offsets 1 and 3, the comma at 2, the closing parenthesis at 4
  // and the arrow at 5. Anything but words parted by commas means no lambda, and so does an empty
  // pair of parentheses.
  std::size_t k = 1;
  for (;;) {
    if (peek(k).kind != TokenKind::Word) return false;
    ++k;
    if (punct(')', k)) return op("->", k + 1);
    if (!punct(',', k)) return false;
    ++k;
  }
}

// Relies on lambda_ahead having seen the whole head, which is why the arrow is skipped without a
// check.
Expr Parser::lambda() {
  Lambda l;
  if (eat_punct('(')) {
    // Keeps (x) -> e apart from x -> e, which have the same parameters.
    l.parenthesized = true;
    do l.params.push_back(ident());
    while (eat_punct(','));
    expect_punct(')');
  } else {
    l.params.push_back(ident());
  }
  next();  // ->
  l.body = Own<Expr>(expr());
  return Expr(std::move(l));
}

// The special shapes are tested before the general expression, because each begins with something
// expr would either refuse or read differently.
FunctionArg Parser::function_arg() {
  FunctionArg a;
  if (op("*")) {
    next();
    a.arg.kind = FunctionArgExpr::Kind::Wildcard;
    return a;
  }
  // t.* and s.t.*
  if (is_word()) {
    // The same walk over dots and words as for the row wildcard in parentheses: for s.t.* the dot
    // before the star is found at 3. object_name then takes the words, and the last two tokens are
    // skipped.
    std::size_t k = 1;
    while (punct('.', k) && peek(k + 1).kind == TokenKind::Word) k += 2;
    if (punct('.', k) && op("*", k + 1)) {
      a.arg.kind = FunctionArgExpr::Kind::QualifiedWildcard;
      a.arg.qualifier = object_name();
      next();
      next();
      return a;
    }
  }
  if (is_word() && (op("=>", 1) || op(":=", 1))) {
    a.kind = FunctionArg::Kind::Named;
    a.name = ident();
    // The name is already consumed, so the arrow or the assignment is now the current token.
    a.op = op("=>") ? ArgOperator::RightArrow : ArgOperator::Assignment;
    next();
    a.arg.expr = Own<Expr>(expr());
    return a;
  }
  if (lambda_ahead()) {
    a.arg.expr = Own<Expr>(lambda());
    return a;
  }
  Expr e = expr();
  // The expression just read turns out to be the key, as in 'k' VALUE v. It moves to name_expr and
  // a second expression becomes the value.
  if (kw(Keyword::VALUE) || op("=>")) {
    a.kind = FunctionArg::Kind::ExprNamed;
    a.op = kw(Keyword::VALUE) ? ArgOperator::Value : ArgOperator::RightArrow;
    next();
    a.name_expr = Own<Expr>(std::move(e));
    a.arg.expr = Own<Expr>(expr());
    return a;
  }
  a.arg.expr = Own<Expr>(std::move(e));
  return a;
}

WindowRef Parser::over_clause() {
  WindowRef w;
  if (!punct('(')) {
    w.kind = WindowRef::Kind::Named;
    w.name = ident();
    return w;
  }
  w.kind = WindowRef::Kind::Spec;
  w.spec = window_spec();
  return w;
}

WindowSpec Parser::window_spec() {
  expect_punct('(');
  WindowSpec s;
  // A leading word that opens none of the window's clauses is the name of the window this one
  // builds on, as in (w ORDER BY x). GROUPS is told by its text.
  if (is_word() && !kw(Keyword::PARTITION) && !kw(Keyword::ORDER) && !kw(Keyword::ROWS) && !kw(Keyword::RANGE) &&
      !word("GROUPS"))
    s.base = ident();
  if (kw(Keyword::PARTITION) && kw(Keyword::BY, 1)) {
    next();
    next();
    s.partition_by = expr_list();
  }
  if (kw(Keyword::ORDER) && kw(Keyword::BY, 1)) {
    next();
    next();
    s.order_by = order_by_list();
  }
  if (kw(Keyword::ROWS) || kw(Keyword::RANGE) || word("GROUPS")) {
    WindowFrame f;
    f.units = kw(Keyword::ROWS) ? FrameUnits::Rows : kw(Keyword::RANGE) ? FrameUnits::Range : FrameUnits::Groups;
    next();
    if (eat(Keyword::BETWEEN)) {
      // Taking the value unchecked is valid, because frame_bound returns a bound on every path
      // that does not fail.
      f.start = *frame_bound();
      expect(Keyword::AND);
      f.end = frame_bound();
    } else {
      // With a single bound the end stays unset, so the short form is kept apart from BETWEEN.
      f.start = *frame_bound();
    }
    if (eat(Keyword::EXCLUDE)) {
      if (eat(Keyword::CURRENT)) {
        expect(Keyword::ROW);
        f.exclude = "CURRENT ROW";
      } else if (eat(Keyword::GROUP)) {
        f.exclude = "GROUP";
      } else if (eat(Keyword::TIES)) {
        f.exclude = "TIES";
      } else {
        expect(Keyword::NO);
        if (!eat_word("OTHERS")) fail("OTHERS");
        f.exclude = "NO OTHERS";
      }
    }
    s.frame = std::move(f);
  }
  expect_punct(')');
  return s;
}

std::optional<FrameBound> Parser::frame_bound() {
  FrameBound b;
  if (eat(Keyword::CURRENT)) {
    expect(Keyword::ROW);
    b.kind = FrameBound::Kind::CurrentRow;
    return b;
  }
  // UNBOUNDED leaves the offset unset, which is how it differs from a counted bound of the same
  // kind. The floor keeps a bare AND out of the offset.
  if (!eat(Keyword::UNBOUNDED)) b.offset = Own<Expr>(subexpr(prec::kAnd));
  if (eat(Keyword::PRECEDING)) b.kind = FrameBound::Kind::Preceding;
  else if (eat(Keyword::FOLLOWING)) b.kind = FrameBound::Kind::Following;
  else fail("PRECEDING or FOLLOWING");
  return b;
}

Expr Parser::case_expr() {
  expect(Keyword::CASE);
  Case c;
  // CASE x WHEN has an operand, and CASE WHEN leaves it unset.
  if (!kw(Keyword::WHEN)) c.operand = Own<Expr>(expr());
  while (eat(Keyword::WHEN)) {
    CaseWhen w;
    w.condition = Own<Expr>(expr());
    expect(Keyword::THEN);
    w.result = Own<Expr>(expr());
    c.whens.push_back(std::move(w));
  }
  // A CASE with an operand or an ELSE but without any WHEN is refused.
  if (c.whens.empty()) fail("WHEN");
  if (eat(Keyword::ELSE)) c.else_result = Own<Expr>(expr());
  expect(Keyword::END);
  return Expr(std::move(c));
}

// Writes NEXT VALUE FOR s and PREVIOUS VALUE FOR s as calls with the sequence as their argument,
// nextval(s) and lastval(s). The caller has checked the three words skipped here.
Expr Parser::sequence_value(std::string_view function) {
  next();
  next();
  next();
  ObjectName sequence = object_name();
  FunctionArg arg;
  arg.arg.kind = FunctionArgExpr::Kind::Expr;
  // The name gets the same node types that word_prefix would give it: one part makes an
  // Identifier, several a CompoundIdentifier.
  if (sequence.parts.size() == 1) {
    Identifier id;
    id.ident = std::move(sequence.parts.front());
    arg.arg.expr = Own<Expr>(Expr(std::move(id)));
  } else {
    CompoundIdentifier c;
    c.parts = std::move(sequence.parts);
    arg.arg.expr = Own<Expr>(Expr(std::move(c)));
  }
  FunctionCall f;
  f.name.parts.push_back(Ident{std::string(function), 0, {}});
  f.args.kind = FunctionArguments::Kind::List;
  f.args.list.args.push_back(std::move(arg));
  return Expr(std::move(f));
}

Expr Parser::cast_expr(CastKind kind) {
  next();
  expect_punct('(');
  Cast c;
  c.kind = kind;
  c.expr = Own<Expr>(expr());
  expect(Keyword::AS);
  c.type = data_type();
  // An optional format belongs to the cast and stands inside its parentheses.
  if (eat(Keyword::FORMAT)) c.format = Own<Expr>(expr());
  expect_punct(')');
  return Expr(std::move(c));
}

Expr Parser::convert_expr(bool is_try) {
  next();
  expect_punct('(');
  Convert c;
  c.is_try = is_try;
  // CONVERT(type, expr [, style]) when the first argument reads as a known type.
  const std::size_t start = mark();
  // The first argument is read as a type on trial. CONVERT(INT, x) keeps the type, since it is a
  // known one with a comma behind it. In CONVERT(a, CHAR) the name a is no known type, so the
  // position is reset and a is read as the value.
  bool type_first = false;
  if (is_word() && !peek().quote) {
    try {
      DataType t = data_type();
      if (t.kind != TypeKind::Custom && punct(',')) {
        c.type = std::move(t);
        type_first = true;
      }
    } catch (ParseError& e) {
      // Failing to read a type merely means that the argument is a value, but the nesting limit
      // has to reach the caller.
      if (e.kind == ParseError::Kind::RecursionLimit) throw;
    }
    if (!type_first) reset(start);
  }
  if (type_first) {
    c.type_first = true;
    expect_punct(',');
    c.expr = Own<Expr>(expr());
    while (eat_punct(',')) c.styles.push_back(expr());
  } else {
    c.expr = Own<Expr>(expr());
    // With the value first, either a character set after USING or a type after a comma may follow,
    // and neither is required.
    if (eat(Keyword::USING)) {
      c.charset = object_name();
    } else if (eat_punct(',')) {
      c.type = data_type();
      while (eat_punct(',')) c.styles.push_back(expr());
    }
  }
  expect_punct(')');
  return Expr(std::move(c));
}

// Accepts any word or string. One found in the table gives its unit and leaves the text empty;
// everything else becomes Custom with the token's text.
DateTimeField Parser::datetime_field() {
  const Token& t = peek();
  DateTimeField f;
  if (t.kind == TokenKind::String) {
    f.unit = DateTimeUnit::Custom;
    f.text = std::string(t.text);
    next();
    return f;
  }
  if (t.kind != TokenKind::Word) fail("a date-time field");
  if (!t.quote) {
    const std::string up = upper_word(t);
    for (const UnitRow& r : kUnits) {
      // Rows marked Custom are passed over, as matching one would return the unit without the text
      // that has to go with it.
      if (r.unit != DateTimeUnit::Custom && r.word == up) {
        f.unit = r.unit;
        next();
        return f;
      }
    }
  }
  f.unit = DateTimeUnit::Custom;
  f.text = std::string(t.text);
  next();
  return f;
}

// Looks at the token after the current one; interval_expr calls it while standing on TO. The
// length limit avoids upper-casing long names, and the longest word of the interval list has 18
// characters.
bool Parser::datetime_unit_ahead() const {
  const Token& t = peek(1);
  if (t.kind != TokenKind::Word || t.quote || t.text.size() > 20) return false;
  const std::string up = upper_word(t);
  for (const UnitRow& r : kUnits)
    if (r.unit != DateTimeUnit::Custom && r.word == up) return true;
  return in_list(kIntervalWords, up);
}

std::optional<DateTimeField> Parser::datetime_unit(bool required) {
  const Token& t = peek();
  if (t.kind == TokenKind::Word && !t.quote) {
    const std::string up = t.text.size() <= 20 ? upper_word(t) : std::string();
    // DATE and TIME are left out: they are fields one can ask for, but no units of an interval
    // read here.
    for (const UnitRow& r : kUnits)
      if (r.unit != DateTimeUnit::Custom && r.unit != DateTimeUnit::Date && r.unit != DateTimeUnit::Time &&
          r.word == up)
        return datetime_field();
    if (in_list(kIntervalWords, up)) return datetime_field();
  }
  if (required) fail("a date-time unit");
  // Nothing has been consumed, so after INTERVAL '1 day' the next word is still there for the
  // caller, for example as an alias.
  return std::nullopt;
}

Expr Parser::extract_expr() {
  next();
  expect_punct('(');
  Extract e;
  e.field = datetime_field();
  // Remembers the comma spelling, so EXTRACT(f, x) can be told from EXTRACT(f FROM x).
  if (eat_punct(',')) e.comma = true;
  else expect(Keyword::FROM);
  e.expr = Own<Expr>(expr());
  expect_punct(')');
  return Expr(std::move(e));
}

// Reads FLOOR(x), FLOOR(x TO DAY) and FLOOR(x, 2). If the parenthesis does not close after that,
// the text is read again as an ordinary call.
Expr Parser::ceil_floor_expr(bool ceil, std::string spelling) {
  const std::size_t start = mark();
  next();
  {
    expect_punct('(');
    CeilFloor c;
    c.ceil = ceil;
    c.spelling = std::move(spelling);
    c.expr = Own<Expr>(expr());
    if (eat(Keyword::TO)) c.to_field = datetime_field();
    else if (eat_punct(',')) c.scale = Own<Expr>(expr());
    if (eat_punct(')')) return Expr(std::move(c));
  }
  // The mark lies before the function's word, so ident reads the word again as the call's name.
  reset(start);
  ObjectName n;
  n.parts.push_back(ident());
  return function_call(std::move(n));
}

Expr Parser::position_expr() {
  const std::size_t start = mark();
  next();
  {
    expect_punct('(');
    // The floor leaves IN unread. With a full expression, POSITION(a IN (b)) would have its IN
    // taken as a list predicate.
    Expr needle = subexpr(prec::kCompare);
    if (eat(Keyword::IN)) {
      Position p;
      p.expr = Own<Expr>(std::move(needle));
      p.in = Own<Expr>(expr());
      expect_punct(')');
      return Expr(std::move(p));
    }
  }
  // There was no IN, so this is the plain form, such as POSITION(a, b).
  reset(start);
  ObjectName n;
  n.parts.push_back(ident());
  return function_call(std::move(n));
}

// Scans ahead for FROM or FOR directly inside the parenthesis that stands open tokens ahead. In
// SUBSTR((SELECT a FROM t), 1) the FROM lies at depth 2 and is passed over, so the answer is
// false.
bool Parser::from_or_for_in_parens(std::size_t open) const {
  int depth = 0;
  for (std::size_t i = mark() + open; i < toks_.size(); ++i) {
    const Token& t = toks_[i];
    if (t.kind == TokenKind::Eof) return false;
    if (t.is_punct('(')) {
      ++depth;
    } else if (t.is_punct(')')) {
      // The parenthesis that opened the scan has closed.
      if (--depth == 0) return false;
    } else if (depth == 1 && (t.is(Keyword::FROM) || t.is(Keyword::FOR))) {
      return true;
    }
  }
  return false;
}

Expr Parser::substring_expr() {
  next();
  expect_punct('(');
  Substring s;
  s.expr = Own<Expr>(expr());
  if (eat_punct(',')) {
    // Keeps the comma spelling apart from FROM and FOR, as both fill the same fields.
    s.comma = true;
    s.from = Own<Expr>(expr());
    if (eat_punct(',')) s.for_ = Own<Expr>(expr());
  } else {
    // Either part may be missing: SUBSTRING(x FOR 2) leaves from unset.
    if (eat(Keyword::FROM)) s.from = Own<Expr>(expr());
    if (eat(Keyword::FOR)) s.for_ = Own<Expr>(expr());
  }
  expect_punct(')');
  return Expr(std::move(s));
}

Expr Parser::trim_expr() {
  next();
  expect_punct('(');
  Trim t;
  if (eat(Keyword::BOTH)) t.where = TrimWhere::Both;
  else if (eat(Keyword::LEADING)) t.where = TrimWhere::Leading;
  else if (eat(Keyword::TRAILING)) t.where = TrimWhere::Trailing;
  // TRIM(BOTH FROM x) names no characters, so what stays unset.
  if (t.where != TrimWhere::None && eat(Keyword::FROM)) {
    t.expr = Own<Expr>(expr());
  } else {
    // What this expression is becomes clear only afterwards: before FROM it is the characters to
    // trim, otherwise the value itself.
    Expr first = expr();
    if (eat(Keyword::FROM)) {
      t.what = Own<Expr>(std::move(first));
      t.expr = Own<Expr>(expr());
    } else {
      // After BOTH, LEADING or TRAILING the FROM is required, so the comma form below is open only
      // to a TRIM without these words.
      if (t.where != TrimWhere::None) fail("FROM");
      t.expr = Own<Expr>(std::move(first));
      while (eat_punct(',')) t.characters.push_back(expr());
    }
  }
  expect_punct(')');
  return Expr(std::move(t));
}

Expr Parser::overlay_expr() {
  next();
  expect_punct('(');
  Overlay o;
  o.expr = Own<Expr>(expr());
  expect(Keyword::PLACING);
  o.placing = Own<Expr>(expr());
  expect(Keyword::FROM);
  o.from = Own<Expr>(expr());
  if (eat(Keyword::FOR)) o.for_ = Own<Expr>(expr());
  expect_punct(')');
  return Expr(std::move(o));
}

Expr Parser::interval_expr() {
  next();
  Interval iv;
  // The tight floor ends the value before any sum, so in INTERVAL 1 DAY + x the value is 1 and the
  // sum applies to the finished interval. A longer value needs parentheses.
  iv.value = Own<Expr>(subexpr(prec::kUnary));
  // The unit is optional here, since the string itself may hold it. The caller that tries INTERVAL
  // ( checks afterwards whether one was found.
  iv.leading_field = datetime_unit(false);
  if (iv.leading_field) {
    // A parenthesis counts as a precision only with a number behind it, as in DAY(3).
    if (punct('(') && peek(1).kind == TokenKind::Number) {
      next();
      iv.leading_precision = unsigned_number();
      expect_punct(')');
    }
    // TO belongs to the interval only before a unit, as in DAY TO SECOND; otherwise it is left for
    // the caller.
    if (kw(Keyword::TO) && datetime_unit_ahead()) {
      next();
      iv.last_field = datetime_unit(true);
      if (punct('(') && peek(1).kind == TokenKind::Number) {
        next();
        iv.fractional_precision = unsigned_number();
        expect_punct(')');
      }
    }
  }
  return Expr(std::move(iv));
}

Expr Parser::struct_expr() {
  next();
  StructLiteral s;
  if (op("<")) {
    next();
    do {
      StructField f;
      // A word directly before a comma or a closing angle bracket is a type without a name. In
      // STRUCT<INT64, a STRING> the first field has only a type, while a is followed by its type
      // and becomes the name.
      if (is_word() && !punct(',', 1) && !op(">", 1) && !op(">>", 1)) {
        f.name = ident();
      }
      f.type = Own<DataType>(data_type());
      s.declared_fields.push_back(std::move(f));
    } while (eat_punct(','));
    close_angle();
  }
  expect_punct('(');
  if (!punct(')')) {
    do {
      Expr v = expr();
      // A value with AS is wrapped in a Named node; one without is stored as it is.
      if (eat(Keyword::AS)) {
        Named n;
        n.expr = Own<Expr>(std::move(v));
        n.name = ident();
        s.values.push_back(Expr(std::move(n)));
      } else {
        s.values.push_back(std::move(v));
      }
    } while (eat_punct(','));
  }
  expect_punct(')');
  return Expr(std::move(s));
}

// Expects the opening bracket as the current token; keyword records whether ARRAY stood before it.
Expr Parser::array_literal(bool keyword) {
  expect_punct('[');
  ArrayLiteral a;
  a.keyword = keyword;
  if (!punct(']')) {
    do {
      // A comma before the closing bracket is allowed: [1, 2,] has two items.
      if (punct(']')) break;
      a.items.push_back(expr());
    } while (eat_punct(','));
  }
  expect_punct(']');
  return Expr(std::move(a));
}

Expr Parser::dictionary_expr() {
  expect_punct('{');
  // {fn f(x)}: an escaped call.
  if (word("fn") && is_word()) {
    next();
    ObjectName n;
    n.parts.push_back(ident());
    Expr call = function_call(std::move(n));
    // Marks the call as written in braces. The conversion cannot give null, as function_call
    // returns a FunctionCall on every path.
    call.as<FunctionCall>()->odbc = true;
    expect_punct('}');
    return call;
  }
  Dictionary dict;
  if (!punct('}')) {
    do {
      // As in arrays, a comma may stand before the closing brace.
      if (punct('}')) break;
      DictionaryEntry e;
      const Token& k = peek();
      if (k.kind == TokenKind::String) {
        // A string key is stored as an identifier with a single quote as its mark, and takes its
        // position from the token by hand; a bare key gets both from ident.
        next();
        e.key.value = token_value(k, dialect_);
        e.key.quote = '\'';
        e.key.span = {k.line, k.column};
      } else {
        e.key = ident();
      }
      if (!eat_op(":")) fail("':'");
      e.value = Own<Expr>(expr());
      dict.entries.push_back(std::move(e));
    } while (eat_punct(','));
  }
  expect_punct('}');
  return Expr(std::move(dict));
}

Expr Parser::map_expr() {
  next();
  expect_punct('{');
  MapLiteral m;
  if (!punct('}')) {
    do {
      MapEntry e;
      // A colon path has this same strength, so the key stops before the colon. With a full
      // expression, k:v could be swallowed as a path into k where the dialect has such paths.
      e.key = Own<Expr>(subexpr(prec::kAccess));
      if (!eat_op(":")) fail("':'");
      e.value = Own<Expr>(expr());
      m.entries.push_back(std::move(e));
    } while (eat_punct(','));
  }
  expect_punct('}');
  return Expr(std::move(m));
}

// kind selects the form: 0 for GROUPING SETS, 1 for CUBE, 2 for ROLLUP. All three share one list
// of key sets: ((a, b), c, ()) gives a set of two keys, a set of one and an empty set.
Expr Parser::grouping_expr(int kind) {
  next();
  if (kind == 0) next();  // SETS
  expect_punct('(');
  std::vector<std::vector<Expr>> sets;
  do {
    // A bracketed query is one key, (SELECT 1); other brackets hold a set of keys.
    if (punct('(') && !query_ahead(1)) {
      next();
      std::vector<Expr> set;
      // An empty pair of parentheses is kept as a set without keys.
      if (!punct(')')) set = expr_list();
      expect_punct(')');
      sets.push_back(std::move(set));
    } else {
      std::vector<Expr> one;
      one.push_back(expr());
      sets.push_back(std::move(one));
    }
  } while (eat_punct(','));
  expect_punct(')');
  if (kind == 0) return Expr(GroupingSets{std::move(sets)});
  if (kind == 1) return Expr(Cube{std::move(sets)});
  return Expr(Rollup{std::move(sets)});
}

// Tries MATCH (a, b) AGAINST (...) and falls back to a plain function call named by the same word
// when the shape does not fit.
Expr Parser::match_against() {
  const std::size_t start = mark();
  next();
  MatchAgainst m;
  {
    expect_punct('(');
    // Cleared as soon as something other than a word stands where a column is expected, which
    // rules the special form out.
    bool names = true;
    do {
      if (!is_word()) {
        names = false;
        break;
      }
      m.columns.push_back(object_name());
    } while (eat_punct(','));
    if (names && eat_punct(')') && eat(Keyword::AGAINST)) {
      expect_punct('(');
      m.against = string_value();
      std::string mod;
      // The words after the string are joined in capitals with single blanks, giving for instance
      // IN BOOLEAN MODE. The test for the end of input stops the loop when the parenthesis is not
      // closed.
      while (!punct(')') && !at_end()) {
        if (!mod.empty()) mod += ' ';
        mod += upper_word(next());
      }
      m.modifier = std::move(mod);
      expect_punct(')');
      return Expr(std::move(m));
    }
  }
  // Columns may have been consumed by now, so the reading starts over from the word itself.
  reset(start);
  ObjectName n;
  n.parts.push_back(ident());
  return function_call(std::move(n));
}

std::vector<OrderByItem> Parser::order_by_list() {
  std::vector<OrderByItem> out;
  do out.push_back(order_by_item());
  while (eat_punct(','));
  return out;
}

OrderByItem Parser::order_by_item() {
  OrderByItem o;
  o.expr = expr();
  // Without either word asc keeps its default, so an order left open can be told from one that was
  // written.
  if (eat(Keyword::ASC)) o.asc = true;
  else if (eat(Keyword::DESC)) o.asc = false;
  // NULLS is consumed only together with FIRST or LAST, which leaves it unread in front of
  // anything else.
  if (kw(Keyword::NULLS) && (kw(Keyword::FIRST, 1) || kw(Keyword::LAST, 1))) {
    next();
    o.nulls_first = kw(Keyword::FIRST);
    next();
  }
  return o;
}

}  // namespace quorlane::gsp::detail
