// One entry call's input: its text, its schema, and what the analyses read of them. Each
// (text, parser dialect) is parsed once, each prepared text is made once and each reading's
// scopes are built once, however many analyses of the call ask. Nothing outlives the call.
#pragma once

#include <forward_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/common/sql_dialect.hpp"
#include "engine/front/names.hpp"
#include "engine/front/scopes.hpp"
#include "engine/gsp/ast.hpp"
#include "engine/gsp/dialect.hpp"
#include "engine/gsp/error.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/schema/model.hpp"
#include "engine/text/source.hpp"

namespace quorlane::front {

using Statements = std::vector<gsp::Statement>;
using Reading = gsp::Result<Statements>;

class Front {
 public:
  // Whether later analyses of the call will read what this one reads. A front made for one
  // analysis alone (No) hands a caller that changes a reading the reading itself, not a copy.
  enum class Shared : bool { No, Yes };

  Front(std::string_view sql, const schema::SchemaDefinition* schema, Shared shared = Shared::Yes);
  // A further text of the same call, such as the second query of a comparison: the two share
  // their readings, so the same bytes in the same dialect are parsed once for both. It must not
  // outlive `sibling`.
  Front(std::string_view sql, Front& sibling);
  // The same, on another schema, such as the given one widened: a reading that took none of a
  // schema's columns is shared, one that did is made again on this front's schema.
  Front(std::string_view sql, const schema::SchemaDefinition* schema, Front& sibling);
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;

  std::string_view sql() const { return sql_; }
  // The schema of the call; an empty one when the call has none.
  const schema::SchemaDefinition& schema() const;

  // The call's text in one parser dialect.
  const Reading& statements(gsp::Dialect d) { return read(sql_, d); }
  // The first dialect of the chain that reads the text; failing all, the last one's error.
  const Reading& statements_first_of(std::span<const gsp::Dialect> chain) { return read_first_of(sql_, chain); }
  // Any text of the call (a prepared text, a printed one), under the same cache.
  const Reading& read(std::string_view text, gsp::Dialect d);
  const Reading& read_first_of(std::string_view text, std::span<const gsp::Dialect> chain);
  // A reading for a caller that changes the statements: a copy of the kept one, or on a front
  // that is not shared, the reading itself, which the front then no longer holds.
  Reading read_to_change(std::string_view text, gsp::Dialect d);

  // The prepared texts, in the order the normaliser makes them.
  // INTERVAL arithmetic parenthesised; the call's text when nothing changed.
  std::string_view interval_text();
  // The interval text read (generic, PostgreSQL, DuckDB, then `also`), its aggregate FILTER
  // clauses removed and printed again; nothing when no reader reads it or it has no FILTER.
  const std::optional<std::string>& without_filters(std::optional<gsp::Dialect> also = std::nullopt);
  // The interval text with each statement the general parser keeps whole but that runs a query
  // standing as that query, as `d` reads it (COPY (q) TO ... is q, COPY t (a, b) TO ... is SELECT
  // a, b FROM t, DECLARE c CURSOR FOR q and PREPARE s AS q are q, SET @v = e is SELECT e), each
  // other statement printed from that reading: what the analyses of reads take it to read. The
  // interval text when it holds no such statement.
  std::string_view queries_run_text(gsp::Dialect d);
  // What the validator parses in `dialect`: the interval text through the dialect's passes and
  // the schema rewrites.
  std::string_view validation_text(SqlDialect dialect);

  // The scopes of the call's text (or another text of the call) as read in `d`; none when it
  // does not read there.
  const Scopes* scopes(gsp::Dialect d, ScopeStyle style = ScopeStyle::Full) { return scopes_of(sql_, d, style); }
  const Scopes* scopes_of(std::string_view text, gsp::Dialect d, ScopeStyle style = ScopeStyle::Full);

 private:
  // The readings of every text of the call, shared by its fronts. The lists keep each entry
  // where it is while more are added, so that the references handed out stay good.
  struct Store {
    struct Entry {
      std::string text;
      gsp::Dialect dialect;
      Reading reading;
      // The schema whose columns the reading took; none where it took none.
      const schema::SchemaDefinition* schema;
    };
    struct ScopeEntry {
      const Reading* reading;
      ScopeStyle style;
      std::unique_ptr<Scopes> scopes;
      const schema::SchemaDefinition* schema;
    };
    std::forward_list<Entry> readings;
    std::forward_list<ScopeEntry> scopes;
  };

  Store::Entry* find(std::string_view text, gsp::Dialect d);
  // How the text is read: where its client batches end, for the call's own text.
  gsp::ParseOptions options_for(std::string_view text) const;
  // The text as `d` reads it, each bare call the engine reads as a column of its FROM items
  // read as that column; whether the schema's columns were asked.
  Reading parse(std::string_view text, gsp::Dialect d, bool* took_schema = nullptr) const;

  // The offsets of the ';' each line ending a client batch is written as (made before batches_).
  std::vector<std::uint32_t> batch_ends_;
  // The text with each line that ends a client batch (GO) read as the ';' it is, in a dialect
  // whose scripts have them; empty where the text is read as given.
  std::string batches_;
  std::string_view sql_;
  const schema::SchemaDefinition* schema_;
  // The schema's tables are found by one index for the whole call.
  SchemaHold hold_;
  Shared shared_;
  Store own_;
  Store* store_;
  // The prepared texts of this front's text, each made on first use.
  std::optional<std::optional<std::string>> interval_;
  std::forward_list<std::pair<std::optional<gsp::Dialect>, std::optional<std::string>>> without_filters_;
  std::forward_list<std::pair<SqlDialect, std::string>> validation_;
  std::forward_list<std::pair<gsp::Dialect, std::optional<std::string>>> queries_run_;
};

// How `d` writes its strings and comments, for a reading of a text into its regions: the same
// lexing as the parser's, so that no cut of the text sees a comment where `d` runs code.
text::Lexicon lexicon_of(gsp::Dialect d);

}  // namespace quorlane::front
