/*
 * Keeps one lazily filled slot per dialect, from which Dialect::get copies the tokenizer settings
 * and shares the generator record by pointer.
 */
#include "sql/dialects/dialect.hpp"

#include <array>
#include <mutex>

#include "sql/dialects/tokenizer_settings.hpp"

namespace vernatic {

namespace {

struct Slot {
  std::once_flag once;
  std::unique_ptr<const DialectSettings> settings;
};

std::array<Slot, kDialectCount>& slots() {
  static std::array<Slot, kDialectCount> s;
  return s;
}

}  // namespace

const DialectSettings& dialect_settings(DialectType d) {
  Slot& slot = slots()[static_cast<std::size_t>(d)];
  // Concurrent first callers wait for one build; if it throws, the slot stays unset and the next
  // call tries again.
  std::call_once(slot.once, [&] {
    slot.settings = std::make_unique<const DialectSettings>(DialectSettings{
        build_tokenizer_config(d), std::make_shared<const GeneratorConfig>(build_generator_config(d))});
  });
  return *slot.settings;
}

Dialect Dialect::get(DialectType d) {
  const DialectSettings& s = dialect_settings(d);
  return Dialect{s.tokenizer, s.generator, d};
}

}  // namespace vernatic
