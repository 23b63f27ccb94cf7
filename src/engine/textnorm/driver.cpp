#include "engine/textnorm/driver.hpp"

#include <array>

#include "base/print_points.hpp"

namespace quorlane::textnorm {
namespace {

constexpr PassInfo kPasses[] = {
#define QL_TEXT_PASS(id, name, fn) {PassId::id, name, &passes::fn, 0},
#define QL_TEXT_PENDING_PASS(id, name, issue) {PassId::id, name, nullptr, issue},
#include "engine/textnorm/passes.def"
};

struct Alias {
  std::string_view name;
  PassId id;
};
constexpr Alias kAliases[] = {
#define QL_TEXT_PASS_ALIAS(name, id) {name, PassId::id},
#include "engine/textnorm/passes.def"
};

constexpr std::string_view kSequenceNames[] = {
#define QL_TEXT_SEQUENCE(seq) #seq,
#include "engine/textnorm/sequences.def"
    "None",
};
constexpr std::size_t kSequenceCount = std::size(kSequenceNames);

struct Step {
  SequenceId seq;
  std::string_view name;
};
constexpr Step kSteps[] = {
#define QL_TEXT_STEP(seq, name) {SequenceId::seq, name},
#include "engine/textnorm/sequences.def"
};

struct DialectRow {
  SqlDialect dialect;
  SequenceId seq;
};
constexpr DialectRow kDialects[] = {
#define QL_TEXT_DIALECT(dialect, seq) {SqlDialect::dialect, SequenceId::seq},
#include "engine/textnorm/sequences.def"
};

constexpr SequenceId kBackslashEscapes[] = {
#define QL_TEXT_BACKSLASH_ESCAPES(seq) SequenceId::seq,
#include "engine/textnorm/sequences.def"
};

text::Lexicon lexicon_of(SequenceId seq) {
  text::Lexicon lex;
  for (const SequenceId s : kBackslashEscapes) lex.backslash_escapes = lex.backslash_escapes || s == seq;
  return lex;
}

// The step names and resolved passes of each sequence, built once.
struct Sequences {
  std::array<std::vector<std::string_view>, kSequenceCount> names;
  std::array<std::vector<PassId>, kSequenceCount> passes;
  std::vector<std::string> unresolved;
  Sequences() {
    for (const Step& s : kSteps) {
      const auto k = static_cast<std::size_t>(s.seq);
      names[k].push_back(s.name);
      if (const auto id = pass_from_name(s.name))
        passes[k].push_back(*id);
      else
        unresolved.push_back(std::string(kSequenceNames[k]) + ": " + std::string(s.name));
    }
  }
};

const Sequences& sequences() {
  static const Sequences s;
  return s;
}

bool is_pass_name(std::string_view name) { return pass_from_name(name).has_value(); }

struct Hooks {
  base::PrintPoints before = base::PrintPoints::from_env("QUORLANE_TEXTNORM_PRINT_BEFORE", is_pass_name);
  base::PrintPoints after = base::PrintPoints::from_env("QUORLANE_TEXTNORM_PRINT_AFTER", is_pass_name);
  bool active = !before.empty() || !after.empty();
};

const Hooks& hooks() {
  static const Hooks h;
  return h;
}

// Runs the passes in order. The Source of the current text is kept while passes leave the
// text unchanged, so that a run of passes that find nothing reads the text once.
std::string run_all(std::string_view input, std::span<const PassId> ids, text::Lexicon lexicon = {}) {
  std::string current(input);
  text::Source src({}, lexicon);
  bool read = false;  // src holds the current text
  const Hooks& h = hooks();
  for (const PassId id : ids) {
    const PassInfo& p = pass_info(id);
    if (h.active && h.before.wants(p.name)) base::print_block("before", p.name, current);
    if (!p.pending()) {
      if (!read) src.assign(current);
      read = true;
      PassResult next = p.fn(src);
      if (next && *next != current) {
        current = std::move(*next);
        read = false;
      }
    }
    if (h.active && h.after.wants(p.name)) base::print_block("after", p.name, current);
  }
  return current;
}

}  // namespace

std::span<const PassInfo> pass_registry() { return kPasses; }

const PassInfo& pass_info(PassId id) { return kPasses[static_cast<std::size_t>(id)]; }

std::optional<PassId> pass_from_name(std::string_view name) {
  for (const PassInfo& p : kPasses)
    if (p.name == name) return p.id;
  for (const Alias& a : kAliases)
    if (a.name == name) return a.id;
  return std::nullopt;
}

std::string_view sequence_name(SequenceId seq) { return kSequenceNames[static_cast<std::size_t>(seq)]; }

std::span<const std::string_view> sequence_step_names(SequenceId seq) {
  return sequences().names[static_cast<std::size_t>(seq)];
}

std::span<const PassId> sequence_passes(SequenceId seq) { return sequences().passes[static_cast<std::size_t>(seq)]; }

SequenceId sequence_for(SqlDialect dialect) {
  for (const DialectRow& r : kDialects)
    if (r.dialect == dialect) return r.seq;
  return SequenceId::None;
}

std::vector<std::string> unresolved_step_names() { return sequences().unresolved; }

std::string run_pass(PassId id, std::string_view text) {
  const PassId ids[] = {id};
  return run_all(text, ids);
}

std::string run_sequence(std::string_view text, SequenceId seq) {
  return run_all(text, sequence_passes(seq), lexicon_of(seq));
}

std::string run_dialect_passes(std::string_view text, SqlDialect dialect) {
  return run_sequence(text, sequence_for(dialect));
}

}  // namespace quorlane::textnorm
