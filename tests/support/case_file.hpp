// The one case-file format of the C++ tests: every engine's cases are read and rewritten here.
//
//   # a comment, between cases
//   case <id>                       one word of a-z, 0-9 and inner hyphens, once per file
//   pending <reason>                optional: a strict expected failure
//   <operation> [arguments]         what the test does with the case; each runner names its own
//   <input: any number of lines, possibly none>
//   ----
//   <expected text, up to the first blank line>
//
// Expected text with blank lines or "----" lines of its own stands between two "----" pairs.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"

namespace cases {

struct Case {
  std::string id;
  std::optional<std::string> pending;
  std::vector<std::string> op;  // the operation line's words: the operation, then its arguments
  std::string input;
  std::string expected;
  std::size_t line = 0;     // of the "case" line, from 1
  std::size_t op_line = 0;  // of the operation line, from 1
  // The lines of the expected block, separator included: [block_begin, block_end), from 0.
  std::size_t block_begin = 0;
  std::size_t block_end = 0;
};

struct File {
  std::string path;
  std::vector<std::string> lines;
  bool final_newline = true;
  std::vector<Case> cases;
};

// A runner's check of an operation line, made as it is read so that a file's first fault is the
// one reported: the message for a line it refuses, or nothing.
using OpCheck = std::function<std::optional<std::string>(const std::vector<std::string>& words)>;

// The cases of a text; the error names the line ("path:12: ...").
quorlane::Expected<File, std::string> parse(std::string path, std::string_view text, const OpCheck& check = {});
quorlane::Expected<File, std::string> read(const std::string& path, const OpCheck& check = {});
// A file's bytes, or "path: cannot be read".
quorlane::Expected<std::string, std::string> read_text(const std::string& path);

// The cases of every file in `dir` with the extension `ext` (".cases"), in name order, with ids
// unique across the files.
quorlane::Expected<std::vector<File>, std::string> read_dir(const std::string& dir, std::string_view ext,
                                                            const OpCheck& check = {});

// The lines of an expected block stating `text`.
std::vector<std::string> expected_block(std::string_view text);

// The file's text with the expected block of each case index in `replace` stating its new text,
// every other byte kept.
std::string rewrite(const File& file, const std::map<std::size_t, std::string>& replace);

}  // namespace cases
