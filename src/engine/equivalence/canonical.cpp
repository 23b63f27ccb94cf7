// The canonical form. Every rule compares and orders operands by display text; the texts are
// cached per node because the connective rules flatten and sort whole chains at every level.
#include "engine/equivalence/canonical.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "base/ascii.hpp"
#include "engine/equivalence/number_values.hpp"
#include "engine/planner/functions/builtins.hpp"
#include "engine/planner/plan/plan.hpp"
#include "sql/stack.hpp"

namespace quorlane::equivalence {

using namespace planner;

namespace {

struct TextCache {
  int depth = 0;
  std::unordered_map<const Expr*, std::string> texts;
  std::unordered_map<const Expr*, std::string> heads;
  std::vector<ExprPtr> keep;  // a cached node must not be freed and its address reused
};
thread_local TextCache tl_cache;
// Apart from the cache: the static thread-local block a loaded module may hold is small.
struct DerivedCache {
  std::unordered_map<const Expr*, std::size_t> sizes;
  FormMemo forms;
  std::unordered_map<const LogicalPlan*, std::string> plan_names;
  std::unordered_map<std::string, std::string> named_plans;  // name -> the text it stands for
  std::vector<PlanPtr> kept_plans;  // a named plan must not be freed and its address reused
};
thread_local DerivedCache* tl_derived = nullptr;

struct ExpansionNote {
  int depth = 0;
  std::string refused;
};
thread_local ExpansionNote* tl_expansion = nullptr;

std::string construct_name(const Expr& e) {
  if (const auto* f = e.as<ScalarFunction>()) return base::ascii_upper(f->func->name());
  if (e.is<Case>()) return "CASE";
  if (e.is<Between>()) return "BETWEEN";
  if (e.is<InList>()) return "IN";
  return "an expression";
}

// The first refusal in the open scope names the construct; a later one adds nothing. False, the
// answer of the bound that refused.
bool note_refused(std::string_view construct) {
  if (tl_expansion && tl_expansion->refused.empty()) tl_expansion->refused = construct;
  return false;
}

}  // namespace

FormMemo* form_memo() { return tl_derived ? &tl_derived->forms : nullptr; }

std::size_t expanded_size(const ExprPtr& e) {
  // Cached per node while a cache scope is open (every rewrite asks of its operands again), and
  // iterative: the tree may be as deep as the text nests.
  constexpr std::size_t kSaturated = std::size_t{1} << 40;
  const bool cached = tl_derived != nullptr;
  const auto known = [&](const Expr* x) -> std::optional<std::size_t> {
    if (!cached) return std::nullopt;
    auto it = tl_derived->sizes.find(x);
    return it == tl_derived->sizes.end() ? std::nullopt : std::optional(it->second);
  };
  struct Frame {
    ExprPtr node;
    std::vector<ExprPtr> kids;
    std::size_t next = 0;
    std::size_t size = 1;
  };
  std::unordered_map<const Expr*, std::size_t> local;
  const auto lookup = [&](const Expr* x) -> std::optional<std::size_t> {
    if (auto k = known(x)) return k;
    auto it = local.find(x);
    return it == local.end() ? std::nullopt : std::optional(it->second);
  };
  if (auto k = lookup(e.get())) return *k;
  std::vector<Frame> stack;
  stack.push_back({e, children(*e)});
  std::size_t result = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.kids.size()) {
      const ExprPtr& k = f.kids[f.next++];
      if (auto n = lookup(k.get())) {
        f.size = std::min(kSaturated, f.size + *n);
        continue;
      }
      ExprPtr child = k;
      std::vector<ExprPtr> grand = children(*child);
      stack.push_back({std::move(child), std::move(grand)});
      continue;
    }
    const std::size_t n = f.size;
    if (cached) {
      tl_derived->sizes.emplace(f.node.get(), n);
      tl_cache.keep.push_back(f.node);
    } else {
      local.emplace(f.node.get(), n);
    }
    stack.pop_back();
    if (stack.empty()) result = n;
    else stack.back().size = std::min(kSaturated, stack.back().size + n);
  }
  return result;
}

bool repeats_within(const ExprPtr& operand, std::size_t copies, const char* construct) {
  // Asked before the rewrite is built: its operands are canonicalized in it, and that pass on a
  // doubled tree is the cost the bound is there to stop.
  if (copies < 2 || expanded_size(operand) * (copies - 1) <= kExpandedNodes) return true;
  return note_refused(construct);
}

bool within_expansion(const ExprPtr& rewritten, const ExprPtr& original) {
  if (rewritten == original || expanded_size(rewritten) <= expanded_size(original) + kExpandedNodes) return true;
  return note_refused(construct_name(*original));
}

ExpansionScope::ExpansionScope() {
  if (!tl_expansion) tl_expansion = new ExpansionNote;
  ++tl_expansion->depth;
}
ExpansionScope::~ExpansionScope() {
  if (--tl_expansion->depth == 0) {
    delete tl_expansion;
    tl_expansion = nullptr;
  }
}
const std::string& ExpansionScope::refused() const { return tl_expansion->refused; }

TextCacheScope::TextCacheScope() {
  if (tl_cache.depth++ == 0) tl_derived = new DerivedCache;
}
TextCacheScope::~TextCacheScope() {
  if (--tl_cache.depth == 0) {
    tl_cache.texts.clear();
    tl_cache.heads.clear();
    delete tl_derived;
    tl_derived = nullptr;
    tl_cache.keep.clear();
  }
}

namespace {
std::atomic<std::uint64_t> g_text_bytes{0};
}

std::uint64_t text_bytes() { return g_text_bytes.load(std::memory_order_relaxed); }
void count_text_bytes(std::size_t n) { g_text_bytes.fetch_add(n, std::memory_order_relaxed); }

namespace {

// A subquery's plan by a name its text decides (two plans of one text share it, and a plan of
// another text never takes it), so that each level of a nest of subqueries holds the names of
// the plans below it and is written once, not once for every level above it.
std::string plan_name(const PlanPtr& plan) {
  DerivedCache& cache = *tl_derived;
  if (auto it = cache.plan_names.find(plan.get()); it != cache.plan_names.end()) return it->second;
  std::string shown = display_one_line(*plan);
  count_text_bytes(shown.size());
  const std::string stem = "plan<" + std::to_string(std::hash<std::string>{}(shown)) + "." + std::to_string(shown.size());
  std::string name = stem + ">";
  for (std::size_t k = 1;; ++k) {
    auto [slot, fresh] = cache.named_plans.try_emplace(name, shown);
    if (fresh || slot->second == shown) break;
    name = stem + "." + std::to_string(k) + ">";
  }
  cache.kept_plans.push_back(plan);
  return cache.plan_names.emplace(plan.get(), std::move(name)).first->second;
}

struct NamedSubqueries {
  NamedSubqueries() : saved(set_subquery_namer(&plan_name)) {}
  ~NamedSubqueries() { set_subquery_namer(saved); }
  NamedSubqueries(const NamedSubqueries&) = delete;
  NamedSubqueries& operator=(const NamedSubqueries&) = delete;
  SubqueryNamer saved;
};

std::string named_display(const Expr& e) {
  NamedSubqueries named;
  return display(e);
}

}  // namespace

std::string text(const ExprPtr& e) {
  if (tl_cache.depth == 0) {
    std::string t = display(*e);
    count_text_bytes(t.size());
    return t;
  }
  auto it = tl_cache.texts.find(e.get());
  if (it != tl_cache.texts.end()) return it->second;
  tl_cache.keep.push_back(e);
  std::string t = named_display(*e);
  count_text_bytes(t.size());
  return tl_cache.texts.emplace(e.get(), std::move(t)).first->second;
}

namespace {

// The first bytes of the display text. An operator's is built from its operands' as the
// printer joins them, so ordering the operands at every level of a long chain reads a few
// bytes per level instead of printing each prefix of the chain again.
constexpr std::size_t kHead = 128;

const std::string& text_head(const ExprPtr& e) {
  return vernatic::maybe_grow([&]() -> const std::string& {
    if (auto it = tl_cache.heads.find(e.get()); it != tl_cache.heads.end()) return it->second;
    std::string head;
    if (const auto* b = e->as<BinaryExpr>()) {
      const auto operand = [&](const ExprPtr& x, bool wrap) {
        if (head.size() >= kHead) return;
        if (wrap) head += '(';
        head += text_head(x);
        if (wrap) head += ')';
      };
      const auto precedence_below = [&](const ExprPtr& x, bool right) {
        const auto* c = x->as<BinaryExpr>();
        if (!c) return false;
        const int pc = operator_precedence(c->op), pp = operator_precedence(b->op);
        return pc < pp || (right && pc == pp && !(c->op == b->op && operator_row(b->op).associative));
      };
      operand(b->left, precedence_below(b->left, false));
      if (head.size() < kHead) {
        head += ' ';
        head += operator_text(b->op);
        head += ' ';
      }
      operand(b->right, precedence_below(b->right, true));
    } else {
      head = text(e).substr(0, kHead);
    }
    if (head.size() > kHead) head.resize(kHead);
    tl_cache.keep.push_back(e);
    return tl_cache.heads.emplace(e.get(), std::move(head)).first->second;
  });
}

// text(a) > text(b), read from the heads while they decide it.
bool text_greater(const ExprPtr& a, const ExprPtr& b) {
  if (tl_cache.depth == 0) return text(a) > text(b);
  const std::string& x = text_head(a);
  const std::string& y = text_head(b);
  if (x.size() == kHead && y.size() == kHead && x == y) return text(a) > text(b);
  return x > y;
}

bool same_text(const ExprPtr& a, const ExprPtr& b) { return a == b || text(a) == text(b); }

const ScalarValue* literal_value(const Expr& e) {
  const auto* l = e.as<Literal>();
  return l ? &l->value : nullptr;
}

const BinaryExpr* binary_of(const ExprPtr& e, std::optional<Operator> op = std::nullopt) {
  const auto* b = e->as<BinaryExpr>();
  if (!b || (op && b->op != *op)) return nullptr;
  return b;
}

template <typename K>
const ExprPtr* unary_operand(const ExprPtr& e) {
  const auto* u = e->as<K>();
  return u ? &u->expr : nullptr;
}

bool is_commutative(Operator op) {
  switch (op) {
    case Operator::Eq: case Operator::NotEq: case Operator::Plus: case Operator::Multiply: case Operator::And:
    case Operator::Or: case Operator::BitwiseAnd: case Operator::BitwiseOr: case Operator::BitwiseXor:
      return true;
    default:
      return false;
  }
}

std::optional<Operator> complement(Operator op) {
  switch (op) {
    case Operator::Eq: return Operator::NotEq;
    case Operator::NotEq: return Operator::Eq;
    case Operator::Lt: return Operator::GtEq;
    case Operator::LtEq: return Operator::Gt;
    case Operator::Gt: return Operator::LtEq;
    case Operator::GtEq: return Operator::Lt;
    case Operator::IsDistinctFrom: return Operator::IsNotDistinctFrom;
    case Operator::IsNotDistinctFrom: return Operator::IsDistinctFrom;
    default: return std::nullopt;
  }
}

Operator other_connective(Operator op) { return op == Operator::And ? Operator::Or : Operator::And; }

ExprPtr true_lit() { return lit_bool(true); }
ExprPtr false_lit() { return lit_bool(false); }

bool is_column_or_literal(const Expr& e) { return e.is<Column>() || e.is<Literal>(); }

void sort_by_text(std::vector<ExprPtr>& v) {
  std::vector<std::pair<std::string, ExprPtr>> keyed;
  keyed.reserve(v.size());
  for (auto& e : v) keyed.emplace_back(text(e), e);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = keyed[i].second;
}

void dedup_adjacent(std::vector<ExprPtr>& v) {
  v.erase(std::unique(v.begin(), v.end(), [](const ExprPtr& a, const ExprPtr& b) { return same_text(a, b); }),
          v.end());
}

ExprPtr left_deep(const std::vector<ExprPtr>& terms, Operator op) {
  ExprPtr out = terms.front();
  for (std::size_t i = 1; i < terms.size(); ++i) out = binary(out, op, terms[i]);
  return out;
}

bool name_is(const ScalarFunction& f, std::string_view name) { return base::ascii_lower(f.func->name()) == name; }

// --- CASE, COALESCE and function calls ---

// Names of one function: each pair gives one value in every dialect that has both names (the
// clock calls one value per statement), and the call is written with the second.
constexpr std::pair<std::string_view, std::string_view> kSynonyms[] = {
    {"lcase", "lower"},
    {"ucase", "upper"},
    {"now", "current_timestamp"},
    {"transaction_timestamp", "current_timestamp"},
    {"get_current_timestamp", "current_timestamp"},
};

const ScalarUdfPtr* synonym_of(const ScalarFunction& f) {
  static const auto* targets = [] {
    auto* out = new std::vector<std::pair<std::string_view, ScalarUdfPtr>>;
    for (const auto& [from, to] : kSynonyms)
      for (const auto& fn : builtin_scalar_functions())
        if (fn->name() == to) out->emplace_back(from, fn);
    return out;
  }();
  for (const auto& [from, to] : *targets)
    if (name_is(f, from)) return &to;
  return nullptr;
}

// A plain cast is NULL exactly when its operand is (it fails rather than give NULL), so a CASE
// that tests its operand and returns it cast (as the planner makes types meet) still tests the
// value it returns; the cast is evaluated on the same rows either way.
const ExprPtr& cast_operand(const ExprPtr& e) {
  const ExprPtr* x = &e;
  while (const auto* c = (*x)->as<Cast>()) x = &c->expr;
  return *x;
}

bool same_nullness(const ExprPtr& tested, const ExprPtr& returned) {
  return same_text(tested, returned) || same_text(tested, cast_operand(returned));
}

ExprPtr build_coalesce_case(const std::vector<ExprPtr>& args, std::size_t from);

ExprPtr coalesce_to_case(const std::vector<ExprPtr>& args, std::size_t from = 0) {
  std::vector<ExprPtr> kept;
  for (std::size_t i = from; i < args.size(); ++i)
    if (!is_untyped_null(*args[i])) kept.push_back(args[i]);
  return build_coalesce_case(kept, 0);
}

ExprPtr build_coalesce_case(const std::vector<ExprPtr>& args, std::size_t from) {
  const std::size_t n = args.size() - from;
  if (n == 0) return null_lit();
  const ExprPtr& a1 = args[from];
  if (is_column_or_literal(*a1)) {
    bool all_same = true;
    for (std::size_t i = from + 1; i < args.size() && all_same; ++i) all_same = same_text(args[i], a1);
    if (all_same) return a1;
  }
  if (is_untyped_null(*a1)) return coalesce_to_case(args, from + 1);
  if (n == 1) return a1;
  return case_(nullptr, {WhenThen{is_not_null(cast_operand(a1)), a1}}, build_coalesce_case(args, from + 1));
}

std::optional<ExprPtr> case_coalesce_equality(const ExprPtr& a, const ExprPtr& b) {
  const auto* c = a->as<Case>();
  if (!c || c->operand || c->when_then.size() != 1 || !c->else_expr || !is_non_null_literal(*b)) return std::nullopt;
  if (!equal(*c->else_expr, *b)) return std::nullopt;
  const ExprPtr* col_ = unary_operand<IsNotNull>(c->when_then[0].when);
  const ExprPtr& then = c->when_then[0].then;
  if (!col_ || !(*col_)->is<Column>() || !equal(*cast_operand(then), **col_)) return std::nullopt;
  return canonicalize_expr(or_(eq(then, b), is_null(*col_)));
}

bool is_null_value(const ExprPtr& e) {
  ExprPtr x = e;
  while (const auto* c = x->as<Cast>()) x = c->expr;
  const ScalarValue* v = literal_value(*x);
  return v && v->is_null();
}

// C9: a simple CASE compares its operand with each WHEN value by equality, a NULL matching none.
ExprPtr searched_form(const Case& c) {
  std::vector<WhenThen> branches;
  for (const auto& wt : c.when_then) branches.push_back(WhenThen{eq(c.operand, wt.when), wt.then});
  return case_(nullptr, std::move(branches), c.else_expr);
}

// The values a comparison of one operand with a non-NULL literal admits, as an interval; none for
// any other condition.
struct Admitted {
  std::string operand;
  std::optional<ScalarValue> low;  // none: unbounded
  bool low_open = false;
  std::optional<ScalarValue> high;
  bool high_open = false;
};

// DATE 'yyyy-mm-dd' as the number yyyymmdd, which orders as the days do.
std::optional<ScalarValue> day_constant(const Expr& e) {
  const auto* c = e.as<Cast>();
  const ScalarValue* v = c && c->type.kind() == TypeKind::Date32 ? literal_value(*c->expr) : nullptr;
  const std::string* t = v ? v->as_string() : nullptr;
  if (!t || t->size() != 10 || (*t)[4] != '-' || (*t)[7] != '-') return std::nullopt;
  std::int64_t n = 0;
  for (std::size_t i = 0; i < t->size(); ++i) {
    if (i == 4 || i == 7) continue;
    if (!std::isdigit(static_cast<unsigned char>((*t)[i]))) return std::nullopt;
    n = n * 10 + ((*t)[i] - '0');
  }
  return ScalarValue::int64(n);
}

std::optional<ScalarValue> constant_value(const Expr& e) {
  if (const ScalarValue* v = literal_value(e)) return *v;
  return day_constant(e);
}

std::optional<Admitted> admitted(const ExprPtr& when) {
  const BinaryExpr* b = binary_of(when);
  if (!b) return std::nullopt;
  Operator op = b->op;
  const ExprPtr* operand = &b->left;
  std::optional<ScalarValue> constant = constant_value(*b->right);
  if (!constant) {
    auto m = converse(op);
    constant = constant_value(*b->left);
    operand = &b->right;
    if (m) op = *m;
  }
  const ScalarValue* v = constant ? &*constant : nullptr;
  if (!v || v->is_null() || constant_value(**operand)) return std::nullopt;
  const DataType& type = v->data_type();
  const TypeFamily family = type.family();
  if (family == TypeFamily::String) {
    // A collation may make texts of other case, accents, padding or punctuation equal: only
    // equalities with plain words of letters and digits that differ in more than case are apart.
    const std::string* word = v->as_string();
    if (op != Operator::Eq || !word || word->empty() ||
        !std::all_of(word->begin(), word->end(), [](unsigned char ch) { return std::isalnum(ch) != 0; }))
      return std::nullopt;
  } else if (!(family == TypeFamily::Integer || family == TypeFamily::Float || family == TypeFamily::Decimal ||
               family == TypeFamily::Date || family == TypeFamily::Timestamp)) {
    return std::nullopt;
  }
  Admitted out;
  out.operand = text(*operand);
  switch (op) {
    case Operator::Eq: out.low = out.high = *v; break;
    case Operator::Lt: out.high = *v, out.high_open = true; break;
    case Operator::LtEq: out.high = *v; break;
    case Operator::Gt: out.low = *v, out.low_open = true; break;
    case Operator::GtEq: out.low = *v; break;
    default: return std::nullopt;
  }
  return out;
}

// Whether every value below `high` lies below every value above `low`: the two intervals meet
// nowhere. Values that do not order against each other decide nothing.
bool ends_before(const std::optional<ScalarValue>& high, bool high_open, const std::optional<ScalarValue>& low,
                 bool low_open) {
  if (!high || !low) return false;
  if (const std::string* h = high->as_string()) {
    const std::string* l = low->as_string();
    return l && base::ascii_lower(*h) != base::ascii_lower(*l);
  }
  const auto order = high->partial_cmp(*low);
  if (!order) return false;
  return *order == Ordering::Less || (*order == Ordering::Equal && (high_open || low_open));
}

bool apart(const Admitted& x, const Admitted& y) {
  return ends_before(x.high, x.high_open, y.low, y.low_open) || ends_before(y.high, y.high_open, x.low, x.low_open);
}

// Whether single values of one kind are all apart, sorted rather than pair by pair (a CASE may map
// thousands of codes); none when the values are not all of one kind that orders totally.
std::optional<bool> values_apart(std::vector<const ScalarValue*> values) {
  if (values.empty()) return true;
  if (values.front()->as_string()) {
    std::unordered_set<std::string> seen;
    for (const ScalarValue* v : values) {
      const std::string* t = v->as_string();
      if (!t) return std::nullopt;
      if (!seen.insert(base::ascii_lower(*t)).second) return false;
    }
    return true;
  }
  // One family whose values each equal themselves (no NaN) orders totally: the sort is sound.
  const TypeFamily family = values.front()->data_type().family();
  for (const ScalarValue* v : values) {
    const auto self = v->partial_cmp(*v);
    if (v->as_string() || v->data_type().family() != family || !self || *self != Ordering::Equal ||
        !v->partial_cmp(*values.front()))
      return std::nullopt;
  }
  std::sort(values.begin(), values.end(), [](const ScalarValue* a, const ScalarValue* b) {
    const auto order = a->partial_cmp(*b);
    return order && *order == Ordering::Less;
  });
  for (std::size_t i = 1; i < values.size(); ++i) {
    const auto order = values[i - 1]->partial_cmp(*values[i]);
    if (!order || *order != Ordering::Less) return false;
  }
  return true;
}

bool pairwise_exclusive(const std::vector<WhenThen>& branches) {
  std::vector<Admitted> sets;
  for (const auto& wt : branches) {
    auto s = admitted(wt.when);
    if (!s || (!sets.empty() && s->operand != sets.front().operand)) return false;
    sets.push_back(std::move(*s));
  }
  // Single values against each other are sorted; the bounds on one side are few (two of one
  // direction always meet), each checked against everything.
  std::vector<const Admitted*> points, bounds;
  for (const Admitted& a : sets) (a.low && a.high && !a.low_open && !a.high_open ? points : bounds).push_back(&a);
  for (std::size_t i = 0; i < bounds.size(); ++i) {
    for (std::size_t j = i + 1; j < bounds.size(); ++j)
      if (!apart(*bounds[i], *bounds[j])) return false;
    for (const Admitted* p : points)
      if (!apart(*bounds[i], *p)) return false;
  }
  std::vector<const ScalarValue*> values;
  for (const Admitted* p : points) values.push_back(&*p->low);
  if (const auto sorted = values_apart(values)) return *sorted;
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j)
      if (!apart(*points[i], *points[j])) return false;
  return true;
}

// CASE WHEN x IS NOT NULL THEN x ELSE y END, COALESCE's form: x's branch, where it is one.
const WhenThen* coalesce_branch(const Case& c) {
  if (c.operand || c.when_then.size() != 1 || !c.else_expr) return nullptr;
  const ExprPtr* tested = unary_operand<IsNotNull>(c.when_then[0].when);
  return tested && same_nullness(*tested, c.when_then[0].then) ? &c.when_then[0] : nullptr;
}

// COALESCE(COALESCE(a, b), c) is COALESCE(a, b, c): the inner one is NULL only where all its
// operands are. In CASE form the inner chain's branches come first and its last ELSE meets c.
// The inner call cast to the outer's type (the planner's widening) is COALESCE of the casts: a
// cast gives NULL only for NULL.
std::optional<ExprPtr> flat_coalesce_case(const Case& c) {
  const WhenThen* outer = coalesce_branch(c);
  const auto* widened = outer ? outer->then->as<Cast>() : nullptr;
  const auto* inner = outer ? (widened ? widened->expr : outer->then)->as<Case>() : nullptr;
  if (!inner || !coalesce_branch(*inner)) return std::nullopt;
  // The branch tests the cast value, or the value under it once the cast is read through.
  const ExprPtr& tested = *unary_operand<IsNotNull>(outer->when);
  if (!same_text(tested, outer->then) && !(widened && same_text(tested, widened->expr))) return std::nullopt;
  const auto as_outer = [widened](const ExprPtr& x) { return widened ? cast(x, widened->type) : x; };
  std::vector<WhenThen> chain;
  const Case* link = inner;
  while (const WhenThen* branch = link ? coalesce_branch(*link) : nullptr) {
    if (widened) {
      const ExprPtr value = as_outer(branch->then);
      chain.push_back(WhenThen{is_not_null(value), value});
    } else {
      chain.push_back(*branch);
    }
    const ExprPtr& rest = link->else_expr;
    link = rest->as<Case>();
    if (!link || !coalesce_branch(*link)) {
      ExprPtr tail = coalesce_to_case({as_outer(rest), c.else_expr});
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) tail = case_(nullptr, {*it}, tail);
      return tail;
    }
  }
  return std::nullopt;
}

std::optional<ExprPtr> simplify_case(const Case& c) {
  const bool searched = c.operand == nullptr;
  if (auto flat = flat_coalesce_case(c)) return flat;
  // C0: ELSE NULL is what a CASE without ELSE gives.
  if (c.else_expr && is_null_value(c.else_expr) && !c.when_then.empty()) return case_(c.operand, c.when_then, nullptr);
  // C1, C2
  if (searched && c.when_then.size() == 1 && c.else_expr) {
    const ExprPtr* y = unary_operand<IsNull>(c.when_then[0].when);
    if (y && same_nullness(*y, c.else_expr)) {
      if (is_untyped_null(*c.when_then[0].then)) return c.else_expr;
      return coalesce_to_case({c.else_expr, c.when_then[0].then});
    }
  }
  // C3
  if (c.else_expr) {
    bool all = true;
    for (const auto& wt : c.when_then) all = all && same_text(wt.then, c.else_expr);
    if (all) return c.else_expr;
  }
  // C4
  if (!searched) {
    const ScalarValue* o = literal_value(*c.operand);
    if (!o) return searched_form(c);
    if (o->is_null()) return std::nullopt;
    std::vector<WhenThen> kept;
    bool dropped = false;
    for (const auto& wt : c.when_then) {
      const ScalarValue* w = literal_value(*wt.when);
      if (w && !w->is_null() && w->data_type() == o->data_type()) {
        if (*w == *o) {
          if (kept.empty()) return wt.then;
          return case_(c.operand, kept, wt.then);
        }
        dropped = true;
        continue;
      }
      kept.push_back(wt);
    }
    if (!kept.empty()) {
      if (!dropped) return std::nullopt;
      return case_(c.operand, kept, c.else_expr);
    }
    if (c.else_expr) return c.else_expr;
    return std::nullopt;
  }
  if (c.when_then.size() == 1) {
    const ExprPtr& w = c.when_then[0].when;
    const ExprPtr& t = c.when_then[0].then;
    // C5
    if (c.else_expr && !(w->is<Literal>() && literal_value(*w)->data_type().kind() == TypeKind::Boolean &&
                         !literal_value(*w)->is_null())) {
      if (is_bool_literal(*t, true) && is_bool_literal(*c.else_expr, false)) return unary<ExprKind::IsTrue>(w);
      if (is_bool_literal(*t, false) && is_bool_literal(*c.else_expr, true)) return unary<ExprKind::IsNotTrue>(w);
    }
    // C6
    if (!c.else_expr || is_untyped_null(*c.else_expr)) {
      const ExprPtr* y = unary_operand<IsNotNull>(w);
      if (y && same_nullness(*y, t)) return t;
    }
    // C7
    if (c.else_expr) {
      if (const ExprPtr* y = unary_operand<IsNotNull>(w);
          y && is_untyped_null(*t) && is_column_or_literal(**y) && same_text(*y, c.else_expr))
        return null_lit();
      if (const ExprPtr* y = unary_operand<IsNull>(w);
          y && is_untyped_null(*c.else_expr) && is_column_or_literal(**y) && same_text(*y, t))
        return null_lit();
    }
  }
  // C8
  std::vector<WhenThen> kept;
  bool changed = false;
  ExprPtr new_else = c.else_expr;
  for (const auto& wt : c.when_then) {
    if (is_untyped_null(*wt.when) || is_bool_literal(*wt.when, false)) {
      changed = true;
      continue;
    }
    if (is_bool_literal(*wt.when, true)) {
      changed = true;
      new_else = wt.then;
      break;
    }
    kept.push_back(wt);
  }
  if (changed) {
    if (kept.empty()) return new_else ? new_else : null_lit();
    return case_(nullptr, kept, new_else);
  }
  // C12: a branch that returns the value it tests, cast, tests the value itself.
  {
    std::vector<WhenThen> tested = c.when_then;
    bool read_through = false;
    for (auto& wt : tested)
      if (const ExprPtr* y = unary_operand<IsNotNull>(wt.when); y && (*y)->is<Cast>() && same_text(*y, wt.then)) {
        wt.when = is_not_null(cast_operand(*y));
        read_through = true;
      }
    if (read_through) return case_(nullptr, std::move(tested), c.else_expr);
  }
  // C13: a condition tested again after a branch that took it holds nowhere the later branch is
  // reached (the check refuses volatile calls, so a condition reads the same twice).
  if (c.when_then.size() >= 2) {
    std::vector<WhenThen> first;
    std::unordered_set<std::string> seen;
    for (const auto& wt : c.when_then)
      if (seen.insert(text(wt.when)).second) first.push_back(wt);
    if (first.size() < c.when_then.size()) return case_(nullptr, std::move(first), c.else_expr);
  }
  // C11: a searched CASE in the ELSE of another goes on with its branches.
  if (const auto* inner = c.else_expr ? c.else_expr->as<Case>() : nullptr; inner && !inner->operand) {
    std::vector<WhenThen> merged = c.when_then;
    merged.insert(merged.end(), inner->when_then.begin(), inner->when_then.end());
    return case_(nullptr, std::move(merged), inner->else_expr);
  }
  // C10: at most one condition of exclusive branches holds, so their order is no part of the value.
  if (c.when_then.size() >= 2 && pairwise_exclusive(c.when_then)) {
    std::vector<std::pair<std::string, WhenThen>> keyed;
    for (const auto& wt : c.when_then) keyed.emplace_back(text(wt.when), wt);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    bool moved = false;
    for (std::size_t i = 0; i < keyed.size(); ++i) moved = moved || keyed[i].second.when != c.when_then[i].when;
    if (moved) {
      std::vector<WhenThen> sorted;
      for (auto& [key, wt] : keyed) sorted.push_back(std::move(wt));
      return case_(nullptr, std::move(sorted), c.else_expr);
    }
  }
  return std::nullopt;
}

std::optional<ExprPtr> simplify_call(const ScalarFunction& f) {
  // A call that names its arguments is read as written: the rules read positions.
  if (!f.arg_names.empty()) return std::nullopt;
  const auto& args = f.args;
  const bool coalesce = name_is(f, "coalesce");
  const bool ifnull = name_is(f, "ifnull") || name_is(f, "nvl");
  // F1
  if ((coalesce && args.size() >= 2) || (ifnull && args.size() == 2)) {
    if (is_column_or_literal(*args[0])) {
      bool all = true;
      for (std::size_t i = 1; i < args.size(); ++i) all = all && same_text(args[i], args[0]);
      if (all) return args[0];
    }
  }
  if (coalesce && !args.empty()) return coalesce_to_case(args);  // F2
  if (ifnull && args.size() == 2) return coalesce_to_case(args);  // F3
  if (name_is(f, "date") && args.size() == 1) return cast(args[0], DataType::date32());  // F4
  if (name_is(f, "nullif") && args.size() == 2) {  // F6
    const ExprPtr& a = args[0];
    const ExprPtr& b = args[1];
    if (is_untyped_null(*b)) return a;
    if (is_untyped_null(*a)) return null_lit();
    if (same_text(a, b)) return null_lit();  // the operands have had their pass
    ExprPtr x = a, y = b;
    if (text(a) > text(b)) std::swap(x, y);
    return case_(nullptr, {WhenThen{eq(x, y), null_lit()}}, a);
  }
  if (const ScalarUdfPtr* same = synonym_of(f)) return call(*same, args);  // F7
  return std::nullopt;
}

// --- AND and OR ---

bool has_absorbed_operand(Operator op, const ExprPtr& a, const ExprPtr& b) {
  const BinaryExpr* x = binary_of(a, op);
  return x && (same_text(x->left, b) || same_text(x->right, b));
}

std::optional<std::vector<ExprPtr>> disjunct_values_for_key(const ExprPtr& e, const std::string& key) {
  if (const BinaryExpr* b = binary_of(e, Operator::Eq)) {
    if (text(b->left) == key) return std::vector<ExprPtr>{b->right};
    if (text(b->right) == key) return std::vector<ExprPtr>{b->left};
    return std::nullopt;
  }
  if (const auto* in = e->as<InList>(); in && !in->negated && text(in->expr) == key) return in->list;
  return std::nullopt;
}

std::optional<ExprPtr> merge_or_equalities(const ExprPtr& l, const ExprPtr& r) {
  std::vector<std::pair<std::string, ExprPtr>> keys;
  if (const BinaryExpr* b = binary_of(l, Operator::Eq)) {
    keys.emplace_back(text(b->left), b->left);
    keys.emplace_back(text(b->right), b->right);
  } else if (const auto* in = l->as<InList>(); in && !in->negated) {
    keys.emplace_back(text(in->expr), in->expr);
  } else {
    return std::nullopt;
  }
  for (const auto& [k, operand] : keys) {
    auto vl = disjunct_values_for_key(l, k);
    auto vr = disjunct_values_for_key(r, k);
    if (vl && vr) {
      std::vector<ExprPtr> right = *vr;
      sort_by_text(right);
      std::vector<ExprPtr> list = *vl;
      list.insert(list.end(), right.begin(), right.end());
      return in_list(operand, std::move(list), false);
    }
  }
  return std::nullopt;
}

std::optional<ExprPtr> simplify_connective(const BinaryExpr& b, const ExprPtr& node) {
  const Operator op = b.op;
  const Operator op1 = other_connective(op);
  const ExprPtr& l = b.left;
  const ExprPtr& r = b.right;
  // B8
  if (op == Operator::And) {
    std::vector<ExprPtr> conj = flatten_conjunction(node);
    if (conj.size() >= 2) {
      std::vector<std::string> before;
      for (auto& c : conj) before.push_back(text(c));
      std::vector<ExprPtr> after = conj;
      intersect_in_lists(after);
      bool same = after.size() == before.size();
      for (std::size_t i = 0; same && i < after.size(); ++i) same = text(after[i]) == before[i];
      if (!same) {
        sort_by_text(after);
        for (auto& c : after) c = canonicalize_expr(c);
        return left_deep(after, Operator::And);
      }
    }
  }
  // B9
  {
    std::vector<ExprPtr> ops;
    flatten_operator_chain(node, op, ops);
    if (ops.size() >= 3) {
      sort_by_text(ops);
      dedup_adjacent(ops);
      ExprPtr candidate = ops.size() == 1 ? ops[0] : left_deep(ops, op);
      if (text(candidate) != text(node)) return candidate;
    }
  }
  // B10
  if (const BinaryExpr* lb = binary_of(l, op1)) {
    if (const BinaryExpr* rb = binary_of(r, op1)) {
      const ExprPtr *c = nullptr, *u = nullptr, *v = nullptr;
      if (same_text(lb->left, rb->left)) c = &lb->left, u = &lb->right, v = &rb->right;
      else if (same_text(lb->left, rb->right)) c = &lb->left, u = &lb->right, v = &rb->left;
      else if (same_text(lb->right, rb->left)) c = &lb->right, u = &lb->left, v = &rb->right;
      else if (same_text(lb->right, rb->right)) c = &lb->right, u = &lb->left, v = &rb->left;
      if (c) {
        ExprPtr rest = same_text(*u, *v) ? *u : make_ordered_binary(*u, op, *v);
        return make_ordered_binary(*c, op1, rest);
      }
    }
  }
  // B11
  {
    const ExprPtr* x = unary_operand<IsNull>(l);
    const ExprPtr* y = unary_operand<IsNotNull>(r);
    if (!x) {
      x = unary_operand<IsNotNull>(l);
      y = unary_operand<IsNull>(r);
    }
    if (x && y && same_text(*x, *y)) return op == Operator::Or ? true_lit() : false_lit();
  }
  // B12
  for (int side = 0; side < 2; ++side) {
    const ExprPtr& lit_side = side == 0 ? l : r;
    const ExprPtr& x = side == 0 ? r : l;
    const bool t = is_bool_literal(*lit_side, true);
    const bool f = is_bool_literal(*lit_side, false);
    if (!t && !f) continue;
    if (op == Operator::And) return f ? false_lit() : x;
    return t ? true_lit() : x;
  }
  if (same_text(l, r)) return l;  // B13
  // B14
  if (has_absorbed_operand(op1, r, l)) return l;
  if (has_absorbed_operand(op1, l, r)) return r;
  return std::nullopt;
}

// x / CASE WHEN c THEN NULL ELSE y END is CASE WHEN c THEN NULL ELSE x / y END (a / NULLIF(b, 0)
// as its guarded division): arithmetic with NULL is NULL. Only where x is a column or a constant,
// which the CASE form leaves unread on the rows where c holds without changing what they give.
std::optional<ExprPtr> arithmetic_into_null_branch(const BinaryExpr& b) {
  switch (b.op) {
    case Operator::Plus: case Operator::Minus: case Operator::Multiply: case Operator::Divide: case Operator::Modulo:
      break;
    default: return std::nullopt;
  }
  for (const bool right : {true, false}) {
    const auto* c = (right ? b.right : b.left)->as<Case>();
    const ExprPtr& x = right ? b.left : b.right;
    if (!c || c->operand || c->when_then.size() != 1 || !c->else_expr || !is_null_value(c->when_then[0].then) ||
        !is_column_or_literal(*x))
      continue;
    const ExprPtr& y = c->else_expr;
    return case_(nullptr, {WhenThen{c->when_then[0].when, c->when_then[0].then}},
                 right ? binary(x, b.op, y) : binary(y, b.op, x));
  }
  return std::nullopt;
}

std::optional<ExprPtr> simplify_binary(const BinaryExpr& b, const ExprPtr& node) {
  const Operator op = b.op;
  const ExprPtr& l = b.left;
  const ExprPtr& r = b.right;
  if (auto moved = arithmetic_into_null_branch(b)) return moved;
  // B1: only literals of one exact type fold; two decimals of other scales may still be equal.
  if (op == Operator::Eq || op == Operator::NotEq) {
    const ScalarValue* a = literal_value(*l);
    const ScalarValue* c = literal_value(*r);
    if (a && c && !a->is_null() && !c->is_null() && a->data_type() == c->data_type()) {
      const bool same = *a == *c;
      return lit_bool(op == Operator::Eq ? same : !same);
    }
  }
  if (op == Operator::Eq) {  // B2
    if (auto x = case_coalesce_equality(l, r)) return x;
    if (auto x = case_coalesce_equality(r, l)) return x;
  }
  // B3: only an integer 0 or 1 keeps the other operand's type, so its value as the engine returns
  // it: 3.00 * 1.0 is 3.000 and 3.00 / 1 has PostgreSQL's division scale. A comparison reads the
  // value only and drops the others (plan forms).
  const auto integer = [](const Expr& e) { return literal_value(e) && literal_value(e)->data_type().is_integer(); };
  switch (op) {
    case Operator::Plus:
      if (integer(*l) && is_literal_zero(*l)) return r;
      if (integer(*r) && is_literal_zero(*r)) return l;
      break;
    case Operator::Minus:
      if (integer(*r) && is_literal_zero(*r)) return l;
      break;
    case Operator::Multiply:
      if (integer(*l) && is_literal_one(*l)) return r;
      if (integer(*r) && is_literal_one(*r)) return l;
      break;
    default:
      break;
  }
  if (op == Operator::And) {  // B4
    auto is_true_pair = [](const ExprPtr& a, const ExprPtr& c) -> std::optional<ExprPtr> {
      if (const ExprPtr* y = unary_operand<IsNotNull>(c); y && same_text(a, *y)) return unary<ExprKind::IsTrue>(a);
      return std::nullopt;
    };
    auto is_false_pair = [](const ExprPtr& a, const ExprPtr& c) -> std::optional<ExprPtr> {
      const ExprPtr* x = unary_operand<Not>(a);
      const ExprPtr* y = unary_operand<IsNotNull>(c);
      if (x && y && same_text(*x, *y)) return unary<ExprKind::IsFalse>(*x);
      return std::nullopt;
    };
    if (auto x = is_true_pair(l, r)) return x;
    if (auto x = is_true_pair(r, l)) return x;
    if (auto x = is_false_pair(l, r)) return x;
    if (auto x = is_false_pair(r, l)) return x;
  }
  if (op == Operator::Or) {  // B5
    const ExprPtr* x = unary_operand<IsFalse>(l);
    const ExprPtr* y = unary_operand<IsTrue>(r);
    if (!x || !y) {
      x = unary_operand<IsTrue>(l);
      y = unary_operand<IsFalse>(r);
    }
    if (x && y && same_text(*x, *y)) return is_not_null(*x);
  }
  if (op != Operator::And && op != Operator::Or) {
    if (op == Operator::IsNotDistinctFrom && same_text(l, r)) return true_lit();  // B6
    if (op == Operator::Eq || op == Operator::NotEq) {  // B7
      for (int side = 0; side < 2; ++side) {
        const ExprPtr& lit_side = side == 0 ? l : r;
        const ExprPtr& x = side == 0 ? r : l;
        const bool t = is_bool_literal(*lit_side, true);
        const bool f = is_bool_literal(*lit_side, false);
        if (!t && !f) continue;
        if ((op == Operator::Eq) == t) return x;
        return not_(x);
      }
    }
  } else if (auto x = simplify_connective(b, node)) {
    return x;  // B8 to B14
  }
  if (op == Operator::IsDistinctFrom && same_text(l, r)) return false_lit();  // B15
  if (op == Operator::IsDistinctFrom || op == Operator::IsNotDistinctFrom) {  // B16
    const ExprPtr* x = is_untyped_null(*l) ? &r : is_untyped_null(*r) ? &l : nullptr;
    if (x) return op == Operator::IsDistinctFrom ? is_not_null(*x) : is_null(*x);
    // Against a constant that is not NULL, only a NULL value compares otherwise than = does:
    // IS DISTINCT FROM is <> or NULL, IS NOT DISTINCT FROM is = and not NULL, a value each way.
    const auto constant = [](const ExprPtr& e) {
      const auto* c = e->as<Cast>();
      const auto* v = (c ? c->expr : e)->as<Literal>();
      return v && !v->value.is_null();
    };
    const ExprPtr* value = constant(r) && !constant(l) ? &l : constant(l) && !constant(r) ? &r : nullptr;
    if (value) {
      const ExprPtr& k = value == &l ? r : l;
      if (op == Operator::IsDistinctFrom) return or_(binary(*value, Operator::NotEq, k), is_null(*value));
      return and_(binary(*value, Operator::Eq, k), is_not_null(*value));
    }
  }
  if (op == Operator::Or)  // B17
    if (auto x = merge_or_equalities(l, r)) return x;
  if (is_commutative(op) && text_greater(l, r)) return binary(r, op, l);  // B18
  if (auto m = converse(op); m && *m != op && text_greater(l, r)) return binary(r, *m, l);  // B19
  return std::nullopt;
}

std::optional<ExprPtr> simplify_not(const ExprPtr& x) {
  if (const BinaryExpr* b = binary_of(x)) {
    if (auto c = complement(b->op)) return binary(b->left, *c, b->right);  // N1
    if (b->op == Operator::And || b->op == Operator::Or) {  // N6
      // A whole chain at once: one level at a time would canonicalise the rest of the chain again
      // at every level.
      std::vector<ExprPtr> ops;
      flatten_operator_chain(x, b->op, ops);
      if (ops.size() >= 3) {
        for (auto& o : ops) o = canonicalize_expr(not_(o));
        sort_by_text(ops);
        return left_deep(ops, other_connective(b->op));
      }
      return make_ordered_binary(canonicalize_expr(not_(b->left)), other_connective(b->op),
                                 canonicalize_expr(not_(b->right)));
    }
    return std::nullopt;
  }
  if (x->is<Like>() || x->is<SimilarTo>()) return negate_like(*x);  // N2
  if (auto y = unary_operand<IsNotNull>(x); y && !row_built(**y)) return is_null(*y);  // N3
  if (auto y = unary_operand<IsNull>(x); y && !row_built(**y)) return is_not_null(*y);
  if (auto y = unary_operand<IsUnknown>(x)) return unary<ExprKind::IsNotUnknown>(*y);
  if (auto y = unary_operand<IsNotTrue>(x)) return unary<ExprKind::IsTrue>(*y);
  if (auto y = unary_operand<IsNotFalse>(x)) return unary<ExprKind::IsFalse>(*y);
  if (auto y = unary_operand<IsNotUnknown>(x)) return unary<ExprKind::IsUnknown>(*y);
  if (auto y = unary_operand<IsTrue>(x)) return expand_is_not_true(*y);  // N4
  if (auto y = unary_operand<IsFalse>(x)) return expand_is_not_false(*y);
  if (x->is<Between>()) return negate_between(*x);  // N5
  if (x->is<InList>()) return negate_in_list(*x);
  // NOT (x IN (subquery)) is x NOT IN (subquery), NULLs alike.
  if (const auto* in = x->as<InSubquery>(); in && in->is_in()) {
    InSubquery c = *in;
    c.negated = !c.negated;
    return make_expr(std::move(c));
  }
  if (auto y = unary_operand<Not>(x)) return *y;  // N7
  if (is_bool_literal(*x, true)) return false_lit();
  if (is_bool_literal(*x, false)) return true_lit();
  return std::nullopt;
}

std::optional<ExprPtr> simplify_in_list(const InList& in) {
  std::vector<ExprPtr> list = in.list;
  sort_by_text(list);
  dedup_adjacent(list);
  if (list.size() == 1) {
    const Operator op = in.negated ? Operator::NotEq : Operator::Eq;
    if (text(in.expr) <= text(list[0])) return binary(in.expr, op, list[0]);
    return binary(list[0], op, in.expr);
  }
  if (in.negated && list.size() >= 2 && repeats_within(in.expr, list.size(), "NOT IN")) {
    std::vector<ExprPtr> terms;
    for (auto& a : list) terms.push_back(binary(in.expr, Operator::NotEq, a));
    return canonicalize_expr(left_deep(terms, Operator::And));
  }
  bool same = list.size() == in.list.size();
  for (std::size_t i = 0; same && i < list.size(); ++i) same = text(list[i]) == text(in.list[i]);
  if (same) return std::nullopt;
  return in_list(in.expr, std::move(list), in.negated);
}

std::optional<ExprPtr> simplify(const ExprPtr& e) {
  if (const auto* b = e->as<BinaryExpr>()) return simplify_binary(*b, e);
  if (const auto* n = e->as<Not>()) return simplify_not(n->expr);
  if (const auto* u = e->as<IsNotNull>()) {  // I1
    if (const ScalarValue* v = literal_value(*u->expr)) return lit_bool(!v->is_null());
    return std::nullopt;
  }
  if (const auto* u = e->as<IsNull>()) {
    if (const ScalarValue* v = literal_value(*u->expr)) return lit_bool(v->is_null());
    return std::nullopt;
  }
  if (auto y = unary_operand<IsUnknown>(e)) return is_null(*y);  // I2
  if (auto y = unary_operand<IsNotUnknown>(e)) return is_not_null(*y);
  if (auto y = unary_operand<IsNotTrue>(e)) return expand_is_not_true(*y);  // I3
  if (auto y = unary_operand<IsNotFalse>(e)) return expand_is_not_false(*y);
  if (const auto* bt = e->as<Between>()) {  // W1
    if (!repeats_within(bt->expr, 2, "BETWEEN")) return std::nullopt;
    if (!bt->negated)
      return canonicalize_expr(
          and_(binary(bt->expr, Operator::GtEq, bt->low), binary(bt->expr, Operator::LtEq, bt->high)));
    return canonicalize_expr(or_(binary(bt->expr, Operator::Lt, bt->low), binary(bt->expr, Operator::Gt, bt->high)));
  }
  if (const auto* a = e->as<AggregateFunction>()) {
    // A row (a struct) is a value even when every field is NULL, so COUNT of a row counts every
    // row, as COUNT(1) does. COUNT(DISTINCT row) counts distinct rows, and as many whatever the
    // order of the fields: they take one order.
    const auto* row = a->args.size() == 1 ? a->args[0]->as<ScalarFunction>() : nullptr;
    if (!row || !base::ascii_iequals(a->func->name(), "count") ||
        !(base::ascii_iequals(row->func->name(), "row") || base::ascii_iequals(row->func->name(), "struct_pack")))
      return std::nullopt;
    AggregateFunction counted = *a;
    if (!a->distinct) {
      counted.args = {lit(ScalarValue::int64(1))};
      return make_expr(std::move(counted));
    }
    // Nor do the fields' names (struct_pack(a := x)) tell more rows apart.
    ScalarFunction fields = *row;
    fields.arg_names.clear();
    std::stable_sort(fields.args.begin(), fields.args.end(),
                     [](const ExprPtr& x, const ExprPtr& y) { return text(x) < text(y); });
    if (row->arg_names.empty() && std::equal(fields.args.begin(), fields.args.end(), row->args.begin()))
      return std::nullopt;
    counted.args = {make_expr(std::move(fields))};
    return make_expr(std::move(counted));
  }
  if (const auto* c = e->as<Cast>()) {
    // Not a written decimal over the one the planner types a call's exact number in (PostgreSQL's
    // EXTRACT, an unbounded numeric): that cast rounds and overflows where the call's number does not.
    if (const auto* inner = c->expr->as<Cast>();
        inner && inner->type == c->type && !(c->written && !inner->written && c->type.is_decimal()))
      return cast(inner->expr, c->type, c->written || inner->written);
    if (is_untyped_null(*c->expr)) return null_lit();
    return std::nullopt;
  }
  if (const auto* c = e->as<Case>()) return simplify_case(*c);
  if (const auto* f = e->as<ScalarFunction>()) return simplify_call(*f);
  if (const auto* in = e->as<InList>()) return simplify_in_list(*in);
  return std::nullopt;
}

// --- whole AND and OR chains ---
//
// A chain of three or more operands is simplified as one list: taken a level at a time, every
// level would flatten, sort and print the whole prefix again, the square of the chain's length.

const ExprPtr& key_operand(const ExprPtr& e, const std::string& key) {
  if (const BinaryExpr* b = binary_of(e, Operator::Eq)) return text(b->left) == key ? b->left : b->right;
  return e->as<InList>()->expr;
}

// The texts an equality or an IN list could be merged under: both sides of =, an IN's operand.
std::vector<std::string> merge_keys(const ExprPtr& e) {
  if (const BinaryExpr* b = binary_of(e, Operator::Eq)) {
    std::string l = text(b->left), r = text(b->right);
    if (l == r) return {std::move(l)};
    return {std::move(l), std::move(r)};
  }
  if (const auto* in = e->as<InList>(); in && !in->negated) return {text(in->expr)};
  return {};
}

// x = 1 OR x = 2 OR x IN (3, 4) is one IN list, wherever its members sit in the chain. An equality
// goes to the key most other operands offer (the left side on a tie): a choice by counts alone is
// the same for every order of the operands.
void merge_disjunct_equalities(std::vector<ExprPtr>& ops) {
  std::vector<std::vector<std::string>> keys(ops.size());
  std::unordered_map<std::string, std::size_t> offers;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    keys[i] = merge_keys(ops[i]);
    for (const auto& k : keys[i]) ++offers[k];
  }
  std::map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const std::string* best = nullptr;
    for (const auto& k : keys[i])
      if (!best || offers[k] > offers[*best]) best = &k;
    if (best && offers[*best] >= 2) groups[*best].push_back(i);
  }
  std::vector<bool> merged(ops.size(), false);
  std::vector<ExprPtr> out;
  for (const auto& [key, members] : groups) {
    if (members.size() < 2) continue;
    std::vector<ExprPtr> values;
    for (std::size_t m : members) {
      auto v = disjunct_values_for_key(ops[m], key);
      values.insert(values.end(), v->begin(), v->end());
      merged[m] = true;
    }
    out.push_back(simplify_node(in_list(key_operand(ops[members[0]], key), std::move(values), false)).expr);
  }
  if (out.empty()) return;
  for (std::size_t i = 0; i < ops.size(); ++i)
    if (!merged[i]) out.push_back(ops[i]);
  ops = std::move(out);
}

// The operands have had their own pass.
ExprPtr simplify_chain(Operator op, const std::vector<ExprPtr>& operands) {
  const bool conjunction = op == Operator::And;
  std::vector<ExprPtr> ops;
  for (const auto& o : operands) flatten_operator_chain(o, op, ops);
  std::vector<ExprPtr> kept;
  kept.reserve(ops.size());
  for (auto& o : ops) {  // B12
    if (is_bool_literal(*o, !conjunction)) return lit_bool(!conjunction);
    if (!is_bool_literal(*o, conjunction)) kept.push_back(std::move(o));
  }
  sort_by_text(kept);
  dedup_adjacent(kept);  // B9, B13
  if (conjunction)
    intersect_in_lists(kept);  // B8
  else
    merge_disjunct_equalities(kept);  // B17
  {  // B11
    std::unordered_set<std::string> null_tested;
    for (const auto& o : kept)
      if (const ExprPtr* y = unary_operand<IsNull>(o)) null_tested.insert(text(*y));
    for (const auto& o : kept)
      if (const ExprPtr* y = unary_operand<IsNotNull>(o); y && null_tested.contains(text(*y)))
        return lit_bool(!conjunction);
  }
  sort_by_text(kept);
  dedup_adjacent(kept);
  if (kept.empty()) return lit_bool(conjunction);
  if (kept.size() == 1) return kept[0];
  // The pair rules (B4, B5, B10, B14) meet the first two operands, as they would at the bottom of
  // a chain taken a level at a time.
  const ExprPtr first = binary(kept[0], op, kept[1]);
  const Simplified pair = simplify_node(first);
  if (kept.size() == 2) return pair.expr;
  if (!pair.changed) return left_deep(kept, op);
  std::vector<ExprPtr> rest;
  flatten_operator_chain(pair.expr, op, rest);
  rest.insert(rest.end(), kept.begin() + 2, kept.end());
  return left_deep(rest, op);
}

ExprPtr pass_node(const ExprPtr& e);

ExprPtr pass_children(const ExprPtr& e) { return with_children_rewritten(e, pass_node); }

ExprPtr pass_node(const ExprPtr& e) {
  return vernatic::maybe_grow([&]() -> ExprPtr {
    if (const BinaryExpr* b = binary_of(e); b && (b->op == Operator::And || b->op == Operator::Or)) {
      std::vector<ExprPtr> ops;
      flatten_operator_chain(e, b->op, ops);
      if (ops.size() >= 3) {
        for (auto& o : ops) o = pass_node(o);
        return simplify_chain(b->op, ops);
      }
    }
    return simplify_node(pass_children(e)).expr;
  });
}

}  // namespace

bool is_untyped_null(const Expr& e) {
  const ScalarValue* v = literal_value(e);
  return v && v->is_null() && v->data_type().is_null();
}
bool is_non_null_literal(const Expr& e) {
  const ScalarValue* v = literal_value(e);
  return v && !v->is_null();
}
bool is_bool_literal(const Expr& e, bool value) {
  const ScalarValue* v = literal_value(e);
  if (!v) return false;
  auto b = v->as_bool();
  return v->data_type().kind() == TypeKind::Boolean && b && *b == value;
}

bool is_literal_zero(const Expr& e) {
  const ScalarValue* v = literal_value(e);
  if (!v || v->is_null()) return false;
  if (v->data_type().is_signed_integer()) return v->as_int64() == std::int64_t{0};
  if (v->data_type().is_unsigned_integer()) return v->as_uint64() == std::uint64_t{0};
  if (v->data_type().is_decimal()) return v->as_decimal() == Int128{0};
  return false;
}

bool is_literal_one(const Expr& e) {
  const ScalarValue* v = literal_value(e);
  if (!v || v->is_null()) return false;
  if (v->data_type().is_signed_integer()) return v->as_int64() == std::int64_t{1};
  if (v->data_type().is_unsigned_integer()) return v->as_uint64() == std::uint64_t{1};
  if (v->data_type().is_decimal()) {
    const int scale = v->data_type().scale();
    if (scale < 0) return false;
    Int128 p = 1;
    for (int i = 0; i < scale; ++i) {
      if (p > (~(Int128(1) << 127)) / 10) return false;
      p *= 10;
    }
    return v->as_decimal() == p;
  }
  return false;
}

ExprPtr make_ordered_binary(ExprPtr l, Operator op, ExprPtr r) {
  if (is_commutative(op) && text_greater(l, r)) std::swap(l, r);
  return binary(std::move(l), op, std::move(r));
}

void flatten_operator_chain(const ExprPtr& e, Operator op, std::vector<ExprPtr>& out) {
  // Left-deep chains are the common shape: walk the left spine in a loop, keeping the right
  // operands to visit afterwards.
  std::vector<ExprPtr> pending{e};
  while (!pending.empty()) {
    ExprPtr cur = pending.back();
    pending.pop_back();
    std::vector<ExprPtr> rights;
    while (const BinaryExpr* b = binary_of(cur, op)) {
      rights.push_back(b->right);
      cur = b->left;
    }
    out.push_back(cur);
    for (auto& r : rights) pending.push_back(r);
  }
}

std::vector<ExprPtr> flatten_conjunction(const ExprPtr& e) {
  std::vector<ExprPtr> out;
  flatten_operator_chain(e, Operator::And, out);
  return out;
}

ExprPtr negate_like(const Expr& e) {
  if (const auto* l = e.as<Like>()) {
    Like c = *l;
    c.negated = !c.negated;
    return make_expr(std::move(c));
  }
  SimilarTo c = *e.as<SimilarTo>();
  c.negated = !c.negated;
  return make_expr(std::move(c));
}
ExprPtr negate_between(const Expr& e) {
  Between c = *e.as<Between>();
  c.negated = !c.negated;
  return make_expr(std::move(c));
}
ExprPtr negate_in_list(const Expr& e) {
  InList c = *e.as<InList>();
  c.negated = !c.negated;
  return make_expr(std::move(c));
}
ExprPtr expand_is_not_true(const ExprPtr& x) { return or_(not_(x), is_null(x)); }
ExprPtr expand_is_not_false(const ExprPtr& x) { return or_(x, is_null(x)); }

void intersect_in_lists(std::vector<ExprPtr>& conjuncts) {
  std::map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < conjuncts.size(); ++i)
    if (const auto* in = conjuncts[i]->as<InList>(); in && !in->negated) groups[text(in->expr)].push_back(i);
  std::vector<bool> removed(conjuncts.size(), false);
  std::vector<std::pair<std::size_t, ExprPtr>> replacements;
  for (const auto& [key, members] : groups) {
    if (members.size() < 2) continue;
    const auto* first = conjuncts[members[0]]->as<InList>();
    std::vector<ExprPtr> survivors = first->list;
    for (std::size_t m = 1; m < members.size(); ++m) {
      std::vector<std::string> texts;
      for (const auto& x : conjuncts[members[m]]->as<InList>()->list) texts.push_back(text(x));
      std::erase_if(survivors, [&](const ExprPtr& x) {
        return std::find(texts.begin(), texts.end(), text(x)) == texts.end();
      });
    }
    sort_by_text(survivors);
    dedup_adjacent(survivors);
    if (survivors.empty()) {
      conjuncts = {false_lit()};
      return;
    }
    replacements.emplace_back(members[0], in_list(first->expr, std::move(survivors), false));
    for (std::size_t m = 1; m < members.size(); ++m) removed[members[m]] = true;
  }
  for (auto& [pos, e] : replacements) conjuncts[pos] = e;
  std::vector<ExprPtr> kept;
  for (std::size_t i = 0; i < conjuncts.size(); ++i)
    if (!removed[i]) kept.push_back(conjuncts[i]);
  conjuncts = std::move(kept);
}

Simplified simplify_node(const ExprPtr& e) {
  if (auto x = simplify(e); x && within_expansion(*x, e)) return {*x, true};
  return {e, false};
}

ExprPtr canonical_pass(const ExprPtr& e) { return pass_node(e); }

ExprPtr canonicalize_expr(const ExprPtr& e) {
  return vernatic::maybe_grow([&]() -> ExprPtr {
    TextCacheScope cache;
    ExprPtr y = canonical_pass(e);
    for (int i = 0; i < 16; ++i) {
      ExprPtr z = canonical_pass(y);
      if (text(z) == text(y)) return z;
      y = z;
    }
    return y;
  });
}

// --- filter predicate preparation ---

namespace {

// Whether `k op r` holds for two constants, where they order against each other.
std::optional<bool> constants_compare(const ScalarValue& k, Operator op, const ScalarValue& r) {
  if (k.is_null() || r.is_null()) return std::nullopt;
  auto order = k.partial_cmp(r);
  // Integers of two widths (the constant typed as the column, the other as written) still order.
  if (!order && k.data_type().is_signed_integer() && r.data_type().is_signed_integer()) {
    const auto a = k.as_int64(), b = r.as_int64();
    if (a && b) order = *a < *b ? Ordering::Less : *a == *b ? Ordering::Equal : Ordering::Greater;
  }
  if (!order) return std::nullopt;
  switch (op) {
    case Operator::Eq: return *order == Ordering::Equal;
    case Operator::NotEq: return *order != Ordering::Equal;
    case Operator::Lt: return *order == Ordering::Less;
    case Operator::LtEq: return *order != Ordering::Greater;
    case Operator::Gt: return *order == Ordering::Greater;
    case Operator::GtEq: return *order != Ordering::Less;
    default: return std::nullopt;
  }
}

// A constant, or an integer constant cast to an integer type (the planner's typing of a written
// number as the column's): other casts may change how the value orders.
const ScalarValue* constant_of(const ExprPtr& e) {
  if (const auto* c = e->as<Cast>()) {
    const ScalarValue* v = literal_value(*c->expr);
    return v && c->type.is_signed_integer() && v->data_type().is_signed_integer() ? v : nullptr;
  }
  return literal_value(*e);
}

// The value and the fallback constant of COALESCE(x, k), read in its canonical CASE form, which
// every spelling of it (IFNULL, NVL, CASE WHEN x IS NULL ...) meets.
// Whether `e` can be a spelling of COALESCE: a call, or a CASE that tests a value for NULL. Any
// other is not canonicalised to find out, which read every level of a nest of CASEs once for
// each level above it.
bool may_spell_coalesce(const ExprPtr& e) {
  if (e->is<ScalarFunction>()) return true;
  const auto* c = e->as<Case>();
  if (!c) return false;
  for (const auto& wt : c->when_then) {
    const Expr* w = wt.when.get();
    while (const auto* n = w->as<Not>()) w = n->expr.get();
    if (w->is<IsNull>() || w->is<IsNotNull>()) return true;
  }
  return false;
}

std::optional<std::pair<ExprPtr, ScalarValue>> coalesced_with_constant(const ExprPtr& written) {
  if (!may_spell_coalesce(written)) return std::nullopt;
  const ExprPtr e = canonicalize_expr(written);
  if (const auto* c = e->as<Case>())
    if (const WhenThen* branch = coalesce_branch(*c))
      if (const ScalarValue* k = constant_of(c->else_expr); k && !k->is_null())
        return std::pair<ExprPtr, ScalarValue>{branch->then, *k};
  return std::nullopt;
}

}  // namespace

std::optional<ExprPtr> fallback_that_fails(const ExprPtr& p) {
  const auto* b = p->as<BinaryExpr>();
  if (!b) return std::nullopt;
  for (const bool left : {true, false}) {
    const ExprPtr& side = left ? b->left : b->right;
    const ExprPtr& other = left ? b->right : b->left;
    const ScalarValue* r = constant_of(other);
    // The planner widens an integer COALESCE to the type of the number it is compared with: a cast
    // of COALESCE(x, k) is COALESCE of the casts, and k keeps its value in a type that holds it.
    const auto* widened = side->as<Cast>();
    if (widened && !widened->type.is_signed_integer()) widened = nullptr;
    auto coalesced = r ? coalesced_with_constant(widened ? widened->expr : side) : std::nullopt;
    if (!coalesced || (widened && !cast_keeps_values(coalesced->second.data_type(), widened->type))) continue;
    const Operator op = left ? b->op : converse(b->op).value_or(b->op);
    if (constants_compare(coalesced->second, op, *r) != std::optional<bool>(false)) continue;
    const ExprPtr value = widened ? cast(coalesced->first, widened->type) : coalesced->first;
    return left ? binary(value, b->op, other) : binary(other, b->op, value);
  }
  return std::nullopt;
}

std::vector<ExprPtr> expand_filter_atom(const ExprPtr& p) {
  if (auto kept = fallback_that_fails(p)) return {*kept};
  if (const auto* b = p->as<Between>(); b && repeats_within(b->expr, 2, "BETWEEN")) {
    if (!b->negated) return {binary(b->low, Operator::LtEq, b->expr), binary(b->expr, Operator::LtEq, b->high)};
    return {or_(binary(b->expr, Operator::Lt, b->low), binary(b->expr, Operator::Gt, b->high))};
  }
  if (const auto* in = p->as<InList>();
      in && in->negated && !in->list.empty() && repeats_within(in->expr, in->list.size(), "NOT IN")) {
    std::vector<ExprPtr> out;
    for (const auto& a : in->list) out.push_back(binary(in->expr, Operator::NotEq, a));
    return out;
  }
  return {p};
}

ExprPtr strip_truth_test(const ExprPtr& e) {
  if (auto x = unary_operand<IsTrue>(e)) return *x;
  if (auto x = unary_operand<IsFalse>(e)) return not_(*x);
  return e;
}

namespace {
bool is_negation_of(const ExprPtr& x, const ExprPtr& maybe_not) {
  const ExprPtr* y = unary_operand<Not>(maybe_not);
  return y && same_text(*y, x);
}
bool is_tautology(const ExprPtr& e) {
  if (is_bool_literal(*e, true)) return true;
  const BinaryExpr* b = binary_of(e, Operator::Eq);
  if (!b) return false;
  const ScalarValue* l = literal_value(*b->left);
  const ScalarValue* r = literal_value(*b->right);
  // Equal values of one type only: a typeless comparison would call 1.0 = 1.00 unequal
  // and, worse, two values of different types equal by accident.
  return l && r && !l->is_null() && *l == *r;
}
}  // namespace

ExprPtr excluded_middle_to_not_null(const ExprPtr& e) {
  const BinaryExpr* b = binary_of(e, Operator::Or);
  if (!b) return e;
  if (is_negation_of(b->left, b->right)) return is_not_null(b->left);
  if (is_negation_of(b->right, b->left)) return is_not_null(b->right);
  return e;
}

ExprPtr self_equality_to_not_null(const ExprPtr& e) {
  const BinaryExpr* b = binary_of(e, Operator::Eq);
  if (b && b->left->is<Column>() && b->right->is<Column>() && same_text(b->left, b->right))
    return is_not_null(b->left);
  return e;
}

ExprPtr prepare_filter_predicate(const ExprPtr& atom) {
  ExprPtr p = atom;
  if (const auto* c = p->as<Case>(); c && !c->operand && c->when_then.size() == 1 && c->else_expr &&
                                     is_bool_literal(*c->when_then[0].then, true) &&
                                     is_bool_literal(*c->else_expr, false))
    p = c->when_then[0].when;
  p = self_equality_to_not_null(excluded_middle_to_not_null(strip_truth_test(p)));
  if (is_tautology(p)) return nullptr;
  p = canonicalize_expr(p);
  if (is_tautology(p)) return nullptr;
  return p;
}


namespace {

// x = c against x <> c, IS NULL against IS NOT NULL or any comparison of the operand, and a
// condition against its NOT: where the first is TRUE the second is not.
bool complementary(const ExprPtr& x, const ExprPtr& y) {
  if (const auto* n = y->as<planner::Not>(); n && text(n->expr) == text(x)) return true;
  const auto* a = x->as<planner::BinaryExpr>();
  const auto* b = y->as<planner::BinaryExpr>();
  if (a && b && a->op == Operator::Eq && b->op == Operator::NotEq && text(a->left) == text(b->left) &&
      text(a->right) == text(b->right))
    return true;
  if (const auto* n = x->as<planner::IsNull>()) {
    if (const auto* m = y->as<planner::IsNotNull>(); m && text(m->expr) == text(n->expr)) return true;
    if (b && is_comparison(b->op) && (text(b->left) == text(n->expr) || text(b->right) == text(n->expr)))
      return true;
  }
  return false;
}

}  // namespace

bool is_comparison(Operator op) {
  return op == Operator::Eq || op == Operator::NotEq || op == Operator::Lt || op == Operator::LtEq ||
         op == Operator::Gt || op == Operator::GtEq;
}

bool never_both_true(const ExprPtr& a, const ExprPtr& b) {
  for (const auto& x : flatten_conjunction(a))
    for (const auto& y : flatten_conjunction(b)) {
      if (pairwise_exclusive({WhenThen{x, nullptr}, WhenThen{y, nullptr}})) return true;
      if (complementary(x, y) || complementary(y, x)) return true;
    }
  return false;
}

bool row_built(const Expr& e) {
  static constexpr std::string_view kBuilders[] = {"row", "struct", "struct_pack", "named_struct"};
  const auto* f = e.as<ScalarFunction>();
  if (!f) return false;
  for (std::string_view b : kBuilders)
    if (base::ascii_iequals(f->func->name(), b)) return true;
  return false;
}

}  // namespace quorlane::equivalence
