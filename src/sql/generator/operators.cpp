// Binary and unary operators, AND/OR chains and the concatenation forms.
#include <deque>

#include "base/ascii.hpp"
#include "sql/generator/function_call.hpp"
#include "sql/generator/internal.hpp"

namespace vernatic {

namespace {

bool all_alpha(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Operator texts are ASCII; a non-ASCII byte counts as a letter.
    if (u < 0x80 && !generator::is_ascii_alpha(u)) return false;
  }
  return true;
}

// The fixed operator text of a kind walked down a left-deep arithmetic spine; || only where the
// target writes it as it stands.
const char* spine_operator(Kind k, const GeneratorDialectFacts& f) {
  switch (k) {
    case Kind::Add: return "+";
    case Kind::Sub: return "-";
    case Kind::Mul: return "*";
    case Kind::Div: return "/";
    case Kind::Concat: return f.dpipe_form == ConcatForm::Pipes ? "||" : nullptr;
    default: return nullptr;
  }
}

// How tightly the operators between the comparisons and ** bind, as the parser reads them; 0 for
// any other node.
int operator_rank(Kind k) {
  switch (k) {
    case Kind::Mul:
    case Kind::Div:
    case Kind::Mod: return 6;
    case Kind::Add:
    case Kind::Sub: return 5;
    case Kind::BitwiseLeftShift:
    case Kind::BitwiseRightShift: return 4;
    case Kind::BitwiseAnd: return 3;
    case Kind::BitwiseXor: return 2;
    case Kind::BitwiseOr: return 1;
    default: return 0;
  }
}

bool is_concat(Kind k) { return k == Kind::Concat || k == Kind::DPipe; }

}  // namespace

namespace generator {

// A NOT written first (a NOT LIKE b is written NOT a LIKE b) takes in every operator after it
// but AND, OR and XOR: as the left operand of any other it needs brackets to stay the operand.
bool left_not_needs_brackets(const Expression& left, std::string_view op) {
  using quorlane::base::ascii_iequals;
  return left.is(Kind::Not) && !ascii_iequals(op, "AND") && !ascii_iequals(op, "OR") && !ascii_iequals(op, "XOR");
}

bool glues_to_operator(std::string_view text) {
  static constexpr std::string_view kGluing = "*~=<>!|&^-+/%@#?:";
  return !text.empty() && kGluing.find(text.front()) != std::string_view::npos;
}

}  // namespace generator

namespace {

// " text " in one append, lower-cased when `lower` (a keyword in a lower-case keyword style).
// Operator texts are short; a longer one is written in three parts.
void append_spaced(std::string& out, std::string_view text, bool lower) {
  char buf[32];
  if (text.size() > sizeof buf - 2) {
    out += ' ';
    const std::size_t at = out.size();
    out += text;
    if (lower)
      for (std::size_t i = at; i < out.size(); ++i) out[i] = generator::ascii_lower(out[i]);
    out += ' ';
    return;
  }
  buf[0] = ' ';
  for (std::size_t i = 0; i < text.size(); ++i) buf[i + 1] = lower ? generator::ascii_lower(text[i]) : text[i];
  buf[text.size() + 1] = ' ';
  out.append(buf, text.size() + 2);
}

}  // namespace

// Trees keep the grouping of the dialect they were read in, with no brackets where that dialect
// needed none; where || binds at another level in the target, the operands that regroup get them.
bool Generator::needs_concat_brackets(Kind parent, const Expression& operand, bool right) const {
  if (!is_concat(parent) && !is_concat(operand.kind())) return false;
  if (facts_->dpipe_form != ConcatForm::Pipes) return false;
  const int concat = facts_->dpipe_above_multiplicative ? operator_rank(Kind::Mul) + 1
                     : facts_->dpipe_below_additive      ? operator_rank(Kind::BitwiseOr)
                                                         : operator_rank(Kind::Add);
  if (is_concat(parent)) {
    const int rank = operator_rank(operand.kind());
    return rank != 0 && (right ? rank <= concat : rank < concat);
  }
  const int rank = operator_rank(parent);
  if (rank == 0 || !is_concat(operand.kind())) return false;
  return right ? concat <= rank : concat < rank;
}

// An alias inside an operand (ClickHouse reads d AS x anywhere) takes the operator's other
// side into its name's reach unless bracketed.
GenStatus Generator::write_operand(Kind parent, const Expression& operand, bool right) {
  if (needs_concat_brackets(parent, operand, right) || needs_operand_brackets(parent, operand, right) ||
      operand.is(Kind::Alias))
    return parens([&] { return generate_subexpression(operand); });
  return generate_subexpression(operand);
}

GenStatus Generator::write_inline_column(const Column& c) {
  if (!c.side_) return generate_identifier(c.name);
  if (c.table()) {
    QL_GEN_TRY(generate_identifier(*c.table()));
    output += '.';
  }
  QL_GEN_TRY(generate_identifier(c.name));
  return c.join_mark() ? write_join_mark() : GenStatus{};
}

// Where the target reads no (+), a join that kept one would read as an inner join: the passes
// rewrite the marks of dialects that have them, and any other is refused. The generic dialect
// keeps what it read.
GenStatus Generator::write_join_mark() {
  if (!config_->outer_join_marker && writes_for_a_dialect()) return refuse("The outer join marker (+)");
  output += " (+)";
  return {};
}

bool Generator::writes_for_a_dialect() const { return facts_->foreign_forms_refused; }

void Generator::write_comment_list(const std::vector<std::string>& comments) {
  for (const auto& c : comments) {
    if (!generator::comment_has_text(c)) continue;
    sp();
    write_comment(c);
  }
}

GenStatus Generator::generate_spine(const Expression& top) {
  // Walks a left-deep chain of arithmetic or concatenation nodes with a loop, so that its depth
  // costs heap rather than stack; short chains keep their nodes on the stack.
  const Expression* small[16];
  std::vector<const Expression*> large;
  std::size_t n = 0;
  const Expression* cur = &top;
  Kind parent = top.kind();
  // The walk stops at a left operand that needs brackets under its parent.
  while (spine_operator(cur->kind(), *facts_) &&
         (n == 0 || (!needs_concat_brackets(parent, *cur, false) && !needs_operand_brackets(parent, *cur, false)))) {
    parent = cur->kind();
    if (n < std::size(small)) {
      small[n] = cur;
    } else {
      if (large.empty()) large.assign(small, small + n);
      large.push_back(cur);
    }
    ++n;
    cur = &cur->get_as<BinaryOp>()->left;
  }
  const Expression* const* spine = large.empty() ? small : large.data();
  const std::size_t start = comment_mark();
  if (const Column* c = cur->get_if<Kind::Column>()) {
    QL_GEN_TRY(write_inline_column(*c));
  } else {
    QL_GEN_TRY(write_operand(parent, *cur, false));
  }
  for (std::size_t i = n; i-- > 0;) {
    const BinaryOp& op = *spine[i]->get_as<BinaryOp>();
    write_comments_after(op.left_comments, start);
    sp();
    output += spine_operator(spine[i]->kind(), *facts_);
    write_comments(op.operator_comments);
    sp();
    const std::size_t right = comment_mark();
    if (const Column* c = op.right.get_if<Kind::Column>()) {
      QL_GEN_TRY(write_inline_column(*c));
    } else {
      QL_GEN_TRY(write_operand(spine[i]->kind(), op.right, true));
    }
    write_comments_after(op.trailing_comments, right);
  }
  return {};
}

GenStatus Generator::generate_binary_operator(const BinaryOp& op, std::string_view text, std::optional<Kind> kind) {
  const std::size_t left = comment_mark();
  if ((kind && (needs_concat_brackets(*kind, op.left, false) || needs_operand_brackets(*kind, op.left, false))) ||
      generator::left_not_needs_brackets(op.left, text) || op.left.is(Kind::Alias)) {
    QL_GEN_TRY(parens([&] { return generate_subexpression(op.left); }));
  } else if (const Column* c = op.left.get_if<Kind::Column>()) {
    QL_GEN_TRY(write_inline_column(*c));
    if (op.left_comments.empty()) write_comments(c->trailing_comments());
  } else if (spine_operator(op.left.kind(), *facts_)) {
    QL_GEN_TRY(generate_spine(op.left));
  } else {
    QL_GEN_TRY(generate_subexpression(op.left));
  }
  write_comments_after(op.left_comments, left);
  if (config_->pretty && facts_->pretty_logical_breaks && (text == "AND" || text == "OR")) {
    output += '\n';
    write_indent();
    kw(text);
    write_comments(op.operator_comments);
    sp();
  } else if (const bool word = all_alpha(text); op.operator_comments.empty()) {
    append_spaced(output, text, word && !config_->uppercase_keywords);
  } else {
    if (word) {
      sp_kw(text);
    } else {
      sp();
      output += text;
    }
    write_comments(op.operator_comments);
    sp();
  }
  const std::size_t right = comment_mark();
  if (kind) {
    QL_GEN_TRY(write_operand(*kind, op.right, true));
  } else if (op.right.is(Kind::Alias)) {
    QL_GEN_TRY(parens([&] { return generate_subexpression(op.right); }));
  } else {
    QL_GEN_TRY(generate_subexpression(op.right));
  }
  write_comments_after(op.trailing_comments, right);
  return {};
}

namespace generator {

bool flatten_and_or_chain(const BinaryOp& op, Kind follow, std::vector<const Expression*>& out) {
  out.clear();
  auto commented = [](const BinaryOp& b) {
    return !b.left_comments.empty() || !b.operator_comments.empty() || !b.trailing_comments.empty();
  };
  if (commented(op)) return false;
  // Kept per thread: the loop below writes nothing, so no other chain is flattened meanwhile.
  // Initial-exec: read per AND/OR chain written; a few bytes of static TLS.
  thread_local std::vector<const Expression*> kept __attribute__((tls_model("initial-exec")));
  std::vector<const Expression*>& stack = kept;
  stack.assign({&op.right, &op.left});
  if (out.capacity() < 8) out.reserve(8);
  while (!stack.empty()) {
    const Expression* top = stack.back();
    if (top->kind() == follow) {
      const BinaryOp& b = *top->get_as<BinaryOp>();
      if (!commented(b)) {
        stack.back() = &b.right;
        stack.push_back(&b.left);
        continue;
      }
    }
    stack.pop_back();
    out.push_back(top);
  }
  if (stack.capacity() > 4096) std::vector<const Expression*>().swap(stack);
  return out.size() >= 2;
}

}  // namespace generator

namespace {

// The operand lists of the chains being written on this thread, one per nesting level, kept so
// that a chain does not allocate its list afresh. A deque, so that a deeper level added while a
// list is in use leaves that list where it is.
struct ChainLists {
  std::deque<std::vector<const Expression*>> lists;
  std::size_t depth = 0;
};

class ChainList {
 public:
  explicit ChainList(ChainLists& pool) : pool_(pool) {
    if (pool_.depth == pool_.lists.size()) pool_.lists.emplace_back();
    list_ = &pool_.lists[pool_.depth++];
  }
  ~ChainList() {
    --pool_.depth;
    // A list grown by one huge chain is given back.
    if (list_->capacity() > 4096) std::vector<const Expression*>().swap(*list_);
  }
  ChainList(const ChainList&) = delete;
  ChainList& operator=(const ChainList&) = delete;
  std::vector<const Expression*>& get() { return *list_; }

 private:
  ChainLists& pool_;
  std::vector<const Expression*>* list_;
};

}  // namespace

GenStatus Generator::generate_and_or(const BinaryOp& op, bool is_and) {
  const std::string_view word = is_and ? "AND" : "OR";
  thread_local ChainLists pool __attribute__((tls_model("initial-exec")));
  ChainList held(pool);
  std::vector<const Expression*>& operands = held.get();
  if (!generator::flatten_and_or_chain(op, is_and ? Kind::And : Kind::Or, operands))
    return generate_binary_operator(op, word);
  const Binding binding = is_and ? Binding::And : Binding::Or;
  QL_GEN_TRY(write_bound_operand(binding, *operands[0], false));
  const bool breaks = config_->pretty && facts_->pretty_logical_breaks;
  for (std::size_t i = 1; i < operands.size(); ++i) {
    if (breaks) {
      output += '\n';
      write_indent();
      kw(word);
      sp();
    } else {
      sp_kw_sp(word);
    }
    QL_GEN_TRY(write_bound_operand(binding, *operands[i], true));
  }
  return {};
}

GenStatus Generator::generate_unary_operator(const UnaryOp& op, std::string_view text) {
  if (all_alpha(text)) {
    kw(text);
    sp();
  } else {
    output += text;
  }
  const std::size_t start = output.size();
  if (!all_alpha(text) && generator::forms_of(*this).json_arrow_below_prefix_operators && generator::is_arrow_extraction(op.this_))
    return parens([&] { return generate_subexpression(op.this_); });
  if (needs_operand_brackets(all_alpha(text) ? Binding::Not : Binding::Prefix, op.this_, true))
    return parens([&] { return generate_subexpression(op.this_); });
  QL_GEN_TRY(generate_subexpression(op.this_));
  // An operand that begins with an operator character would read as one token with the
  // operator (~* a pattern match, -- a comment): a blank keeps them apart.
  if (!all_alpha(text) && output.size() > start && start > 0 && output[start - 1] != ' ' &&
      generator::glues_to_operator(std::string_view(output).substr(start))) {
    output.insert(start, 1, ' ');
    forget_call_closes();
  }
  return {};
}

GenStatus Generator::generate_function_form(std::string_view name, const Expression& a, const Expression& b) {
  write_call_name(name);
  return parens([&]() -> GenStatus {
    QL_GEN_TRY(generate_subexpression(a));
    output += ", ";
    return generate_subexpression(b);
  });
}

GenStatus Generator::generate_concat_call(const Expression& left, const Expression& right, Kind chain) {
  // Collects the operands of a chain of `chain` nodes left to right without recursion.
  std::vector<const Expression*> operands;
  std::vector<const Expression*> stack{&right, &left};
  while (!stack.empty()) {
    const Expression* top = stack.back();
    stack.pop_back();
    if (top->kind() == chain) {
      if (chain == Kind::DPipe) {
        const DPipe& p = top->get<Kind::DPipe>();
        stack.push_back(&p.expression);
        stack.push_back(&p.this_);
      } else {
        const BinaryOp& b = *top->get_as<BinaryOp>();
        stack.push_back(&b.right);
        stack.push_back(&b.left);
      }
    } else {
      operands.push_back(top);
    }
  }
  kw("CONCAT");
  return parens([&] {
    return list(operands, ", ", [this](const Expression* e) { return generate_subexpression(*e); });
  });
}

namespace {

// Operands that a + reads otherwise than a ||: a + b || c is a + (b || c), while a + b + c is
// (a + b) + c.
bool needs_parens_after_plus(const Expression& e) {
  switch (e.kind()) {
    case Kind::Add:
    case Kind::Sub:
    case Kind::Concat:
    case Kind::DPipe: return true;
    default: return false;
  }
}

}  // namespace

GenStatus Generator::write_plus_operand(const Expression& e) {
  if (needs_parens_after_plus(e) || needs_operand_brackets(Binding::Additive, e, true))
    return parens([&] { return generate_subexpression(e); });
  return generate_subexpression(e);
}

GenStatus Generator::generate_concat(const BinaryOp& op) {
  switch (facts_->dpipe_form) {
    case ConcatForm::ConcatCall: return generate_concat_call(op.left, op.right, Kind::Concat);
    case ConcatForm::OrKeyword: return generate_binary_operator(op, "OR");
    case ConcatForm::PlusOperator: {
      const std::size_t left = comment_mark();
      QL_GEN_TRY(write_bound_operand(Binding::Additive, op.left, false));
      write_comments_after(op.left_comments, left);
      output += " +";
      write_comments(op.operator_comments);
      sp();
      const std::size_t right = comment_mark();
      QL_GEN_TRY(write_plus_operand(op.right));
      write_comments_after(op.trailing_comments, right);
      return {};
    }
    case ConcatForm::Pipes: break;
  }
  return generate_binary_operator(op, "||");
}

GenStatus Generator::generate_dpipe(const DPipe& p) {
  if (facts_->dpipe_form == ConcatForm::ConcatCall) return generate_concat_call(p.this_, p.expression, Kind::DPipe);
  QL_GEN_TRY(write_operand(Kind::DPipe, p.this_, false));
  switch (facts_->dpipe_form) {
    case ConcatForm::OrKeyword:
      sp_kw_sp("OR");
      break;
    case ConcatForm::PlusOperator:
      output += " + ";
      return write_plus_operand(p.expression);
    default: output += " || "; break;
  }
  return write_operand(Kind::DPipe, p.expression, true);
}

GenStatus Generator::generate_xor(const Xor& x) {
  auto sep = [&] {
    sp_kw_sp("XOR");
  };
  if (x.this_) {
    QL_GEN_TRY(write_bound_operand(Binding::Xor, *x.this_, false));
    if (x.expression) {
      sep();
      QL_GEN_TRY(write_bound_operand(Binding::Xor, *x.expression, true));
    }
    for (const auto& e : x.expressions) {
      sep();
      QL_GEN_TRY(write_bound_operand(Binding::Xor, e, true));
    }
    return {};
  }
  for (std::size_t i = 0; i < x.expressions.size(); ++i) {
    if (i) sep();
    QL_GEN_TRY(write_bound_operand(Binding::Xor, x.expressions[i], i > 0));
  }
  return {};
}

GenStatus Generator::generate_operator(const Operator& o) {
  QL_GEN_TRY(generate_subexpression(o.this_));
  sp();
  if (o.operator_) {
    kw("OPERATOR");
    QL_GEN_TRY(parens([&] { return generate_subexpression(*o.operator_); }));
  }
  write_comments(o.comments);
  sp();
  return generate_subexpression(o.expression);
}

GenStatus Generator::generate_ranking(std::string_view name, const std::vector<Expression>& args,
                                     const std::optional<std::vector<Ordered>>& order_by) {
  kw(name);
  return parens([&]() -> GenStatus {
    if (!args.empty()) return expressions(args);
    if (!order_by) return {};
    sp_kw_sp("ORDER BY");
    return list(*order_by, ", ", [this](const Ordered& o) { return generate_ordered(o); });
  });
}

}  // namespace vernatic
