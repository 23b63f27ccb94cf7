// The dialect catalogue: per-dialect settings built once, and the Dialect values built from them.
#pragma once

#include <memory>

#include "sql/dialect_type.hpp"
#include "sql/dialects/generator_config.hpp"
#include "sql/tokens/config.hpp"

namespace vernatic {

struct DialectSettings {
  TokenizerConfig tokenizer;
  std::shared_ptr<const GeneratorConfig> generator;
};

// The process-wide settings of one dialect, built on the first request for it.
const DialectSettings& dialect_settings(DialectType d);

// Everything the engine needs to read and write one dialect. The per-node transform and
// Athena's per-statement generator settings join this value with the syntax tree.
struct Dialect {
  TokenizerConfig tokenizer_config;                     // this value's own copy
  std::shared_ptr<const GeneratorConfig> generator_config;  // shared by all values of the dialect
  DialectType dialect_type = DialectType::Generic;

  static Dialect get(DialectType d);
};

}  // namespace vernatic
