// CURRENT_DATE + 0, CURTIME() * 1, NOW() > 20270000000000, WHERE CURRENT_DATE: where the source
// computes a moment as a number, the target is given that number, from the moment's text.
#include "sql/pipeline/transforms/moment_numbers.hpp"

#include <optional>
#include <string_view>

#include "sql/bare_calls.hpp"
#include "sql/dialect_semantics.hpp"
#include "sql/pipeline/kit/walk.hpp"
#include "sql/pipeline/kit/xform_builders.hpp"

namespace vernatic::transforms {
namespace {

using namespace xform;

// The moments the source writes as calls: what each holds where the engine types it as text, and
// for a time of day the timestamp of the same clock, whose time the engines format where they
// format no time (PostgreSQL's TO_CHAR, DuckDB's STRFTIME).
// The twin is the other word of the same clock and shape, for a target that types the word itself
// otherwise (MariaDB's LOCALTIME, a timestamp, where the source's is a time of day).
struct MomentWord {
  std::string_view word;
  BareCallType shape;
  std::string_view clock;
  std::string_view twin = "";
};
constexpr MomentWord kMomentWords[] = {
    {"current_date", BareCallType::Date, ""},
    {"utc_date", BareCallType::Date, ""},
    {"current_time", BareCallType::Time, "CURRENT_TIMESTAMP", "localtime"},
    {"utc_time", BareCallType::Time, "UTC_TIMESTAMP"},
    {"localtime", BareCallType::Time, "LOCALTIMESTAMP", "current_time"},
    {"current_timestamp", BareCallType::Timestamp, "", "localtimestamp"},
    {"localtimestamp", BareCallType::Timestamp, "", "current_timestamp"},
    {"utc_timestamp", BareCallType::Timestamp, ""},
};
// The nodes of those words the source's reader already built, and its calls of other names.
struct Spelling {
  Kind kind;
  std::string_view name, word;
};
constexpr Spelling kSpellings[] = {
    {Kind::CurrentDate, "", "current_date"},
    {Kind::CurrentTime, "", "current_time"},
    {Kind::CurrentTimestamp, "", "current_timestamp"},
    {Kind::Localtime, "", "localtime"},
    {Kind::Localtimestamp, "", "localtimestamp"},
    {Kind::UtcTime, "", "utc_time"},
    {Kind::UtcTimestamp, "", "utc_timestamp"},
    {Kind::Function, "NOW", "current_timestamp"},
    {Kind::Function, "SYSDATE", "current_timestamp"},
    {Kind::Function, "CURDATE", "current_date"},
    {Kind::Function, "CURTIME", "current_time"},
};

// A node given a precision keeps a fraction in its number, which no layout below writes.
bool without_precision(const Expression& e) {
  if (const CurrentTime* t = e.get_if<Kind::CurrentTime>()) return !t->precision;
  if (const CurrentTimestamp* t = e.get_if<Kind::CurrentTimestamp>()) return !t->precision;
  if (const Localtime* t = e.get_if<Kind::Localtime>()) return !t->this_;
  if (const Localtimestamp* t = e.get_if<Kind::Localtimestamp>()) return !t->this_;
  if (const UtcTime* t = e.get_if<Kind::UtcTime>()) return !t->this_;
  if (const UtcTimestamp* t = e.get_if<Kind::UtcTimestamp>()) return !t->this_;
  return true;
}

// The word a moment of the source stands for: a node of one, or a call without arguments named
// by one or by a synonym.
const MomentWord* moment_of(const Expression& node) {
  const Expression& e = without_parens(node);
  std::string_view word;
  const Function* f = e.get_if<Kind::Function>();
  if (f && (!f->args.empty() || f->quoted || f->distinct)) return nullptr;
  for (const Spelling& sp : kSpellings)
    if (e.is(sp.kind) && (!f || normalise::iequals(f->name, sp.name))) word = sp.word;
  if (!without_precision(e)) return nullptr;
  for (const MomentWord& m : kMomentWords)
    if (m.word == word || (f && word.empty() && normalise::iequals(f->name, m.word))) return &m;
  return nullptr;
}

// The source's own call that formats a moment as the text of its number, and the layouts of that
// number: every digit (20270103, 103000, 20270103103000), or the number the text begins with (the
// year of a date or timestamp, the hour of a time).
struct NumberForm {
  MomentNumbers reading;
  std::string_view call;
  bool layout_first;
  std::string_view date, time, timestamp;
};
constexpr NumberForm kNumberForms[] = {
    {MomentNumbers::Digits, "DATE_FORMAT", false, "%Y%m%d", "%H%i%s", "%Y%m%d%H%i%s"},
    {MomentNumbers::LeadingNumber, "STRFTIME", true, "%Y", "%H", "%Y"},
};

// The family the engine of `words` types a moment word's value in, where measured and no text.
std::optional<BareCallType> typed(const BareCallWords* words, std::string_view word) {
  if (!words) return std::nullopt;
  const auto t = words->type_of(word);
  if (!t || *t == BareCallType::Text) return std::nullopt;
  return t;
}

// The source's moment word whose value the target types in another family, where the target types
// the word's twin in the source's: the twin, which holds what the source's word holds.
const MomentWord* retyped(const MomentWord& m, const BareCallWords* from, const BareCallWords* to) {
  if (!from) return nullptr;
  const auto theirs = typed(from, m.word);
  const BareCallType shape = theirs ? *theirs : m.shape;
  const auto ours = typed(to, m.word);
  if (!ours || *ours == shape || m.twin.empty()) return nullptr;
  for (const MomentWord& twin : kMomentWords)
    if (twin.word == m.twin && typed(to, twin.word) == shape) return &twin;
  return nullptr;
}

bool retypes_any(DialectType source, DialectType target) {
  const BareCallWords* from = bare_call_words(source);
  const BareCallWords* to = bare_call_words(target);
  // Only a measured source says which family its word's value is.
  if (!from || !to) return false;
  for (const MomentWord& m : kMomentWords)
    if (retyped(m, from, to)) return true;
  return false;
}

class MomentNumbersPass {
 public:
  MomentNumbersPass(DialectType source, DialectType target)
      : words_(bare_call_words(source)), target_words_(bare_call_words(target)),
        reading_(dialect_semantics(source).moment_numbers),
        conditions_(dialect_semantics(source).conditions_are_numbers) {}

  Expression operator()(Expression node) const {
    if (const MomentWord* m = node.is(Kind::Paren) ? nullptr : moment_of(node))
      if (const MomentWord* twin = retyped(*m, words_, target_words_)) {
        Function same;
        same.name = upper(twin->word);
        same.no_parens = true;
        return Expression::make<Kind::Function>(std::move(same));
      }
    // A word the source types as a timestamp that others read as a time of day (MariaDB's
    // LOCALTIME) is the timestamp of its clock.
    if (const MomentWord* m = node.is(Kind::Function) ? moment_of(node) : nullptr;
        m && m->shape == BareCallType::Time && !m->clock.empty() && words_ &&
        words_->type_of(m->word) == BareCallType::Timestamp) {
      Function clock;
      clock.name = std::string(m->clock);
      clock.no_parens = true;
      return Expression::make<Kind::Function>(std::move(clock));
    }
    if (BinaryOp* b = arithmetic(node)) {
      // A moment stepped by an interval stays a moment.
      if (!without_parens(b->left).is(Kind::Interval) && !without_parens(b->right).is(Kind::Interval)) {
        as_number(b->left);
        as_number(b->right);
      }
    } else if (BinaryFunc* d = node.get_if<Kind::IntDiv>()) {
      as_number(d->this_);
      as_number(d->expression);
    } else if (UnaryOp* neg = node.get_if<Kind::Neg>()) {
      as_number(neg->this_);
    } else if (BinaryOp* c = comparison(node)) {
      if (is_number(c->right)) as_number(c->left);
      if (is_number(c->left)) as_number(c->right);
    } else if (In* in = node.get_if<Kind::In>(); in && !in->query && !in->expressions.empty()) {
      bool numbers = true;
      for (const Expression& e : in->expressions) numbers = numbers && is_number(e);
      if (numbers) as_number(in->this_);
    } else if (Between* bt = node.get_if<Kind::Between>(); bt && is_number(bt->low) && is_number(bt->high)) {
      as_number(bt->this_);
    } else if (Cast* cast = node.get_if<Kind::Cast>(); cast && !cast->format && numeric_type(cast->to)) {
      as_number(cast->this_);
    } else if (conditions_) {
      conditions(node);
    }
    return node;
  }

 private:
  void conditions(Expression& node) const {
    if (UnaryOp* n = node.get_if<Kind::Not>()) {
      as_number(n->this_);
    } else if (node.is(Kind::And) || node.is(Kind::Or)) {
      BinaryOp& b = node.is(Kind::And) ? node.get<Kind::And>() : node.get<Kind::Or>();
      as_number(b.left);
      as_number(b.right);
    } else if (Xor* x = node.get_if<Kind::Xor>()) {
      if (x->this_) as_number(*x->this_);
      if (x->expression) as_number(*x->expression);
      for (Expression& e : x->expressions) as_number(e);
    } else if (Case* c = node.get_if<Kind::Case>(); c && !c->operand) {
      for (auto& when : c->whens) as_number(when.first);
    } else if (IfFunc* f = node.get_if<Kind::IfFunc>()) {
      as_number(f->condition);
    } else if (Select* s = node.get_if<Kind::Select>()) {
      if (s->where_clause) as_number(s->where_clause->this_);
      if (s->having) as_number(s->having->this_);
    } else if (Update* u = node.get_if<Kind::Update>()) {
      if (u->where_clause) as_number(u->where_clause->this_);
    } else if (Delete* d = node.get_if<Kind::Delete>()) {
      if (d->where_clause) as_number(d->where_clause->this_);
    }
  }

  void as_number(Expression& e) const {
    const MomentWord* m = moment_of(e);
    const NumberForm* form = nullptr;
    for (const NumberForm& f : kNumberForms)
      if (f.reading == reading_) form = &f;
    if (!m || !form) return;
    // The measured type of the word in the source (MariaDB's LOCALTIME is a timestamp), else what
    // the call holds.
    BareCallType shape = m->shape;
    if (words_)
      if (const auto t = words_->type_of(m->word); t && *t != BareCallType::Text) shape = *t;
    // Formatted from the timestamp of its clock: a time of day, and a word of a time the source
    // types as a timestamp.
    Expression value = std::move(e);
    if (!m->clock.empty() && (shape == BareCallType::Time || (words_ && words_->type_of(m->word) == BareCallType::Timestamp))) {
      Function clock;
      clock.name = std::string(m->clock);
      clock.no_parens = true;
      value = Expression::make<Kind::Function>(std::move(clock));
    }
    const std::string_view layout = shape == BareCallType::Date   ? form->date
                                    : shape == BareCallType::Time ? form->time
                                                                  : form->timestamp;
    Expression text = form->layout_first ? call(form->call, args_of(str_lit(layout), std::move(value)))
                                         : call(form->call, args_of(std::move(value), str_lit(layout)));
    e = paren(cast_node(std::move(text), bigint_type()));
  }

  static BinaryOp* arithmetic(Expression& e) {
    switch (e.kind()) {
      case Kind::Add: case Kind::Sub: case Kind::Mul: case Kind::Div: case Kind::Mod: case Kind::BitwiseAnd:
      case Kind::BitwiseOr: case Kind::BitwiseXor: case Kind::BitwiseLeftShift: case Kind::BitwiseRightShift:
        return e.get_as<BinaryOp>();
      default: return nullptr;
    }
  }
  static BinaryOp* comparison(Expression& e) {
    switch (e.kind()) {
      case Kind::Eq: case Kind::Neq: case Kind::Lt: case Kind::Lte: case Kind::Gt: case Kind::Gte:
        return e.get_as<BinaryOp>();
      default: return nullptr;
    }
  }
  static bool is_number(const Expression& e) {
    const Expression& x = without_parens(e);
    if (const UnaryOp* neg = x.get_if<Kind::Neg>()) return number_text(without_parens(neg->this_)) != nullptr;
    return number_text(x) != nullptr;
  }
  static bool numeric_type(const DataType& t) {
    return t.is<DataType::TinyInt>() || t.is<DataType::SmallInt>() || t.is<DataType::Int>() ||
           t.is<DataType::BigInt>() || t.is<DataType::Decimal>() || t.is<DataType::Float>() ||
           t.is<DataType::Double>() ||
           (t.is<DataType::Custom>() && (normalise::iequals(t.get_if<DataType::Custom>()->name, "SIGNED") ||
                                         normalise::iequals(t.get_if<DataType::Custom>()->name, "UNSIGNED")));
  }

  const BareCallWords* words_;
  const BareCallWords* target_words_;
  MomentNumbers reading_;
  bool conditions_;
};

}  // namespace

bool moment_numbers_differ(DialectType source, DialectType target) {
  const MomentNumbers from = dialect_semantics(source).moment_numbers;
  return (from != MomentNumbers::Unstated && dialect_semantics(target).moment_numbers != from) ||
         retypes_any(source, target);
}

Result<Expression> walk_moment_numbers(Expression statement, DialectType source, DialectType target) {
  return rewrite_walk(std::move(statement), MomentNumbersPass(source, target));
}

}  // namespace vernatic::transforms
