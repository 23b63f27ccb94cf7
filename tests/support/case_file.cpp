/*
 * Turns case-file text into Case records and turns changed expected text back into file text.
 * parse splits the text into lines and walks them with one forward index, stopping at the first
 * fault. read and read_dir feed it from disk. Each case keeps the half-open line range of its
 * expected block, and rewrite relies on those ranges and on the stored lines to replace blocks
 * while copying the rest.
 */
#include "case_file.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace cases {
namespace {

constexpr std::string_view kSeparator = "----";

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// A carriage return counts as blank here, while words splits only at spaces and tabs.
bool blank(std::string_view s) { return s.find_first_not_of(" \t\r") == std::string_view::npos; }

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    // Trailing blanks leave j equal to i, so no empty word is added: "  a  b " gives "a" and "b".
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Hyphens may not stand at either end, but doubled inner ones pass, as in "a--b".
bool valid_id(std::string_view id) {
  if (id.empty() || id.front() == '-' || id.back() == '-') return false;
  for (char c : id)
    if (!(c == '-' || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Joins the half-open range without a final newline. An empty range and a single empty line both
// give "".
std::string join(const std::vector<std::string>& lines, std::size_t begin, std::size_t end) {
  std::string out;
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

quorlane::Expected<File, std::string> parse(std::string path, std::string_view text, const OpCheck& check) {
  File file;
  file.path = std::move(path);
  // Empty text counts as ending in a newline; rewrite adds none when there are no lines, so it
  // stays empty.
  file.final_newline = text.empty() || text.back() == '\n';
  {
    std::string_view rest = text;
    // Only one final newline goes, so "a\n" is one line and "a\n\n" is two. The test below looks
    // at text, not rest, so that "\n" still gives one empty line.
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    if (!text.empty()) {
      while (true) {
        const std::size_t nl = rest.find('\n');
        file.lines.emplace_back(rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
      }
    }
  }
  const std::vector<std::string>& lines = file.lines;
  const std::size_t n = lines.size();
  auto fail = [&](std::size_t line, const std::string& message) {
    return quorlane::unexpected(file.path + ":" + std::to_string(line + 1) + ": " + message);
  };

  std::set<std::string> ids;
  std::size_t i = 0;
  while (i < n) {
    // Comments are skipped only between cases; inside an input or expected block a "#" line is
    // kept as text.
    if (blank(lines[i]) || starts_with(lines[i], "#")) {
      ++i;
      continue;
    }
    if (!starts_with(lines[i], "case ")) return fail(i, "a case starts with \"case <id>\"");
    Case c;
    c.line = i + 1;
    const auto id_words = words(std::string_view(lines[i]).substr(5));
    if (id_words.size() != 1 || !valid_id(id_words[0]))
      return fail(i, "a case id is one word of a-z, 0-9 and inner hyphens");
    c.id = id_words[0];
    if (!ids.insert(c.id).second) return fail(i, "case " + c.id + " is defined twice");
    ++i;

    // The prefix includes the space, so a bare "pending" is read as the operation line instead.
    if (i < n && starts_with(lines[i], "pending ")) {
      const std::string_view reason = std::string_view(lines[i]).substr(8);
      if (blank(reason)) return fail(i, "pending needs a reason");
      c.pending = std::string(reason);
      ++i;
    }

    // The fault names the line before, since i may already be past the end; the case line
    // guarantees there is one.
    if (i >= n || words(lines[i]).empty()) return fail(i - 1, "case " + c.id + " has no operation");
    c.op = words(lines[i]);
    c.op_line = i + 1;
    // The check is optional, and it is handed at least one word, because an empty operation line
    // was refused above.
    if (check)
      if (auto refused = check(c.op)) return fail(i, *refused);
    ++i;

    // The input runs to the first line that is exactly the separator, blank lines included.
    const std::size_t input_begin = i;
    while (i < n && lines[i] != kSeparator) ++i;
    if (i >= n) return fail(input_begin - 1, "case " + c.id + " has no \"----\" after its input");
    c.input = join(lines, input_begin, i);
    c.block_begin = i;
    ++i;

    if (i < n && lines[i] == kSeparator) {
      // The long form, for expected text with blank lines: it ends at a second pair of separators.
      ++i;
      const std::size_t body = i;
      while (i + 1 < n && !(lines[i] == kSeparator && lines[i + 1] == kSeparator)) ++i;
      if (i + 1 >= n) return fail(c.block_begin, "case " + c.id + " opens a \"----\" pair that is never closed");
      c.expected = join(lines, body, i);
      i += 2;
    } else {
      // The blank line that ends the short form stays outside the block, so rewrite keeps it.
      // Without one, a following "case" line would be taken as expected text.
      const std::size_t body = i;
      while (i < n && !blank(lines[i])) ++i;
      c.expected = join(lines, body, i);
    }
    c.block_end = i;
    file.cases.push_back(std::move(c));
  }
  return file;
}

quorlane::Expected<std::string, std::string> read_text(const std::string& path) {
  // Binary mode keeps line endings as they are on disk.
  std::ifstream in(path, std::ios::binary);
  if (!in) return quorlane::unexpected(path + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

quorlane::Expected<File, std::string> read(const std::string& path, const OpCheck& check) {
  auto text = read_text(path);
  if (!text) return quorlane::unexpected(text.error());
  return parse(path, *text, check);
}

quorlane::Expected<std::vector<File>, std::string> read_dir(const std::string& dir, std::string_view ext,
                                                            const OpCheck& check) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ext) paths.push_back(e.path().string());
  // A directory that cannot be opened gives an end iterator, so the loop adds nothing and the
  // error is seen here.
  if (ec) return quorlane::unexpected(dir + ": cannot be read");
  // Directory order is unspecified; sorting fixes both the order of the files and which fault is
  // reported first.
  std::sort(paths.begin(), paths.end());
  std::vector<File> files;
  // parse finds duplicates within one file; this set finds them across files.
  std::set<std::string> ids;
  for (const std::string& path : paths) {
    auto file = read(path, check);
    if (!file) return quorlane::unexpected(file.error());
    for (const Case& c : file->cases)
      if (!ids.insert(c.id).second)
        return quorlane::unexpected(file->path + ":" + std::to_string(c.line) + ": case " + c.id +
                                    " is defined in another file too");
    files.push_back(std::move(*file));
  }
  return files;
}

// Writes the form that parse reads. Empty text gives one separator alone, while "a\n" has an empty
// second line and so takes the long form.
std::vector<std::string> expected_block(std::string_view text) {
  std::vector<std::string> body;
  bool long_form = false;
  if (!text.empty()) {
    std::string_view rest = text;
    while (true) {
      const std::size_t nl = rest.find('\n');
      body.emplace_back(rest.substr(0, nl));
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
    for (const std::string& line : body)
      if (blank(line) || line == kSeparator) long_form = true;
  }
  std::vector<std::string> out{std::string(kSeparator)};
  if (long_form) out.emplace_back(kSeparator);
  out.insert(out.end(), body.begin(), body.end());
  if (long_form) {
    out.emplace_back(kSeparator);
    out.emplace_back(kSeparator);
  }
  return out;
}

// The map yields indexes in ascending order, which is also the order of the blocks in the file, so
// next only moves forward. Each index must be below the number of cases, as it is not checked
// here.
std::string rewrite(const File& file, const std::map<std::size_t, std::string>& replace) {
  std::vector<std::string> out;
  std::size_t next = 0;
  for (const auto& [index, text] : replace) {
    const Case& c = file.cases[index];
    // Copies the untouched lines between the previous replaced block and this one, including cases
    // that are not in the map.
    out.insert(out.end(), file.lines.begin() + static_cast<std::ptrdiff_t>(next),
               file.lines.begin() + static_cast<std::ptrdiff_t>(c.block_begin));
    const std::vector<std::string> block = expected_block(text);
    out.insert(out.end(), block.begin(), block.end());
    next = c.block_end;
  }
  out.insert(out.end(), file.lines.begin() + static_cast<std::ptrdiff_t>(next), file.lines.end());
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i > 0) text += '\n';
    text += out[i];
  }
  if (file.final_newline && !out.empty()) text += '\n';
  return text;
}

}  // namespace cases
