#include "engine/rules/tags/tagger.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/rules/tags/rule_checks.hpp"
#include "sql/pipeline/dialect_ops.hpp"
#include "sql/worker.hpp"

namespace quorlane::rules::tags {
namespace {

enum class Reads : std::uint8_t { Text, Statement };

struct TagRule {
  std::string_view name;
  Reads reads;
  bool (*check)(const TagInput&, Reports&);
};

constexpr TagRule kTags[] = {
#define QL_TAG_RULE(name, reads, check) {#name, Reads::reads, &check_##check},
#include "engine/rules/tags/tags.def"
#undef QL_TAG_RULE
};

constexpr std::array<std::string_view, std::size(kTags)> kNames = [] {
  std::array<std::string_view, std::size(kTags)> names{};
  for (std::size_t i = 0; i < std::size(kTags); ++i) names[i] = kTags[i].name;
  return names;
}();

// The parser and the walks recurse as deep as the text nests.
constexpr std::size_t kAnalysisStack = std::size_t{32} << 20;

bool skipped(const TagRule& rule, std::span<const std::string> skip) {
  return std::any_of(skip.begin(), skip.end(), [&](const std::string& s) { return s == rule.name; });
}

TagResult run(const TagRule& rule, const TagInput& in) {
  Reports reports;
  const bool triggered = rule.check(in, reports);
  return TagResult{rule.name, triggered, std::move(reports).take()};
}

}  // namespace

std::span<const std::string_view> tag_names() { return kNames; }

TagAnalysis evaluate_tags(std::string_view sql, vernatic::DialectType dialect, std::span<const std::string> skip,
                          TagOptions options) {
  TagAnalysis analysis;
  for (const TagRule& rule : kTags)
    if (rule.reads == Reads::Text && !skipped(rule, skip))
      analysis.results.push_back(run(rule, TagInput{sql, dialect, nullptr, options.spans}));

  std::vector<TagResult> statement_tags;
  for (const TagRule& rule : kTags)
    if (rule.reads == Reads::Statement && !skipped(rule, skip)) statement_tags.push_back(TagResult{rule.name, false, {}});
  auto finish = [&](bool parse_ok) {
    for (TagResult& r : statement_tags) analysis.results.push_back(std::move(r));
    analysis.parse_ok = parse_ok;
    return std::move(analysis);
  };

  auto statements = vernatic::parse(vernatic::EngineDialect::build(dialect), sql);
  if (!statements) return finish(false);
  // A text of k semicolons holds at most k + 1 statements; the parser's extra ones are not looked at.
  const std::size_t limit =
      std::min<std::size_t>(static_cast<std::size_t>(std::count(sql.begin(), sql.end(), ';')) + 1, statements->size());
  for (std::size_t i = 0; i < limit; ++i) {
    TagInput in{sql, dialect, &(*statements)[i], options.spans};
    in.keyed_aggregates = options.keyed_aggregates;
    in.folded_matches = options.folded_matches;
    in.cast_join_keys = options.cast_join_keys;
    std::size_t slot = 0;
    for (const TagRule& rule : kTags) {
      if (rule.reads != Reads::Statement || skipped(rule, skip)) continue;
      TagResult r = run(rule, in);
      // The last statement that triggers a tag is the one it reports.
      if (r.triggered) statement_tags[slot] = std::move(r);
      ++slot;
    }
  }
  return finish(true);
}

TagAnalysis run_tag_rules(std::string_view sql, vernatic::DialectType dialect, std::span<const std::string> skip,
                          TagOptions options) {
  // A stack the calling thread keeps gives the same room as a thread of its own, without
  // starting one per call.
  auto done = vernatic::run_on_worker_stack(kAnalysisStack, [&] { return evaluate_tags(sql, dialect, skip, options); });
  if (!done) return TagAnalysis{};
  return std::move(*done);
}

}  // namespace quorlane::rules::tags
