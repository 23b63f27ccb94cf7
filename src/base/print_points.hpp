// Developer print hooks: which named steps of a pipeline print their input or output to
// stderr. A variable holds "all" or names separated by commas ("a,b"); it is read once by
// each pipeline that offers hooks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlane::base {

class PrintPoints {
 public:
  // "" selects nothing, "all" everything; otherwise names separated by commas (blanks ignored).
  static PrintPoints parse(std::string_view names);
  // The points named by an environment variable; a name for which `known` is false is
  // reported on stderr.
  static PrintPoints from_env(const char* variable, bool (*known)(std::string_view name));
  bool empty() const noexcept { return !all_ && names_.empty(); }
  bool wants(std::string_view name) const noexcept;
  const std::vector<std::string>& names() const noexcept { return names_; }

 private:
  bool all_ = false;
  std::vector<std::string> names_;
};

// Writes "-- <when> <name>", a line break, the body and a line break to stderr in one write,
// so that blocks from several threads do not interleave.
void print_block(std::string_view when, std::string_view name, std::string_view body);

}  // namespace quorlane::base
