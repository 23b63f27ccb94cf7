// A dialect as the pipeline uses it: the catalogue's Dialect value with its per-node transform
// and its two optional hooks, and the three operations every user of the engine goes through.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sql/ast/ast.hpp"
#include "sql/dialects/dialect.hpp"
#include "sql/error.hpp"
#include "sql/pipeline/kit/engine_bridge.hpp"
#include "sql/pipeline/kit/passes.hpp"

namespace vernatic {

using NodeTransform = Result<Expression> (*)(Expression);
// The kinds a node transform may change; it answers a node of any other kind with the node itself.
using NodeKindTest = bool (*)(Kind) noexcept;
// Whether a node transform would hand the node back exactly as it is; the walk then counts the
// node as unchanged without calling the transform.
using NodeKeepTest = bool (*)(const Expression&) noexcept;
// The same for a join record, which a statement's scan meets only inside its SELECT.
using JoinKeepTest = bool (*)(const Join&) noexcept;
using GeneratorConfigHook = GeneratorConfig (*)(const Expression&);
using PreprocessHook = std::function<Result<Expression>(Expression)>;

// The settings are the catalogue's once-built, read-only values: this value refers to them rather
// than copying the tokenizer settings, which would cost more than tokenizing a short query.
struct EngineDialect {
  DialectType dialect_type = DialectType::Generic;
  const TokenizerConfig* tokenizer_config = nullptr;
  std::shared_ptr<const GeneratorConfig> generator_config;
  NodeTransform node_transform = nullptr;
  // Set where the transform names the kinds it may change: the walk then hands it no other node.
  NodeKindTest node_transform_acts_on = nullptr;
  // Set where the transform can tell nodes it keeps; only with node_transform_acts_on.
  NodeKeepTest node_transform_keeps = nullptr;
  // Set where the transform is handed joins and can tell the joins it keeps.
  JoinKeepTest node_transform_keeps_join = nullptr;
  // Per-statement generator settings; set exactly for Athena.
  GeneratorConfigHook generator_config_hook = nullptr;
  // Runs instead of the pass list when present; nothing in the system sets it.
  PreprocessHook preprocess_hook;
  // Set where the keep test reads of some kinds only whether an operand is of the kinds
  // `node_transform_kept_unless` names: a node of the first kinds is kept in any statement with
  // no node of the second, so a scan judges such nodes by the statement's kinds alone.
  NodeKindTest node_transform_kept_kinds = nullptr;
  NodeKindTest node_transform_kept_unless = nullptr;
  // Set where the transform spells calls by the dialect's own names for its output only, and no
  // later rule reads those spellings: reading the dialect's text on the way to another target
  // keeps what its reader made of a call (see `transform`).
  bool node_transform_spells_for_output = false;
  // Set where the transform spells types for its output only: reading the dialect's text on the
  // way to another target runs this instead of `node_transform`.
  NodeTransform node_reading_transform = nullptr;

  DialectType type() const { return dialect_type; }

  // The value every engine entry builds for `d`: the catalogue's settings, the dialect's
  // per-node transform, the Athena hook for Athena, no preprocess hook.
  static EngineDialect build(DialectType d);
};

// SQL text to its statements, in text order; an empty or blank text gives none.
Result<std::vector<Expression>> parse(const EngineDialect& dialect, std::string_view sql);

// The same, handing each statement to `each` as soon as it is read, so that only one tree is
// alive at a time; a parse error ends the reading. A text whose brackets nest far past what the
// parser reads is first read only up to there, where the parser refuses it without the tokens of
// the rest in memory. Should that shortened reading end otherwise, `restart` is called and the
// whole text is read again from its start: the caller drops what `each` was given until then.
Result<void> parse_each(const EngineDialect& dialect, std::string_view sql,
                        const std::function<void(Expression)>& each, const std::function<void()>& restart);

// The dialect's own rewrite of one statement: its pass list, then its per-node transform.
// `seen`, the caller's scan of the statement (see run_passes), is forgotten once either acts;
// where it watches the dialect's node walk gate, the walk is spared when the scan says it idles.
// `reading` runs it on the dialect's own text on the way to another dialect: where the dialect's
// transform spells for its output only, a rule that would spell a call as the dialect writes it,
// in place of what its reader made, is left out.
Result<Expression> transform(const EngineDialect& dialect, Expression statement, StatementKinds* seen = nullptr,
                             bool reading = false);

// The gate of the dialect's per-node transform walk, for a statement's scan; false where the
// transform cannot tell the nodes it keeps, or is handed records the scan does not meet.
NodeWalkGate node_walk_gate(const EngineDialect& dialect);
// The hooks a dialect's node walk and its gate are made from: dialects with the same hooks walk
// alike, so what is worked out for one holds for the other.
struct NodeWalkHooks {
  NodeTransform fn = nullptr;
  NodeKindTest acts = nullptr;
  NodeKeepTest keeps = nullptr;
  JoinKeepTest joins = nullptr;
  NodeKindTest kept = nullptr;
  NodeKindTest unless = nullptr;
  NodeWalkHooks() = default;
  explicit NodeWalkHooks(const EngineDialect& d)
      : fn(d.node_transform), acts(d.node_transform_acts_on), keeps(d.node_transform_keeps),
        joins(d.node_transform_keeps_join), kept(d.node_transform_kept_kinds), unless(d.node_transform_kept_unless) {}
  bool operator==(const NodeWalkHooks&) const = default;
};

// One statement to SQL text, without a terminator, with the dialect's settings as they are.
Result<std::string> generate(const EngineDialect& dialect, const Expression& statement);
// The same for a caller that writes it as a whole statement (see Generator::generate_statement).
Result<std::string> generate_statement(const EngineDialect& dialect, const Expression& statement);
// The node written as the dialect writes a statement (Athena with its per-statement settings),
// or the empty text when it cannot be written: for callers that only want the text of a node
// and treat a node that cannot be written like one that writes nothing.
std::string generate_or_empty(const Expression& e, DialectType dialect);

// The passes `transform` runs for `d`, in order (empty for dialects without a list).
std::span<const PassId> pass_list(DialectType d);

}  // namespace vernatic
