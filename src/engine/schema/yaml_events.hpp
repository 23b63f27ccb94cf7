// YAML text as a flat list of parse events, so that readers walk documents without
// recursing into the parser and can follow aliases with a budget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/expected.hpp"

namespace quorlane::schema::yaml {

inline constexpr std::size_t kNoMatch = static_cast<std::size_t>(-1);
inline constexpr int kNestingBudget = 128;

struct Event {
  enum class Kind : std::uint8_t { Scalar, SeqStart, SeqEnd, MapStart, MapEnd, Alias };
  Kind kind = Kind::Scalar;
  bool plain = false;  // a scalar written without quotes or block style and without a tag
  std::string tag;     // explicit tag ("tag:yaml.org,2002:int", "!local"), empty when none
  std::string text;
  std::size_t line = 1, column = 1;  // counted from 1
  // Alias: index of the anchored event. SeqStart/MapStart: index of the matching end
  // (kNoMatch when the text broke off before it).
  std::size_t target = kNoMatch;
};

struct Document {
  std::vector<Event> events;
  // Events that following aliases may add to a reading, all aliases together: a few times the
  // text's own size. Past it a reader fails with kRepetitionLimit, so a small text of nested
  // aliases cannot expand into millions of nodes.
  std::size_t expansion_budget = 0;
  // The syntax fault that stopped the parse, fully worded; events before it are kept.
  std::optional<std::string> syntax_error;
  bool more_documents = false;
};

// Parses the first document. Fails only when the text holds no document at all
// ("EOF while parsing a value").
base::Expected<Document, std::string> parse_first_document(std::string_view text);

inline constexpr std::string_view kRepetitionLimit = "repetition limit exceeded";

// Spends what following the alias at `index` adds (the events of its anchored node) from
// `spent`; false once the document's expansion budget is used up.
bool spend_alias(const Document& doc, std::size_t index, std::size_t& spent);

inline constexpr std::string_view kMoreThanOneDocument =
    "deserializing from YAML containing more than one document is not supported";

// Plain-scalar resolution of the YAML 1.2 core schema.
bool is_null_word(std::string_view s);
std::optional<bool> parse_bool(std::string_view s);
std::optional<std::uint64_t> parse_unsigned(std::string_view s);
std::optional<std::int64_t> parse_signed(std::string_view s);
std::optional<double> parse_float(std::string_view s);
// Leading zeros followed only by digits: text, neither integer nor float.
bool digits_but_not_number(std::string_view s);
// An integer form that fits 128 bits but not 64.
bool is_wide_integer(std::string_view s);

// How an invalid-type message names the value at `index` ("unit value", "integer `5`",
// "string \"x\"", "sequence", "map").
std::string describe(const Document& doc, std::size_t index);
// Rendering of a float inside messages: digits without exponent, ".0" when integral.
std::string display_float(double v);

// A whole document as a generic value (null, bool, number, string, array, object; object
// keys are the scalar texts of the keys). Follows aliases, spends one budget level per
// collection, and fails with the reader's messages.
base::Expected<nlohmann::ordered_json, std::string> load_generic(std::string_view text);

}  // namespace quorlane::schema::yaml
