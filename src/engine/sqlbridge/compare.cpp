#include "engine/sqlbridge/compare.hpp"

#include <string>
#include <utility>
#include <vector>

#include "engine/common/sql_regions.hpp"
#include "sql/ast/ast.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/pipeline/diff.hpp"
#include "sql/pipeline/schedule.hpp"
#include "sql/worker.hpp"

namespace quorlane::sqlbridge {

namespace {

constexpr std::size_t kComparisonStack = std::size_t{32} << 20;

using vernatic::diff::DiffEdit;
using vernatic::diff::DiffEditKind;

// A node as SQL in the dialect, one line; a node the dialect cannot write is named by its kind.
std::string sql_of(const vernatic::SharedNode& n, vernatic::DialectType d) {
  if (!n) return std::string();
  std::string text = vernatic::generate_or_empty(*n, d);
  if (text.empty()) text = vernatic::generate_or_empty(*n, vernatic::DialectType::Generic);
  if (text.empty()) return "(" + std::string(vernatic::debug_string(n->kind())) + ")";
  return text;
}

// The SQL with its comments left out: a comment never changes what a query means.
std::string without_comments(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  common::for_each_literal_or_comment(text, [&](std::size_t from, std::size_t to) {
    if (text[from] == '\'') return;
    out.append(text, at, from - at);
    at = to;
  });
  out.append(text, at, std::string::npos);
  std::string squeezed;
  for (char c : out)
    if (!(c == ' ' && (squeezed.empty() || squeezed.back() == ' '))) squeezed += c;
  while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
  return squeezed;
}

struct Edit {
  DiffEditKind kind;
  std::string first, second;  // as SQL, comments left out
  bool dropped = false;
};

// Edits that change nothing a reader sees go: a removal and an insertion of the same SQL (a
// comment or layout moved), a pair whose two sides read the same unless the same SQL was also
// inserted (a list item taken for the copy a new clause holds).
std::vector<Edit> visible_edits(const std::vector<DiffEdit>& edits, vernatic::DialectType d) {
  std::vector<Edit> out;
  for (const DiffEdit& e : edits) {
    if (e.kind == DiffEditKind::Unchanged) continue;
    out.push_back({e.kind, without_comments(sql_of(e.first, d)), without_comments(sql_of(e.second, d))});
  }
  auto drop_one = [&](DiffEditKind kind, const std::string& text, bool first_side) {
    for (Edit& o : out)
      if (!o.dropped && o.kind == kind && (first_side ? o.first : o.second) == text) {
        o.dropped = true;
        return true;
      }
    return false;
  };
  for (Edit& e : out) {
    if (e.dropped) continue;
    if (e.kind == DiffEditKind::Remove) {
      e.dropped = true;
      if (!drop_one(DiffEditKind::Insert, e.first, false)) e.dropped = false;
    } else if ((e.kind == DiffEditKind::Update || e.kind == DiffEditKind::Move) && e.first == e.second) {
      if (e.kind == DiffEditKind::Update)
        e.dropped = true;
      else if (drop_one(DiffEditKind::Insert, e.second, false))
        e.dropped = true;
    }
  }
  std::erase_if(out, [](const Edit& e) { return e.dropped; });
  return out;
}

DiffEntry entry(const Edit& edit) {
  switch (edit.kind) {
    case DiffEditKind::Insert: return {"insert", "Added: " + edit.second};
    case DiffEditKind::Remove: return {"remove", "Removed: " + edit.first};
    case DiffEditKind::Move: return {"move", "Moved: " + edit.first + " -> " + edit.second};
    case DiffEditKind::Update: return {"update", "Changed: " + edit.first + " -> " + edit.second};
    case DiffEditKind::Unchanged: break;
  }
  return {"keep", "Unchanged"};
}

}  // namespace

Compared compare_syntax_trees(std::string_view left_sql, std::string_view right_sql, SqlDialect dialect) {
  const vernatic::DialectType d = to_dialect_type(dialect);
  auto left = vernatic::lib::parse_one(left_sql, d);
  if (!left) return base::unexpected("Left query: " + left.error().to_string());
  auto right = vernatic::lib::parse_one(right_sql, d);
  if (!right) return base::unexpected("Right query: " + right.error().to_string());
  vernatic::diff::DiffConfig config;
  config.text_threshold = 0.6;
  config.leaf_threshold = 0.6;
  config.render_dialect = vernatic::kNoDialect;
  CompareResult out;
  for (const Edit& edit : visible_edits(vernatic::diff::diff_trees(*left, *right, true, config), d))
    out.diffs.push_back(entry(edit));
  out.diff_count = out.diffs.size();
  out.identical = out.diffs.empty();
  return out;
}

Compared run_comparison_thread(std::string_view left_sql, std::string_view right_sql, SqlDialect dialect) {
  auto done = vernatic::run_on_worker(kComparisonStack, [left = std::string(left_sql), right = std::string(right_sql),
                                                         dialect] { return compare_syntax_trees(left, right, dialect); });
  if (done) return std::move(*done);
  return base::unexpected(done.error().message("failed to spawn comparison thread: {}", "comparison thread panicked"));
}

}  // namespace quorlane::sqlbridge
