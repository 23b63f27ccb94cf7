// JSON path texts reshaped between the dialects' spellings: a "$" root with dotted keys,
// bracketed indexes, keys in brackets and quotes, and "[*]" wildcards. Pure text functions: no
// dialect, no failure; an unterminated bracket or quote takes the rest of the text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vernatic::normalise {

// Without a leading "$." or, failing that, "$".
std::string strip_json_path_root(std::string_view path);

// Every "[*]" removed, then ".." collapsed to "." (one pass), then trailing dots removed.
std::string simplify_json_path(std::string_view path);

// The keys and indexes of a path, in order, as texts; a dotted key in double quotes is its text
// with the escapes read. A segment may be empty ("[]", or a "[" that ends the text); callers stop
// at the first empty one.
std::vector<std::string> parse_json_path_segments(std::string_view path);

// A key as a dotted path step in double quotes, its quotes and backslashes escaped: ."a\"b".
std::string json_quoted_path_key(std::string_view key);

// A SQLite path, whose keys are compared with the key as the JSON text spells it (escapes and
// all), with each key that is no plain name written in double quotes with the escapes the other
// dialects' paths read; nothing for a key no JSON text can spell, or a form SQLite has not got.
std::optional<std::string> sqlite_path_as_escaped(std::string_view path);

// Quoted bracket keys written as dotted keys in double quotes: $['a b'] gives $."a b"; "[*]" and
// unquoted brackets stay.
std::string json_path_bracket_keys_to_dotted(std::string_view path);

// Bracket keys in double quotes written in single quotes: $["a"] gives $['a'].
std::string json_path_bracket_keys_single_quoted(std::string_view path);

// A variant path as written after the colon (a.b, a[0].c, ["a b"]) as a rooted path with
// dotted keys ($.a.b, $.a[0].c, $."a b"); a rooted path stays rooted.
std::string rooted_variant_path(std::string_view path);

// A key a path names bare (.a): a letter or _ first, then letters, digits and _.
bool plain_json_path_key(std::string_view key);

// One step of a path of keys and indexes.
struct JsonPathStep {
  std::string key;
  std::optional<std::uint32_t> index;
};

// The steps of a rooted path of keys and indexes alone ($.a, $."a b", $['a b'], $[0]); nothing for
// any other form: wildcards, recursion, slices, indexes from the end, an escape in a quoted key, a
// text without the root.
std::optional<std::vector<JsonPathStep>> plain_json_path_steps(std::string_view path);

// The steps as a GET_JSON_OBJECT path: a plain name as .a, an index as [0], any other key in
// brackets between `quote`s; nothing for a key no bracket can hold, or for any such key when
// `quote` is 0 (a path with no quoted keys).
std::optional<std::string> get_json_object_path(const std::vector<JsonPathStep>& steps, char quote);

}  // namespace vernatic::normalise
