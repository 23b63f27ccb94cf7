#include "sql/generator/generator.hpp"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "sql/generator/internal.hpp"
#include "sql/stack.hpp"

namespace vernatic {

namespace generator {

GenStatus not_built(std::string_view construct) {
  return unexpected(Error::generate(fmt::format("generating {} is not supported yet", construct)));
}

GenStatus generate_on_new_stack(std::size_t stack_size, Generator& g, const Expression& e) {
  return grow(stack_size, [&] { return g.generate_expression(e); });
}

std::string convert_case(FunctionNameCase c, std::string_view text) {
  std::string out(text);
  if (c == FunctionNameCase::Upper) {
    for (char& ch : out) ch = ascii_upper(ch);
  } else if (c == FunctionNameCase::Lower) {
    for (char& ch : out) ch = ascii_lower(ch);
  }
  return out;
}

}  // namespace generator

Generator Generator::create() { return Generator(std::make_shared<const GeneratorConfig>()); }

Generator Generator::with_config(std::shared_ptr<const GeneratorConfig> config) {
  if (!config) config = std::make_shared<const GeneratorConfig>();
  return Generator(std::move(config));
}

namespace {

// Kept out of line, so that the in-place path below sets up no frame for the switch of stacks.
[[gnu::noinline]] GenStatus generate_on_grown_stack(Generator& g, const Expression& e) {
  return maybe_grow([&] { return g.generate_expression(e); });
}

}  // namespace

GenStatus Generator::generate_subexpression(const Expression& e) {
  if (call_check_ && generator::writes_call_by_name(e.kind())) [[unlikely]] return generate_checked_call(e);
  return dispatch_subexpression(e);
}

GenStatus Generator::dispatch_subexpression(const Expression& e) {
  // The in-place test of maybe_grow, ending in a tail call to the dispatcher.
  const std::uintptr_t sp = detail::stack_pointer();
  const std::uintptr_t limit = detail::tl_stack.limit;
  if (sp > limit && sp - limit >= kStackRedZone) [[likely]]
    return generate_expression(e);
  return generate_on_grown_stack(*this, e);
}

Result<std::string> Generator::generate(const Expression& e) {
  // A lone name is a fragment the caller asked for, not a statement.
  return run(e, !e.is(Kind::Column) && !e.is(Kind::Identifier));
}

Result<std::string> Generator::generate_statement(const Expression& e) { return run(e, true); }

Result<std::string> Generator::run(const Expression& e, bool whole_statement) {
  output.clear();
  unsupported_messages_.clear();
  if (output.capacity() < 256) output.reserve(256);
  statement_run_ = whole_statement;
  implicit_as_cross_ = false;
  call_starts_.clear();
  call_closes_.clear();
  auto st = generate_subexpression(e);
  statement_run_ = false;
  if (!st) return unexpected(std::move(st).error());
  if (config_->unsupported_level == UnsupportedLevel::FailAtEnd && !unsupported_messages_.empty()) {
    const std::size_t n = config_->max_unsupported == 0 ? 1 : config_->max_unsupported;
    const std::size_t m = unsupported_messages_.size();
    std::string text;
    const std::size_t shown = m > n ? n : m;
    for (std::size_t i = 0; i < shown; ++i) {
      if (i) text += "; ";
      text += unsupported_messages_[i];
    }
    if (m > n) text += fmt::format("; ... and {} more", m - n);
    return unexpected(Error::generate(std::move(text)));
  }
  std::string out = std::move(output);
  output = std::string();
  written_comment_count_ = 0;
  written_comment_at_.clear();
  // An escape in the source can stand for bytes that are not text (a bytes literal, '\xff'
  // in a string); no target reads them raw inside SQL text, and a caller's string type may
  // not hold them at all, so the writer fails rather than hand them on.
  if (!quorlane::base::is_valid_utf8(out)) {
    const std::optional<DialectType> d = config_->dialect;
    return unexpected(Error::unsupported("a literal holding bytes that are not UTF-8 text",
                                         d ? dialect_name(*d) : std::string_view("generic")));
  }
  return out;
}

Result<std::string> Generator::generate_detached(const Expression& e) const {
  auto cfg = std::make_shared<GeneratorConfig>();
  cfg->dialect = config_->dialect;
  Generator g(std::move(cfg));
  if (auto st = g.generate_subexpression(e); !st) return unexpected(std::move(st).error());
  return std::move(g.output);
}

GenStatus Generator::refuse(std::string_view feature) const {
  const std::optional<DialectType> d = config_->dialect;
  return unexpected(Error::unsupported(feature, d ? dialect_name(*d) : std::string_view("generic")));
}

GenStatus Generator::unsupported(std::string_view message) {
  if (config_->unsupported_level == UnsupportedLevel::FailImmediately)
    return unexpected(Error::generate(std::string(message)));
  unsupported_messages_.emplace_back(message);
  // Text this writer wrote before carries the note as a comment, which the reader keeps: the
  // note stands once, so that writing such a text again gives the same text.
  const std::string note = "/* " + std::string(message) + " */";
  const std::size_t end = output.find_last_not_of(" \n") + 1;
  if (std::string_view(output).substr(0, end).ends_with(note)) {
    output.resize(end);
    return {};
  }
  output += note;
  return {};
}

void Generator::write_keyword(std::string_view keyword) {
  if (config_->uppercase_keywords) {
    output += keyword;
    return;
  }
  const std::size_t at = output.size();
  output += keyword;
  for (std::size_t i = at; i < output.size(); ++i) output[i] = generator::ascii_lower(output[i]);
}

void Generator::sp_kw_sp(std::string_view keyword) {
  char buf[32];
  if (keyword.size() > sizeof buf - 2) {
    sp_kw(keyword);
    sp();
    return;
  }
  const bool lower = !config_->uppercase_keywords;
  buf[0] = ' ';
  for (std::size_t i = 0; i < keyword.size(); ++i) buf[i + 1] = lower ? generator::ascii_lower(keyword[i]) : keyword[i];
  buf[keyword.size() + 1] = ' ';
  output.append(buf, keyword.size() + 2);
}

void Generator::write_call_name(std::string_view name) {
  if (config_->function_name_case == FunctionNameCase::Lower) write_function_name(name);
  else kw(name);
}

bool Generator::write_column_first_call(std::string_view word, bool column_first) {
  const std::string_view call = bare_calls_ ? bare_calls_->parenthesised_call(word) : std::string_view{};
  if (call.empty()) return false;
  // The source's word alone, read as a column of its name first: the target's word alone reads so
  // too, where the call would take the call whatever the columns.
  std::string upper(column_first ? word : call);
  for (char& c : upper) c = generator::ascii_upper(c);
  write_call_name(upper);
  if (!column_first) output += "()";
  return true;
}

void Generator::write_function_name(std::string_view name) {
  const std::size_t at = output.size();
  output += name;
  if (config_->function_name_case == FunctionNameCase::Upper) {
    for (std::size_t i = at; i < output.size(); ++i) output[i] = generator::ascii_upper(output[i]);
  } else if (config_->function_name_case == FunctionNameCase::Lower) {
    for (std::size_t i = at; i < output.size(); ++i) output[i] = generator::ascii_lower(output[i]);
  }
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

namespace {

// A stored comment without its markers.
std::string_view comment_body(std::string_view t) {
  if (t.size() >= 4 && t.substr(0, 2) == "/*" && t.substr(t.size() - 2) == "*/") return t.substr(2, t.size() - 4);
  if (t.size() >= 2 && t.substr(0, 2) == "--") return t.substr(2);
  return t;
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
    out.append(text.substr(at, hit - at));
    out.append(to);
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

namespace generator {

bool comment_has_text(std::string_view comment) {
  for (char c : comment_body(comment))
    if (!is_space(c)) return true;
  return false;
}

}  // namespace generator

// Each comment is written unless the same text was written since mark, before this call, as
// often as it has come in the list so far: the parser hands some comments to two nodes.
void Generator::write_comments_after(const std::vector<std::string>& comments, std::size_t mark) {
  if (comments.empty()) return;
  const std::size_t end = written_comment_count_;
  // How many times each text of the list has been taken so far.
  std::unordered_map<std::string_view, std::size_t> taken;
  for (const std::string& c : comments) {
    if (!generator::comment_has_text(c)) continue;
    std::size_t before = 0;
    if (auto it = written_comment_at_.find(std::string_view(c)); it != written_comment_at_.end()) {
      const auto& at = it->second;
      before = static_cast<std::size_t>(std::lower_bound(at.begin(), at.end(), end) -
                                        std::lower_bound(at.begin(), at.end(), mark));
    }
    if (before > 0 && taken[c]++ < before) continue;
    sp();
    write_comment(c);
  }
}

void Generator::write_comments_before(const std::vector<std::string>& comments) {
  for (const std::string& c : comments) {
    if (!generator::comment_has_text(c)) continue;
    write_comment(c);
    sp();
  }
}

void Generator::write_comment(std::string_view text) {
  if (!generator::comment_has_text(text)) return;
  auto it = written_comment_at_.find(text);
  if (it == written_comment_at_.end()) it = written_comment_at_.emplace(std::string(text), std::vector<std::size_t>{}).first;
  it->second.push_back(written_comment_count_++);
  // The text must neither close the block early nor open a nested one. Closers are broken up
  // first: breaking up openers cannot make a new closer, as no star is followed by a slash then.
  const std::string c = replace_all(replace_all(comment_body(text), "*/", "* /"), "/*", "/ *");
  output += "/*";
  if (c.front() != ' ') output += ' ';
  output += c;
  if (c.back() != ' ') output += ' ';
  output += "*/";
}

void Generator::write_indent() {
  for (std::size_t i = 0; i < indent_level; ++i) output += config_->indent;
}

void Generator::write_separator() {
  if (config_->pretty) {
    output += '\n';
    write_indent();
  } else {
    sp();
  }
}

void Generator::write_bare_break() {
  if (config_->pretty) {
    output += '\n';
  } else {
    sp();
  }
}

// ---------------------------------------------------------------- one-shot entries

Result<std::string> generate_with_defaults(const Expression& e) {
  Generator g = Generator::create();
  return g.generate(e);
}

Result<std::string> generate_pretty_statement(const Expression& e) {
  auto cfg = std::make_shared<GeneratorConfig>();
  cfg->pretty = true;
  Generator g = Generator::with_config(std::move(cfg));
  auto r = g.generate(e);
  if (!r) return r;
  if (r->empty() || r->back() != ';') r->push_back(';');
  return r;
}

Result<std::string> generate_statement(const Expression& e, const GeneratorConfig& target, bool pretty,
                                       std::optional<DialectType> source) {
  auto cfg = std::make_shared<GeneratorConfig>(target);
  if (pretty) cfg->pretty = true;
  if (source) cfg->source_dialect = source;
  Generator g = Generator::with_config(std::move(cfg));
  return g.generate(e);
}

Result<std::string> generate_statement(const Expression& e, const Dialect& target, bool pretty,
                                       std::optional<DialectType> source) {
  if (!pretty && !source && target.generator_config) {
    Generator g = Generator::with_config(target.generator_config);
    return g.generate(e);
  }
  return generate_statement(e, target.generator_config ? *target.generator_config : GeneratorConfig{},
                            pretty, source);
}

}  // namespace vernatic
