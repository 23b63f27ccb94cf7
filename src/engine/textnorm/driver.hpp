// The pass driver of the validation text normaliser: every pass by id and name, the
// dialects' pass sequences, and the runner. A pass takes the text (read once into a
// text::Source) and returns the new text, or nothing when it leaves the text as it was, so
// that a pass that finds nothing copies nothing; it never fails. Each pass can be listed, run alone, timed, and printed before and after
// (QUORLANE_TEXTNORM_PRINT_BEFORE / QUORLANE_TEXTNORM_PRINT_AFTER: "all" or pass names
// separated by commas).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/text/source.hpp"

namespace quorlane::textnorm {

enum class PassId : std::uint16_t {
#define QL_TEXT_PASS(id, name, fn) id,
#define QL_TEXT_PENDING_PASS(id, name, issue) id,
#include "engine/textnorm/passes.def"
};

// The new text, or nothing when the pass leaves its input unchanged.
using PassResult = std::optional<std::string>;
using PassFn = PassResult (*)(const text::Source& src);

struct PassInfo {
  PassId id;
  std::string_view name;
  PassFn fn;      // null for a pending pass
  int issue = 0;  // a pending pass: the issue that builds it
  bool pending() const { return fn == nullptr; }
};

enum class SequenceId : std::uint8_t {
#define QL_TEXT_SEQUENCE(seq) seq,
#include "engine/textnorm/sequences.def"
  None,  // the dialects whose text is returned unchanged
};

// Every pass in id order.
std::span<const PassInfo> pass_registry();
const PassInfo& pass_info(PassId id);
// A pass by its name or by one of its second names.
std::optional<PassId> pass_from_name(std::string_view name);

// A sequence's step names as written, and their passes; a name that resolves to no pass is
// skipped by the runner and listed by unresolved_step_names().
std::string_view sequence_name(SequenceId seq);
std::span<const std::string_view> sequence_step_names(SequenceId seq);
std::span<const PassId> sequence_passes(SequenceId seq);
SequenceId sequence_for(SqlDialect dialect);
std::vector<std::string> unresolved_step_names();

// Whether the driver skips a pass whose triggers (passes.def) a text lacks. Off runs every
// pass on every text, which is what the gates are checked against.
enum class Gating : bool { Off, On };

// A script longer than this is run piece by piece: a piece is whole statements, cut after a
// ';' at depth 0 outside opaque regions, of about this many bytes, so that the reading a
// pass works through stays in cache. Each piece runs through every pass; a pass that reads
// across statements (passes.def) must be skipped on every piece by its gate, or the script
// is run whole. Every other pass gives each piece the text it gives it in the script.
inline constexpr std::size_t kPieceBytes = std::size_t{256} << 10;

// A text cut into pieces after the ';' that end its statements, each piece at least
// piece_bytes long but the last (1: every statement alone, and what follows the last ';').
std::vector<std::string_view> statement_pieces(std::string_view text, text::Lexicon lexicon = {},
                                               std::size_t piece_bytes = kPieceBytes);

// Whether a pass gives a statement the same text alone as inside a script.
bool pass_is_local(PassId id);

// Runs one pass on a text.
std::string run_pass(PassId id, std::string_view text, Gating gating = Gating::On);
// Runs a dialect's sequence: each pass on the text the one before returned.
std::string run_dialect_passes(std::string_view text, SqlDialect dialect);
std::string run_sequence(std::string_view text, SequenceId seq, Gating gating = Gating::On,
                         std::size_t piece_bytes = kPieceBytes);

// Whether a pass has triggers, and whether a text holds one of them (always, for a pass
// without triggers).
bool pass_has_triggers(PassId id);
bool pass_may_fire(PassId id, std::string_view text, text::Lexicon lexicon = {});

namespace passes {
#define QL_TEXT_PASS(id, name, fn) PassResult fn(const text::Source& src);
#include "engine/textnorm/passes.def"
}  // namespace passes

}  // namespace quorlane::textnorm
