// The dbt project reader on a project written from the input: pieces separated by NUL bytes,
// the first the text of dbt_project.yml, then pairs of a relative path and its file's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/json_writer.hpp"
#include "engine/dbt/parser.hpp"
#include "harness.hpp"

namespace fs = std::filesystem;

namespace {

fs::path project_dir() {
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "ql-fuzz-dbt-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    return fs::path(tmpl);
  }();
  return dir;
}

// Paths stay inside the project: plain names of a few characters per level, no dot levels.
std::string safe_path(std::string_view raw) {
  std::string out;
  for (char c : raw.substr(0, 64)) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '/';
    if (ok) out += c;
  }
  std::string clean;
  std::size_t start = 0;
  while (start <= out.size()) {
    std::size_t end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    std::string part = out.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") clean += (clean.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return clean;
}

void write_file(const fs::path& p, std::string_view text) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

int quorlane::fuzz::run_dbt(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (pieces.size() < 33) {
    const std::size_t end = input.find('\0', start);
    pieces.push_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const fs::path dir = project_dir();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
  write_file(dir / "dbt_project.yml", pieces[0]);
  for (std::size_t i = 1; i + 1 < pieces.size(); i += 2) {
    const std::string rel = safe_path(pieces[i]);
    if (rel.empty() || rel == "dbt_project.yml") continue;
    if (fs::is_directory(dir / rel, ec)) continue;
    write_file(dir / rel, pieces[i + 1]);
  }
  auto result = quorlane::dbt::parse_project(dir.string());
  if (result) quorlane::fuzz::result_is_text(*result);
  return 0;
}
