#include "engine/textnorm/driver.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <unordered_map>

#include "base/print_points.hpp"
#include "engine/textnorm/passes/bracketed_names.hpp"
#include "sql/lexical_facts.hpp"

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

// A sequence reads comments as the engines of the dialects that run it.
text::Lexicon lexicon_of(SequenceId seq) {
  text::Lexicon lex;
  for (const SequenceId s : kBackslashEscapes) lex.backslash_escapes = lex.backslash_escapes || s == seq;
  for (const DialectRow& row : kDialects)
    if (row.seq == seq && vernatic::lexical_facts(to_dialect_type(row.dialect)).dash_needs_blank)
      lex.dash_comment_needs_blank = true;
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

struct TriggerRow {
  PassId id;
  std::string_view words;
  std::string_view chars;
};
constexpr TriggerRow kTriggers[] = {
#define QL_TEXT_PASS_TRIGGERS(id, words, chars) {PassId::id, words, chars},
#include "engine/textnorm/passes.def"
};

// A pass's triggers as indices into the words of every gate, and a set of characters.
struct Gate {
  bool set = false;
  std::vector<std::uint16_t> words;
  std::bitset<256> chars;
};

// Every gate, and the index of the words they name: a text's words are looked up once per
// text, not once per pass.
struct Gates {
  static constexpr std::size_t kLongWord = 63;
  std::array<Gate, std::size(kPasses)> by_pass;
  std::unordered_map<std::string_view, std::uint16_t> index;
  // Bit n of [c]: some trigger word starts with c and has n letters (kLongWord: that many or
  // more), so that most words of a text cost no hash.
  using Shapes = std::array<std::uint64_t, 256>;
  Shapes shapes{};
  std::vector<std::pair<unsigned char, std::size_t>> word_shapes;  // by word index: first byte, bit
  std::bitset<256> chars;  // every trigger character
  Gates() {
    for (const TriggerRow& r : kTriggers) {
      Gate& g = by_pass[static_cast<std::size_t>(r.id)];
      g.set = true;
      for (std::string_view rest = r.words; !rest.empty();) {
        const std::size_t cut = rest.find(' ');
        const std::string_view w = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        if (w.empty()) continue;
        const auto [it, fresh] = index.try_emplace(w, static_cast<std::uint16_t>(index.size()));
        g.words.push_back(it->second);
        if (fresh) word_shapes.emplace_back(static_cast<unsigned char>(w[0]), std::min(w.size(), kLongWord));
        shapes[static_cast<unsigned char>(w[0])] |= std::uint64_t{1} << std::min(w.size(), kLongWord);
      }
      for (const char c : r.chars) g.chars.set(static_cast<unsigned char>(c));
      chars |= g.chars;
    }
  }
  const Gate& of(PassId id) const { return by_pass[static_cast<std::size_t>(id)]; }
  // Whether a word has the first byte and length of some trigger word the shapes hold.
  static bool may_be_trigger(const Shapes& s, std::string_view w) {
    return s[static_cast<unsigned char>(w[0])] >> std::min(w.size(), kLongWord) & 1;
  }
  // The shapes of the trigger words of these passes alone: a text's words that no gate of
  // the run asks for cost no hash.
  Shapes shapes_of(std::span<const PassId> ids) const {
    Shapes out{};
    for (const PassId id : ids)
      for (const std::uint16_t w : of(id).words) out[word_shapes[w].first] |= std::uint64_t{1} << word_shapes[w].second;
    return out;
  }
};

const Gates& gates() {
  static const Gates g;
  return g;
}

// Which trigger words and characters one text holds, collected on the first gate asked.
class Presence {
 public:
  // The words of the gates that will be asked; every gate's by default.
  explicit Presence(const Gates::Shapes& shapes = gates().shapes) : shapes_(shapes) {}
  void forget() { known_ = false; }
  bool may_fire(const Gate& g, const text::Source& src) {
    if (!known_) collect(src);
    for (const std::uint16_t w : g.words)
      if (words_[w]) return true;
    return (chars_ & g.chars).any();
  }

 private:
  void collect(const text::Source& src) {
    const Gates& all = gates();
    words_.assign(all.index.size(), false);
    add_words(src);
    // A pass may read part of its text again by the default rules, where a backslash ends
    // no string and the words after it differ: those words count too.
    if (src.lexicon() != text::Lexicon{}) add_words(text::Source(src.text()));
    chars_.reset();
    if (all.chars.any())
      for (const char c : src.text()) chars_.set(static_cast<unsigned char>(c));
    chars_ &= all.chars;
    known_ = true;
  }
  void add_words(const text::Source& src) {
    const Gates& all = gates();
    for (const text::WordToken& t : src.words()) {
      const std::string_view w = t.word();
      if (!Gates::may_be_trigger(shapes_, w)) continue;
      if (const auto it = all.index.find(w); it != all.index.end()) words_[it->second] = true;
    }
  }
  const Gates::Shapes& shapes_;
  bool known_ = false;
  std::vector<bool> words_;
  std::bitset<256> chars_;
};

// The reading of the current text, lent per thread from one run to the next: a long script's
// lower-cased copy, words and brackets then reuse the memory the last run faulted in rather
// than fresh pages every run (a third of the time of a run over 8 MB went to page faults).
// Past kKeepBytes of text the memory is given back after the run. A run inside another (none
// today) reads into a Source of its own.
class SourceLease {
 public:
  static constexpr std::size_t kKeepBytes = std::size_t{16} << 20;
  // One slot for the default reading and one for the other: a thread's static storage is small,
  // and a lexicon other than the slot's reads into a Source of its own.
  explicit SourceLease(text::Lexicon lexicon) : slot_(slots()[lexicon == text::Lexicon{} ? 0 : 1]) {
    if (slot_.busy || (slot_.src && slot_.src->lexicon() != lexicon)) {
      own_.emplace(std::string_view{}, lexicon);
    } else {
      if (!slot_.src) slot_.src.emplace(std::string_view{}, lexicon);
      slot_.busy = true;
    }
  }
  ~SourceLease() {
    if (own_) return;
    const bool keep = slot_.src->size() <= kKeepBytes;
    if (keep)
      slot_.src->assign({});
    else
      slot_.src.reset();
    slot_.busy = false;
  }
  SourceLease(const SourceLease&) = delete;
  SourceLease& operator=(const SourceLease&) = delete;
  text::Source& get() { return own_ ? *own_ : *slot_.src; }

 private:
  struct Slot {
    std::optional<text::Source> src;
    bool busy = false;
  };
  static std::array<Slot, 2>& slots() {
    thread_local std::array<Slot, 2> s;
    return s;
  }
  Slot& slot_;
  std::optional<text::Source> own_;
};

// Whether each pass may run on a piece of a script (the passes.def rows of those that may not).
constexpr std::array<bool, std::size(kPasses)> kLocal = [] {
  std::array<bool, std::size(kPasses)> local{};
  local.fill(true);
#define QL_TEXT_PASS_WHOLE_TEXT(id) local[static_cast<std::size_t>(PassId::id)] = false;
#include "engine/textnorm/passes.def"
  return local;
}();

// Whether the driver gives each pass the statements of its text one by one (passes.def).
constexpr std::array<bool, std::size(kPasses)> kPerStatement = [] {
  std::array<bool, std::size(kPasses)> each{};
#define QL_TEXT_PASS_PER_STATEMENT(id) each[static_cast<std::size_t>(PassId::id)] = true;
#include "engine/textnorm/passes.def"
  return each;
}();

constexpr bool kNoneBothWays = [] {
  for (std::size_t i = 0; i < std::size(kPasses); ++i)
    if (kPerStatement[i] && !kLocal[i]) return false;
  return true;
}();
static_assert(kNoneBothWays, "a pass given each statement alone cannot also read the whole text");

// Which statements of a text (ends: where each but the last ends) hold a trigger of the
// gate, read from the text's own words: a statement reads alone as it reads in the text.
std::vector<bool> statements_with_triggers(PassId id, const text::Source& src, const std::vector<std::size_t>& ends) {
  std::vector<bool> hit(ends.size() + 1, false);
  const Gates& all = gates();
  const Gate& gate = all.of(id);
  const Gates::Shapes shapes = all.shapes_of(std::span<const PassId>(&id, 1));
  std::size_t k = 0;
  for (const text::WordToken& t : src.words()) {
    while (k < ends.size() && t.start >= ends[k]) ++k;
    if (hit[k]) continue;
    const std::string_view w = t.word();
    if (!Gates::may_be_trigger(shapes, w)) continue;
    const auto it = all.index.find(w);
    if (it != all.index.end() && std::find(gate.words.begin(), gate.words.end(), it->second) != gate.words.end())
      hit[k] = true;
  }
  if (gate.chars.any()) {
    const std::string_view text = src.text();
    k = 0;
    for (std::size_t p = 0; p < text.size(); ++p) {
      while (k < ends.size() && p >= ends[k]) ++k;
      if (gate.chars[static_cast<unsigned char>(text[p])]) hit[k] = true;
    }
  }
  return hit;
}

// A pass whose reading ends at its statement's ';', run on each statement of a script
// alone: the text changes only where some statement does. With gating on, a statement
// without the pass's triggers is left unread.
PassResult run_by_statement(PassId id, const text::Source& src, bool gated) {
  const PassFn fn = pass_info(id).fn;
  const std::string_view t = src.text();
  const std::vector<std::size_t> ends = text::statement_ends(t, src.lexicon());
  if (ends.empty() || (ends.size() == 1 && ends[0] == t.size())) return fn(src);
  const Gate& gate = gates().of(id);
  // Past a backslash-escape reading the gates also count the default reading's words.
  const bool skip = gated && gate.set && src.lexicon() == text::Lexicon{};
  const std::vector<bool> hit = skip ? statements_with_triggers(id, src, ends) : std::vector<bool>();
  text::Source one(std::string_view{}, src.lexicon());
  std::string out;
  bool changed = false;
  std::size_t start = 0, n = 0;
  const auto run = [&](std::size_t end) {
    const std::string_view piece = t.substr(start, end - start);
    PassResult r;
    if (!skip || hit[n]) {
      one.assign(piece);
      r = fn(one);
    }
    ++n;
    if (r && *r != piece) {
      if (!changed) out.assign(t.substr(0, start));
      changed = true;
      out += *r;
    } else if (changed) {
      out += piece;
    }
    start = end;
  };
  for (const std::size_t end : ends) run(end);
  if (start < t.size()) run(t.size());
  if (!changed) return std::nullopt;
  return out;
}

// Runs the passes in order. The Source of the current text is kept while passes leave the
// text unchanged, so that a run of passes that find nothing reads the text once; a pass
// whose triggers the text lacks is skipped without reading it. On a piece of a script, a
// pass that reads across statements can only be skipped for want of its triggers: where it
// might fire the run gives nothing, and the script is run whole.
std::optional<std::string> run_text(std::string_view input, std::span<const PassId> ids, text::Lexicon lexicon,
                                    Gating gating, bool piece = false) {
  std::string current(input);
  SourceLease lease(lexicon);
  text::Source& src = lease.get();
  bool read = false;  // src holds the current text
  const Gates::Shapes shapes = gates().shapes_of(ids);
  Presence presence(shapes);
  const bool gated = gating == Gating::On;
  const Hooks& h = hooks();
  for (const PassId id : ids) {
    const PassInfo& p = pass_info(id);
    if (h.active && h.before.wants(p.name)) base::print_block("before", p.name, current);
    if (!p.pending()) {
      if (!read) {
        src.assign(current);
        presence.forget();
      }
      read = true;
      const Gate& gate = gates().of(id);
      if (gated && gate.set && !presence.may_fire(gate, src)) {
        if (h.active && h.after.wants(p.name)) base::print_block("after", p.name, current);
        continue;
      }
      if (piece && !kLocal[static_cast<std::size_t>(id)]) return std::nullopt;
      PassResult next = kPerStatement[static_cast<std::size_t>(id)] ? run_by_statement(id, src, gated) : p.fn(src);
      if (next && *next != current) {
        current = std::move(*next);
        read = false;
      }
    }
    if (h.active && h.after.wants(p.name)) base::print_block("after", p.name, current);
  }
  return current;
}

// The spans a pass reads whole across a ';' (passes/bracketed_names.hpp), in text order, one
// covering those that overlap.
std::vector<text::Span> whole_read_spans(std::string_view text, text::Lexicon lexicon) {
  passes::BracketReading brackets = passes::read_brackets(text);
  // The scan's strings differ from the statement cut's only after a name holding a quote; a
  // text read with backslash escapes is no T-SQL text.
  const bool quote_in_name = std::any_of(brackets.names.begin(), brackets.names.end(), [&](const text::Span& n) {
    return text.substr(n.start, n.end - n.start).find_first_of("'\"`") != std::string_view::npos;
  });
  std::vector<text::Span> all = std::move(brackets.names);
  if (quote_in_name && lexicon == text::Lexicon{}) all.insert(all.end(), brackets.quoted.begin(), brackets.quoted.end());
  if (text.find("{#") != std::string_view::npos) {
    const std::vector<text::Span> jinja = passes::jinja_comments(text::Source(text, lexicon));
    all.insert(all.end(), jinja.begin(), jinja.end());
  }
  std::sort(all.begin(), all.end(), [](const text::Span& a, const text::Span& b) { return a.start < b.start; });
  std::vector<text::Span> out;
  for (const text::Span& s : all) {
    if (!out.empty() && s.start < out.back().end)
      out.back().end = std::max(out.back().end, s.end);
    else
      out.push_back(s);
  }
  return out;
}

// The pieces of a text: the first at least `first` bytes long, the others `rest`.
std::vector<std::string_view> cut_pieces(std::string_view text, text::Lexicon lexicon, std::size_t first,
                                         std::size_t rest) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // A ';' inside a span a pass reads whole ends no statement: a cut there would give a piece
  // another text than the script gives it. Skipping a cut only joins pieces.
  const std::vector<text::Span> whole = whole_read_spans(text, lexicon);
  auto span = whole.begin();
  for (const std::size_t end : text::statement_ends(text, lexicon)) {
    while (span != whole.end() && span->end < end) ++span;
    if (span != whole.end() && span->start < end) continue;
    if (end - start >= (out.empty() ? first : rest)) {
      out.push_back(text.substr(start, end - start));
      start = end;
    }
  }
  if (start < text.size() || out.empty()) out.push_back(text.substr(start));
  return out;
}

// A text longer than a piece is run piece by piece, each piece through every pass, while
// every pass that reads across statements is skipped for want of its triggers: the words
// of the whole text are those of its pieces, so the gates skip what they skip on the whole.
// Where such a pass might fire, or has no triggers, the text is run whole.
std::string run_all(std::string_view input, std::span<const PassId> ids, text::Lexicon lexicon = {},
                    Gating gating = Gating::On, std::size_t piece_bytes = kPieceBytes) {
  const bool pieces_may_do = input.size() > piece_bytes && !ids.empty() && gating == Gating::On && !hooks().active &&
                             std::all_of(ids.begin(), ids.end(), [](PassId id) {
                               return kLocal[static_cast<std::size_t>(id)] || pass_info(id).pending() ||
                                      gates().of(id).set;
                             });
  if (pieces_may_do) {
    // The first piece is short: where a pass that reads across statements might fire, which
    // in a script of like statements it does in the first, little is lost.
    const std::vector<std::string_view> pieces =
        cut_pieces(input, lexicon, std::max<std::size_t>(1, piece_bytes / 16), piece_bytes);
    if (pieces.size() > 1) {
      std::string out;
      out.reserve(input.size() + input.size() / 8);
      bool whole = false;
      for (const std::string_view p : pieces) {
        std::optional<std::string> r = run_text(p, ids, lexicon, gating, true);
        if (!r) {
          whole = true;
          break;
        }
        out += *r;
      }
      if (!whole) return out;
    }
  }
  return *run_text(input, ids, lexicon, gating);
}

}  // namespace

std::vector<std::string_view> statement_pieces(std::string_view text, text::Lexicon lexicon, std::size_t piece_bytes) {
  return cut_pieces(text, lexicon, piece_bytes, piece_bytes);
}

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

std::string run_pass(PassId id, std::string_view text, Gating gating) {
  const PassId ids[] = {id};
  return *run_text(text, ids, {}, gating);
}

std::string run_sequence(std::string_view text, SequenceId seq, Gating gating, std::size_t piece_bytes) {
  return run_all(text, sequence_passes(seq), lexicon_of(seq), gating, piece_bytes);
}

bool pass_is_local(PassId id) { return kLocal[static_cast<std::size_t>(id)]; }

bool pass_has_triggers(PassId id) { return gates().of(id).set; }

bool pass_may_fire(PassId id, std::string_view text, text::Lexicon lexicon) {
  const Gate& gate = gates().of(id);
  if (!gate.set) return true;
  const text::Source src(text, lexicon);
  Presence presence;
  return presence.may_fire(gate, src);
}

std::string run_dialect_passes(std::string_view text, SqlDialect dialect) {
  return run_sequence(text, sequence_for(dialect));
}

}  // namespace quorlane::textnorm
