#include <algorithm>
#include <cassert>
#include <cstring>
#include <unordered_map>

#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "sql/ast/ast.hpp"
#include "sql/ast/copy_budget.hpp"
#include "sql/ast/for_each_child.hpp"

namespace vernatic {

namespace {

struct CodeRange {
  char32_t first;
  char32_t last;
};
#include "sql/ast/unicode_tables_gen.inc"

template <std::size_t N>
bool in_ranges(const CodeRange (&table)[N], char32_t c) {
  const CodeRange* end = table + N;
  const CodeRange* it =
      std::upper_bound(table, end, c, [](char32_t v, const CodeRange& r) { return v < r.first; });
  return it != table && c <= (it - 1)->last;
}

void append_unicode_escape(std::string& out, char32_t c) {
  static const char digits[] = "0123456789abcdef";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = digits[c & 0xF];
    c >>= 4;
  } while (c);
  out += "\\u{";
  while (n) out += buf[--n];
  out += '}';
}

using quorlane::base::append_utf8;
// A malformed sequence yields U+FFFD for its first byte.
using quorlane::base::decode_utf8;

// The escape of one character inside a quoted text or character value; false when the
// character stands for itself.
bool escape_char(std::string& out, char32_t c, char quote) {
  switch (c) {
    case U'\t':
      out += "\\t";
      return true;
    case U'\r':
      out += "\\r";
      return true;
    case U'\n':
      out += "\\n";
      return true;
    case U'\\':
      out += "\\\\";
      return true;
    case U'\0':
      out += "\\0";
      return true;
    default:
      break;
  }
  if (c == static_cast<char32_t>(quote)) {
    out += '\\';
    out += quote;
    return true;
  }
  if (c >= 0x20 && c < 0x7F) return false;
  if (in_ranges(kGraphemeExtend, c) || in_ranges(kNotPrintable, c)) {
    append_unicode_escape(out, c);
    return true;
  }
  return false;
}

}  // namespace

void append_debug_text(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  std::size_t run = 0;  // start of the current run of characters written as themselves
  while (i < text.size()) {
    std::size_t at = i;
    char32_t c = decode_utf8(text, i);
    if (c >= 0x20 && c < 0x7F && c != U'"' && c != U'\\') continue;
    std::string esc;
    bool malformed = c == 0xFFFD && !(i - at == 3 && text.substr(at, 3) == "\xEF\xBF\xBD");
    if (malformed || escape_char(esc, c, '"')) {
      out.append(text.substr(run, at - run));
      if (malformed) append_unicode_escape(esc, 0xFFFD);
      out += esc;
      run = i;
    }
  }
  out.append(text.substr(run));
  out += '"';
}

void append_debug_char(std::string& out, char32_t c) {
  out += '\'';
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (!escape_char(out, c, '\'')) append_utf8(out, c);
  out += '\'';
}

// ------------------------------------------------------------------ debug writer

void DebugOut::put(std::string_view s) {
  if (!pretty_) {
    buf_.append(s);
    return;
  }
  while (!s.empty()) {
    std::size_t nl = s.find('\n');
    std::string_view line = nl == std::string_view::npos ? s : s.substr(0, nl + 1);
    if (line_start_) buf_.append(static_cast<std::size_t>(4 * level_), ' ');
    buf_.append(line);
    line_start_ = line.back() == '\n';
    s.remove_prefix(line.size());
  }
}

void DebugOut::put_text(std::string_view text) {
  if (pretty_ && line_start_) {
    buf_.append(static_cast<std::size_t>(4 * level_), ' ');
    line_start_ = false;
  }
  append_debug_text(buf_, text);
}

void DebugOut::flush() {
  if (buf_.size() > flushed_) {
    chunks_.push_back(DebugChunk{flushed_, buf_.size() - flushed_, nullptr, 0, false});
    flushed_ = buf_.size();
  }
}

void DebugOut::node(const Expression& e) {
  flush();
  chunks_.push_back(DebugChunk{0, 0, &e, level_, line_start_});
  // A node's text is never empty and never ends with a line break.
  line_start_ = false;
}

void DebugOut::begin_struct(const char* name) {
  put(name);
  if (pretty_) {
    put(" {\n");
    ++level_;
  } else {
    put(" { ");
  }
  first_.push_back(true);
}

void DebugOut::field(const char* name) {
  if (!pretty_ && !first_.back()) put(", ");
  first_.back() = false;
  put(name);
  put(": ");
}

void DebugOut::end_struct() {
  first_.pop_back();
  if (pretty_) {
    --level_;
    put("}");
  } else {
    put(" }");
  }
}

void DebugOut::begin_tuple(const char* name) {
  put(name);
  if (pretty_) {
    put("(\n");
    ++level_;
  } else {
    put("(");
  }
  first_.push_back(true);
}

void DebugOut::begin_item() {
  if (!pretty_ && !first_.back()) put(", ");
  first_.back() = false;
}

void DebugOut::end_tuple() {
  first_.pop_back();
  if (pretty_) --level_;
  put(")");
}

void DebugOut::begin_list(bool nonempty) {
  put("[");
  if (pretty_ && nonempty) {
    put("\n");
    ++level_;
  }
  first_.push_back(true);
}

void DebugOut::end_list(bool nonempty) {
  first_.pop_back();
  if (pretty_ && nonempty) --level_;
  put("]");
}

namespace {

// The text of one node down to its children, which stay pending.
void render_node_shallow(const Expression& e, DebugOut& o) {
  Kind k = e.kind();
  o.begin_tuple(e.kind_name());
  o.begin_item();
  const void* p = e.payload_ptr();
  if (!p)
    o.put(ast_detail::kPayloadNames[static_cast<std::size_t>(k)]);
  else
    ast_detail::payload_debug(k, p, o);
  o.end_item();
  o.end_tuple();
}

}  // namespace

bool run_debug(DebugOut& root, DebugSink& sink) {
  // Pending chunks, last first. Their texts live in one buffer used as a stack: a chunk
  // is taken only when everything pushed after it has been taken, so taking it frees
  // the top of the buffer.
  std::string texts;
  std::vector<DebugChunk> stack;
  auto push_all = [&](const DebugOut& o, std::size_t from) {
    const auto& cs = o.chunks();
    for (std::size_t i = cs.size(); i-- > from;) {
      DebugChunk c = cs[i];
      if (!c.node) {
        c.offset = texts.size();
        texts.append(o.text(cs[i]));
      }
      stack.push_back(c);
    }
  };
  push_all(root, 0);
  DebugOut o(root.pretty(), 0, true);
  while (!stack.empty()) {
    DebugChunk c = stack.back();
    stack.pop_back();
    if (!c.node) {
      if (!sink.write(std::string_view(texts).substr(c.offset, c.length))) return false;
      texts.resize(c.offset);
      continue;
    }
    o.restart(c.level, c.line_start);
    render_node_shallow(*c.node, o);
    o.flush();
    // The text up to the first child is due now; the rest waits for the children.
    std::size_t from = 0;
    if (!o.chunks().empty() && !o.chunks()[0].node) {
      if (!sink.write(o.text(o.chunks()[0]))) return false;
      from = 1;
    }
    push_all(o, from);
  }
  return true;
}

void debug_val(const std::string& v, DebugOut& o) { o.put_text(v); }
void debug_val(const CompactText& v, DebugOut& o) { o.put_text(v.view()); }
void debug_val(bool v, DebugOut& o) { o.put(v ? "true" : "false"); }
void debug_val(char32_t v, DebugOut& o) {
  std::string s;
  append_debug_char(s, v);
  o.put(s);
}
void debug_val(std::uint32_t v, DebugOut& o) { o.put(std::to_string(v)); }
void debug_val(std::uint64_t v, DebugOut& o) { o.put(std::to_string(v)); }
void debug_val(std::int32_t v, DebugOut& o) { o.put(std::to_string(v)); }
void debug_val(std::int64_t v, DebugOut& o) { o.put(std::to_string(v)); }
void debug_val(const Span& v, DebugOut& o) {
  o.begin_struct("Span");
  o.field("start");
  debug_val(v.start, o);
  o.end_field();
  o.field("end");
  debug_val(v.end, o);
  o.end_field();
  o.field("line");
  debug_val(v.line, o);
  o.end_field();
  o.field("column");
  debug_val(v.column, o);
  o.end_field();
  o.end_struct();
}
void debug_val(const Comments& v, DebugOut& o) { debug_val(v.to_vector(), o); }
void debug_val(const OptSpan& v, DebugOut& o) {
  if (!v) {
    o.put("None");
    return;
  }
  o.begin_tuple("Some");
  o.begin_item();
  debug_val(*v, o);
  o.end_item();
  o.end_tuple();
}

// ------------------------------------------------------------------ the node handle

const char* kind_name(Kind k) noexcept {
  auto i = static_cast<std::size_t>(k);
  return i >= 1 && i <= kKindCount ? ast_detail::kKindNames[i] : "";
}

std::optional<Kind> kind_from_name(std::string_view name) noexcept {
  static const auto* index = [] {
    auto* m = new std::unordered_map<std::string_view, Kind>();
    for (std::size_t i = 1; i <= kKindCount; ++i) m->emplace(ast_detail::kKindNames[i], static_cast<Kind>(i));
    return m;
  }();
  auto it = index->find(name);
  if (it == index->end()) return std::nullopt;
  return it->second;
}

const char* Expression::kind_name() const noexcept { return vernatic::kind_name(kind_); }

Expression::Expression(Kind k) : p_(ast_detail::payload_new_default(k)), kind_(k) {
  assert(static_cast<std::size_t>(k) >= 1 && static_cast<std::size_t>(k) <= kKindCount);
}

namespace {

// The work list of the tree deletion, kept per thread: a statement's tree needs one of a
// few thousand entries, and growing a fresh one for every tree freed cost more than the
// deletion itself. Plain data, so that it stays usable while the thread's objects are
// destroyed; a deletion started while the kept list is in use (a payload's destructor
// freeing a tree) uses a list of its own.
struct KeptTakeWork {
  TakeWork* list;
  bool busy;
  bool closed;
};
// Initial-exec: read on every tree freed, and a few bytes of the static TLS the module already takes.
constinit thread_local KeptTakeWork t_take __attribute__((tls_model("initial-exec"))){};
// Beyond this many entries the list is given back after use rather than kept.
constexpr std::size_t kKeepTakeEntries = 4096;

struct TakeWorkEnd {
  ~TakeWorkEnd() {
    t_take.closed = true;
    delete t_take.list;
    t_take.list = nullptr;
  }
};

TakeWork* kept_take_work() noexcept {
  if (t_take.busy || t_take.closed) return nullptr;
  if (!t_take.list) {
    try {
      static thread_local TakeWorkEnd end;
      (void)end;
      t_take.list = new TakeWork();
    } catch (...) {
      return nullptr;
    }
  }
  t_take.busy = true;
  return t_take.list;
}

}  // namespace

namespace ast_detail {
// Moves the node children of the payload into w, then frees the payload.
void payload_destroy(Kind k, void* p, TakeWork& w);
}  // namespace ast_detail

namespace {

// The thread's open copy budget: nodes it may still copy (all-ones: no budget) and the construct
// being copied. A node released gives its place back: the budget bounds how far the tree grows,
// not how often a rewrite copies a part and drops the copy.
struct CopyState {
  std::size_t left = ~std::size_t{0};
  std::size_t limit = ~std::size_t{0};
  std::string_view construct;
};
thread_local CopyState t_copy __attribute__((tls_model("initial-exec")));

}  // namespace

void Expression::destroy_tree(Kind k, void* p) noexcept {
  // Children are moved out of each payload before it is deleted, so that deleting it
  // never recurses into a subtree.
  TakeWork* kept = kept_take_work();
  TakeWork own;
  TakeWork& pending = kept ? *kept : own;
  ast_detail::payload_destroy(k, p, pending);
  std::size_t released = 1;
  while (!pending.empty()) {
    Expression& e = pending.back();
    const Kind ek = e.kind_;
    void* ep = e.p_;
    e.p_ = nullptr;
    pending.pop_back();
    ast_detail::payload_destroy(ek, ep, pending);
    ++released;
  }
  if (CopyState& budget = t_copy; budget.limit != ~std::size_t{0}) budget.left += released;
  if (kept) {
    if (kept->capacity() > kKeepTakeEntries) TakeWork().swap(*kept);
    t_take.busy = false;
  }
}

std::size_t tree_nodes(const Expression& root) {
  std::size_t n = 0;
  std::vector<const Expression*> pending{&root};
  while (!pending.empty()) {
    const Expression* e = pending.back();
    pending.pop_back();
    ++n;
    gather_children(*e, pending);
  }
  return n;
}

CopyBudget::CopyBudget(std::size_t nodes) noexcept
    : outer_left_(t_copy.left), outer_limit_(t_copy.limit), start_(nodes < t_copy.left ? nodes : t_copy.left) {
  t_copy.left = start_;
  t_copy.limit = start_ == outer_left_ ? outer_limit_ : nodes;
}

CopyBudget::~CopyBudget() {
  const std::size_t spent = t_copy.left < start_ ? start_ - t_copy.left : 0;
  t_copy.left = outer_left_ == ~std::size_t{0} ? outer_left_ : outer_left_ - spent;
  t_copy.limit = outer_limit_;
}

CopyingFor::CopyingFor(std::string_view construct) noexcept : outer_(t_copy.construct), words_{} {
  t_copy.construct = construct;
}

CopyingFor::CopyingFor(const Expression& node) noexcept : outer_(t_copy.construct), words_{} {
  // A name or a constant repeats nothing of its own: a copy made while one is rewritten is named
  // by the construct around it.
  switch (node.kind()) {
    case Kind::Column: case Kind::Identifier: case Kind::Literal: case Kind::Boolean: case Kind::Null:
    case Kind::Star:
      return;
    default: break;
  }
  const Function* f = node.get_if<Kind::Function>();
  const std::string_view name = f ? std::string_view(f->name) : std::string_view(node.kind_name());
  const std::size_t n = name.size() < sizeof(words_) ? name.size() : sizeof(words_);
  for (std::size_t i = 0; i < n; ++i) {
    const char c = name[i];
    words_[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  t_copy.construct = std::string_view(words_, n);
}

CopyingFor::~CopyingFor() { t_copy.construct = outer_; }

void drain_clone(CloneWork& w) {
  CopyState& budget = t_copy;
  while (!w.empty()) {
    if (budget.left == 0) throw CopyBudgetExceeded(budget.construct, budget.limit);
    --budget.left;
    auto [s, d] = w.back();
    w.pop_back();
    d->release();
    d->kind_ = s->kind_;
    if (s->p_) d->p_ = ast_detail::payload_clone(s->kind_, s->p_, w);
  }
}

bool drain_eq(EqWork& w) {
  while (!w.empty()) {
    auto [a, b] = w.back();
    w.pop_back();
    if (a->kind() != b->kind()) return false;
    const void* pa = a->payload_ptr();
    const void* pb = b->payload_ptr();
    if (!pa || !pb) {
      if (pa != pb) return false;
      continue;
    }
    if (!ast_detail::payload_eq(a->kind(), pa, pb, w)) return false;
  }
  return true;
}

Expression Expression::clone() const {
  Expression out;
  CloneWork w;
  w.emplace_back(this, &out);
  drain_clone(w);
  return out;
}

bool operator==(const Expression& a, const Expression& b) {
  EqWork w;
  w.emplace_back(&a, &b);
  return drain_eq(w);
}

// ------------------------------------------------------------------ constructors

Identifier make_identifier(std::string_view name) {
  Identifier id;
  id.name = std::string(name);
  return id;
}

Identifier make_quoted_identifier(std::string_view name) {
  Identifier id = make_identifier(name);
  id.quoted = true;
  return id;
}

Function make_function(std::string_view name, std::vector<Expression> args) {
  Function f;
  f.name = std::string(name);
  f.args = std::move(args);
  return f;
}

CreateSchema make_create_schema(std::string name) {
  CreateSchema s;
  Identifier id;
  id.name = std::move(name);
  s.name.push_back(std::move(id));
  return s;
}

Expression Expression::integer_literal(std::int64_t value) {
  // Through the unsigned magnitude, so that the most negative value has one too.
  std::uint64_t mag = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string text = std::to_string(mag);
  if (value < 0) text.insert(text.begin(), '-');
  return make<Kind::Literal>(Literal{Literal::Number{std::move(text)}});
}

Expression Expression::string_literal(std::string_view text) {
  return make<Kind::Literal>(Literal{Literal::String{std::string(text)}});
}
Expression Expression::string_literal_owned(std::string&& text) {
  return make<Kind::Literal>(Literal{Literal::String{std::move(text)}});
}
Expression Expression::string_literal_cloned(const std::string& text) { return string_literal(text); }

Expression Expression::identifier(std::string_view name) {
  return make<Kind::Identifier>(make_identifier(name));
}

Expression Expression::column(std::string_view name) {
  Column c;
  c.name = make_identifier(name);
  return make<Kind::Column>(std::move(c));
}
Expression Expression::column_from_string(const std::string& name) { return column(name); }
Expression Expression::column_owned(std::string&& name) {
  Column c;
  c.name.name = std::move(name);
  return make<Kind::Column>(std::move(c));
}

Expression Expression::qualified_column(std::string_view table, std::string_view name) {
  Column c;
  c.name = make_identifier(name);
  c.set_table(make_identifier(table));
  return make<Kind::Column>(std::move(c));
}

Select Select::column(Expression e) && {
  expressions.push_back(std::move(e));
  return std::move(*this);
}

Select Select::from_(Expression e) && {
  From f;
  f.expressions.push_back(std::move(e));
  from = std::move(f);
  return std::move(*this);
}

Select Select::where_(Expression e) && {
  Where w;
  w.this_ = std::move(e);
  where_clause = std::move(w);
  return std::move(*this);
}

std::optional<PseudocolumnKind> pseudocolumn_kind_from_name(std::string_view name) {
  // The names are ASCII, so full upper-casing matters only where it gives ASCII
  // (U+0131 dotless i gives I, U+017F long s gives S).
  const std::string up = quorlane::base::upper_for_ascii_lookup(name);
  static const std::pair<const char*, PseudocolumnKind> names[] = {
      {"ROWNUM", PseudocolumnKind::Rownum},      {"ROWID", PseudocolumnKind::Rowid},
      {"LEVEL", PseudocolumnKind::Level},        {"SYSDATE", PseudocolumnKind::Sysdate},
      {"OBJECT_ID", PseudocolumnKind::ObjectId}, {"OBJECT_VALUE", PseudocolumnKind::ObjectValue},
  };
  for (const auto& [n, k] : names)
    if (up == n) return k;
  return std::nullopt;
}

// ------------------------------------------------------------------ display text

std::string identifier_text(const Identifier& id) {
  if (!id.quoted) return id.name;
  return '"' + id.name + '"';
}

std::string display_text(const Literal& lit) {
  struct Visitor {
    std::string operator()(const Literal::String& v) const { return "'" + v._0 + "'"; }
    std::string operator()(const Literal::Number& v) const { return v._0; }
    std::string operator()(const Literal::HexString& v) const { return "X'" + v._0 + "'"; }
    std::string operator()(const Literal::HexNumber& v) const { return "0x" + v._0; }
    std::string operator()(const Literal::BitString& v) const { return "B'" + v._0 + "'"; }
    std::string operator()(const Literal::ByteString& v) const { return "b'" + v._0 + "'"; }
    std::string operator()(const Literal::NationalString& v) const { return "N'" + v._0 + "'"; }
    std::string operator()(const Literal::Date& v) const { return "DATE '" + v._0 + "'"; }
    std::string operator()(const Literal::Time& v) const { return "TIME '" + v._0 + "'"; }
    std::string operator()(const Literal::Timestamp& v) const { return "TIMESTAMP '" + v._0 + "'"; }
    std::string operator()(const Literal::Datetime& v) const { return "DATETIME '" + v._0 + "'"; }
    std::string operator()(const Literal::TripleQuotedString& v) const {
      std::string q;
      append_utf8(q, v._1);
      return q + q + q + v._0 + q + q + q;
    }
    std::string operator()(const Literal::EscapeString& v) const { return "E'" + v._0 + "'"; }
    std::string operator()(const Literal::DollarString& v) const { return "$$" + v._0 + "$$"; }
    std::string operator()(const Literal::RawString& v) const { return "r'" + v._0 + "'"; }
  };
  return std::visit(Visitor{}, lit.v);
}

std::string display_text(const Expression& e) {
  switch (e.kind()) {
    case Kind::Literal:
      return display_text(e.get<Kind::Literal>());
    case Kind::Boolean:
      return e.get<Kind::Boolean>().value ? "TRUE" : "FALSE";
    case Kind::Null:
      return "NULL";
    case Kind::Identifier:
      return identifier_text(e.get<Kind::Identifier>());
    case Kind::Column: {
      const Column& c = e.get<Kind::Column>();
      if (c.table()) return identifier_text(*c.table()) + "." + identifier_text(c.name);
      return identifier_text(c.name);
    }
    case Kind::Star:
      return "*";
    case Kind::Select:
      return "SELECT ...";
    default:
      return debug_string(e);
  }
}

bool write_display(const Expression& e, DebugSink& sink) {
  switch (e.kind()) {
    case Kind::Literal:
    case Kind::Boolean:
    case Kind::Null:
    case Kind::Identifier:
    case Kind::Column:
    case Kind::Star:
    case Kind::Select:
      return sink.write(display_text(e));
    default:
      return write_debug(e, sink);
  }
}

}  // namespace vernatic
