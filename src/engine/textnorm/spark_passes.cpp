// The Hive, Spark and Databricks passes of the driver's share: IREGEXP, Hive intervals,
// casts to ROW, TRANSFORM ... USING, IGNORE NULLS and NATURAL CROSS JOIN.
#include "engine/textnorm/driver.hpp"
#include "engine/textnorm/pass_support.hpp"
#include "engine/textnorm/shared_steps.hpp"

namespace quorlane::textnorm {

using namespace text;

std::vector<Span> ignore_nulls_spans(const Source& src) {
  std::vector<Span> spans;
  const auto& w = src.words();
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (words_are(src, i, {"ignore", "nulls"})) spans.push_back({w[i].start, w[i + 1].end});
  return spans;
}

std::vector<Replacement> iregexp_replacements(const Source& src) {
  std::vector<Replacement> edits;
  for (const WordToken& w : src.words())
    if (w.word() == "iregexp") edits.push_back({w.start, w.end, "RLIKE"});
  return edits;
}

namespace passes {
namespace {

// After a closed literal at `quote`: YEAR TO MONTH (or MONTHS), each word after white
// space; the end of the last one.
std::optional<std::size_t> year_to_month_after(const Source& src, std::size_t quote) {
  const std::string_view t = src.text();
  const auto end = skip_string_literal(src, quote);
  if (!end) return std::nullopt;
  std::size_t p = *end;
  for (std::string_view want : {"year", "to", "month"}) {
    const auto at = skip_whitespace(t, p);
    const auto id = at ? read_identifier(t, *at) : std::nullopt;
    if (!id) return std::nullopt;
    const std::string_view word = src.slice(*id);
    const bool ok = equals_ignore_case(word, want) || (want == "month" && equals_ignore_case(word, "months"));
    if (!ok) return std::nullopt;
    p = id->end;
  }
  return p;
}

PassResult strip_ignore_nulls(const Source& src) { return without(src, src.text(), ignore_nulls_spans(src)); }

}  // namespace

PassResult rewrite_rlike_operators(const Source& src) { return edited(src, src.text(), iregexp_replacements(src)); }

PassResult rewrite_hive_intervals(const Source& src) {
  // Three phases, each on the text the one before left; a phase that changes nothing
  // hands on the text it was given, already read.
  std::optional<std::string> text;
  std::optional<Source> read;
  auto current = [&]() -> const Source& { return read ? *read : src; };
  auto phase = [&](std::vector<Replacement> edits) {
    if (edits.empty()) return;
    text = apply_replacements(current().text(), edits);
    read.emplace(*text);
  };
  // Year-to-month literals without INTERVAL before them.
  // The regions come in text order, so the words before each are counted by walking on
  // rather than searched for afresh.
  std::vector<Replacement> edits;
  const auto& words = src.words();
  std::size_t before = 0;  // the words that end at or before the region
  for (const Region& r : src.regions()) {
    if (r.kind != RegionKind::SingleQuoted) continue;
    while (before < words.size() && words[before].end <= r.start) ++before;
    if (before > 0 && words[before - 1].word() == "interval") continue;
    if (const auto end = year_to_month_after(src, r.start)) edits.push_back({r.start, *end, "INTERVAL '1' YEAR"});
  }
  phase(std::move(edits));
  // The same after INTERVAL.
  edits.clear();
  for (const WordToken& w : current().words()) {
    if (w.word() != "interval") continue;
    const auto quote = skip_whitespace(current().text(), w.end);
    if (!quote || current()[*quote] != '\'') continue;
    if (const auto end = year_to_month_after(current(), *quote)) edits.push_back({*quote, *end, "'1' YEAR"});
  }
  phase(std::move(edits));
  edits.clear();
  for (const WordToken& w : current().words())
    if (w.word() == "nano") edits.push_back({w.start, w.end, "NANOSECOND"});
  phase(std::move(edits));
  return text ? std::move(*text) : unchanged(src);
}

PassResult rewrite_cast_row(const Source& src) {
  const std::string_view t = src.text();
  const auto& w = src.words();
  std::vector<Replacement> edits;
  // Only the first AS of the cast's own level is looked at.
  for_each_cast_with_as(src, [&](std::size_t cast, const Group& g, const std::vector<std::size_t>& as) {
    const WordToken& a = w[as.front()];
    const auto at = skip_whitespace(t, a.end);
    const auto type = at ? read_identifier(t, *at) : std::nullopt;
    if (type && equals_ignore_case(src.slice(*type), "row"))
      edits.push_back({w[cast].start, g.close + 1,
                       "quorlane_cast_row(" + std::string(trim(src.slice(g.open + 1, a.start))) + ")"});
  });
  return edited(src, t, edits);
}

PassResult strip_transform_using_clause(const Source& src) {
  const auto& w = src.words();
  std::vector<Replacement> edits;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].word() != "transform") continue;
    const auto g = group_after(src, w[i].end);
    if (!g) continue;
    const std::size_t p = g->close + 1;
    const std::size_t depth = src.depth_at(p);
    for (std::size_t k = src.first_word_from(p); k < w.size(); ++k) {
      if (w[k].depth < depth) break;  // left the query that holds the TRANSFORM
      if (w[k].word() != "from" || w[k].depth != depth) continue;
      if (!is_all_whitespace(src.slice(p, w[k].start))) edits.push_back({p, w[k].start, " "});
      break;
    }
  }
  return edited(src, src.text(), edits);
}

PassResult strip_ignore_nulls_spark(const Source& src) { return strip_ignore_nulls(src); }
PassResult strip_postgres_ignore_nulls_args(const Source& src) { return strip_ignore_nulls(src); }
PassResult strip_ignore_nulls_redshift(const Source& src) { return strip_ignore_nulls(src); }

PassResult rewrite_natural_cross_join(const Source& src) {
  return without(src, src.text(), natural_cross_join_spans(src));
}

}  // namespace passes
}  // namespace quorlane::textnorm
