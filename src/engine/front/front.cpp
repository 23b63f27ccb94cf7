#include "engine/front/front.hpp"

#include <algorithm>
#include <set>

#include "engine/front/calls.hpp"
#include "engine/front/kept.hpp"
#include "engine/front/kinds.hpp"
#include "engine/gsp/parser.hpp"
#include "engine/gsp/printer.hpp"
#include "engine/textnorm/interval.hpp"
#include "engine/textnorm/normalize.hpp"

namespace quorlane::front {

namespace {

const schema::SchemaDefinition& no_schema() {
  static const schema::SchemaDefinition empty;
  return empty;
}

}  // namespace

namespace {

// `sql` with each GO [count] line that ends a batch written as a ';' and blanks, byte for byte, so
// that every reading ends the statement there and each offset stays; empty where none stands.
// `ends` takes the offsets of those ';': the general parser ends there any block a statement holds.
std::string batches_ended(std::string_view sql, const schema::SchemaDefinition* schema, std::vector<std::uint32_t>& ends) {
  if (!schema || !gsp::batches_end_at_go(schema->dialect)) return {};
  const gsp::Dialect d = gsp::dialect_for_ddl(schema->dialect);
  const auto tokens = gsp::tokenize(sql, d);
  if (!tokens) return {};
  std::string out;
  for (const gsp::Token& t : *tokens) {
    if (!t.is_punct(';') || sql[t.offset] == ';') continue;
    if (out.empty()) out = std::string(sql);
    out[t.offset] = ';';
    ends.push_back(t.offset);
    for (std::size_t i = t.offset + 1; i < out.size() && out[i] != '\n' && out[i] != '\r' && out[i] != '-'; ++i)
      out[i] = out[i] == '\t' ? '\t' : ' ';
  }
  return out;
}

}  // namespace

Front::Front(std::string_view sql, const schema::SchemaDefinition* schema, Shared shared)
    : batches_(batches_ended(sql, schema, batch_ends_)), sql_(batches_.empty() ? sql : std::string_view(batches_)), schema_(schema),
      hold_(schema), shared_(shared), store_(&own_) {}

Front::Front(std::string_view sql, Front& sibling)
    : sql_(sql), schema_(sibling.schema_), hold_(schema_), shared_(Shared::Yes), store_(sibling.store_) {}

Front::Front(std::string_view sql, const schema::SchemaDefinition* schema, Front& sibling)
    : batches_(batches_ended(sql, schema, batch_ends_)), sql_(batches_.empty() ? sql : std::string_view(batches_)), schema_(schema),
      hold_(schema), shared_(Shared::Yes), store_(sibling.store_) {}

const schema::SchemaDefinition& Front::schema() const { return schema_ ? *schema_ : no_schema(); }

Front::Store::Entry* Front::find(std::string_view text, gsp::Dialect d) {
  for (auto& e : store_->readings)
    if (e.dialect == d && e.text == text && (!e.schema || e.schema == schema_)) return &e;
  return nullptr;
}

Reading Front::parse(std::string_view text, gsp::Dialect d, bool* took_schema) const {
  Reading r = gsp::parse_statements(text, d, options_for(text));
  const bool took = r && schema_ && read_column_first_calls(*r, *schema_, d);
  if (took_schema) *took_schema = took;
  return r;
}

const Reading& Front::read(std::string_view text, gsp::Dialect d) {
  if (Store::Entry* e = find(text, d)) return e->reading;
  bool took = false;
  Reading r = parse(text, d, &took);
  return store_->readings.emplace_front(Store::Entry{std::string(text), d, std::move(r), took ? schema_ : nullptr})
      .reading;
}

Reading Front::read_to_change(std::string_view text, gsp::Dialect d) {
  if (shared_ == Shared::Yes) return read(text, d);
  if (Store::Entry* e = find(text, d)) {
    Reading out = std::move(e->reading);
    store_->readings.remove_if([&](const Store::Entry& x) { return &x == e; });
    return out;
  }
  return parse(text, d);
}

gsp::ParseOptions Front::options_for(std::string_view text) const {
  gsp::ParseOptions o;
  if (!batch_ends_.empty() && text == sql_) o.batch_ends = batch_ends_;
  o.equals_alias = schema_ && gsp::settings(gsp::dialect_for_ddl(schema_->dialect)).equals_alias;
  return o;
}

const Reading& Front::read_first_of(std::string_view text, std::span<const gsp::Dialect> chain) {
  const Reading* last = nullptr;
  for (gsp::Dialect d : chain) {
    last = &read(text, d);
    if (*last) return *last;
  }
  if (last) return *last;
  static const Reading none = base::unexpected(
      gsp::ParseError{gsp::ParseError::Kind::Syntax, "no dialect to parse with at line 1, column 1", 1, 1});
  return none;
}

std::string_view Front::interval_text() {
  if (!interval_)
    interval_ = textnorm::normalize_interval_text(
        sql_, schema_ ? lexicon_of(gsp::dialect_for_queries(schema_->dialect)) : text::Lexicon{});
  return *interval_ ? std::string_view(**interval_) : sql_;
}

const std::optional<std::string>& Front::without_filters(std::optional<gsp::Dialect> also) {
  for (const auto& [key, text] : without_filters_)
    if (key == also) return text;
  const std::string_view text = interval_text();
  std::optional<std::string> out;
  if (textnorm::may_hold_filter(text)) {
    const Reading* r = &read_first_of(text, gsp::kAnyDialectChain);
    if (!*r && also && std::find(gsp::kAnyDialectChain.begin(), gsp::kAnyDialectChain.end(), *also) ==
                           gsp::kAnyDialectChain.end())
      r = &read(text, *also);
    if (*r) out = textnorm::print_without_filters(**r);
  }
  return without_filters_.emplace_front(also, std::move(out)).second;
}

namespace {

// A kept statement's run text may hold kept statements of its own (a block that PREPAREs, a body
// that CALLs), which run in their turn; past this depth the text is left as written.
constexpr int kRunDepth = 16;

// `statements` joined as the queries they run, with what each runs read the same way; nothing
// where none runs a query. `procedures` are the procedures made so far, in the text's order;
// `read` the bodies read so far: a call inside a body of one read already (itself, or one called
// before) runs what was read there, so that calls calling each other are read once, not over and over.
std::optional<std::string> queries_run(const Statements& statements, gsp::Dialect d,
                                       std::vector<CreatedRoutine>& procedures, std::set<std::string>& read,
                                       int depth) {
  bool runs = false;
  std::string joined;
  // After a rollback a routine replaced or renamed may stand as it was made.
  const bool undoable = rolls_back(statements, d);
  // A line comment closing a run text ends at a line break, before the statements are parted.
  for (std::size_t at = 0; at < statements.size(); ++at) {
    const gsp::Statement& s = statements[at];
    std::optional<std::string> query;
    if (const auto* o = s.as<gsp::OtherStatement>()) {
      // A statement prepared and dropped before anything runs it reads nothing.
      if (!prepared_runs_never(statements, at, d)) query = query_run_by(o->keyword, o->rest, d);
      // A trigger, rule or event reads what its body reads, whenever it fires.
      if (auto fired = fired_body(o->keyword, o->rest, d); fired && fired->body && !fired->body->empty())
        query = fired->body;
      if (auto made = routine_created(o->keyword, o->rest, d); made && made->procedure) {
        made->undoable = undoable;
        procedures.push_back(std::move(*made));
      }
      for (auto& gone : routines_dropped(o->keyword, o->rest, d))
        if (gone.procedure) {
          gone.undoable = undoable;
          procedures.push_back(std::move(gone));
        }
      if (const auto moved = routine_moved(o->keyword, o->rest, d)) move_routines(procedures, *moved, undoable);
      // Each overload the call may run is read; one without a body is refused where it is run.
      if (auto call = procedure_run(o->keyword, o->rest, d); call && !call->name.empty()) {
        std::string bodies;
        bool fresh = depth == 0;
        for (const CreatedRoutine* p : routines_called(procedures, call->name, true, call->schema))
          if (p->body) {
            bodies += (bodies.empty() ? "" : "\n;\n") + *p->body;
            fresh = read.insert(p->name + '\0' + p->schema + '\0' + *p->body).second || fresh;
          }
        if (!bodies.empty() && fresh) query = std::move(bodies);
        else if (!bodies.empty()) query.reset();
      }
    } else if (const auto* e = s.as<gsp::Explain>(); e && e->statement && explain_runs(*e)) {
      // EXPLAIN ANALYZE runs the statement it describes, and so reads what that statement reads.
      query = gsp::to_sql(*e->statement);
    }
    // What it runs may itself prepare, call or open a block.
    if (query && depth < kRunDepth)
      if (const auto inner = gsp::parse_statements(*query, d))
        if (auto deeper = queries_run(*inner, d, procedures, read, depth + 1)) query = std::move(deeper);
    runs = runs || query.has_value();
    joined += (joined.empty() ? "" : "\n;\n") + (query ? *query : gsp::to_sql(s));
  }
  if (!runs) return std::nullopt;
  return joined;
}

}  // namespace

std::string_view Front::queries_run_text(gsp::Dialect d) {
  const std::string_view text = interval_text();
  for (const auto& [key, copy] : queries_run_)
    if (key == d) return copy ? std::string_view(*copy) : text;
  std::optional<std::string> out;
  if (const Reading& r = read(text, d)) {
    // A procedure the text makes runs its statements where the text calls it.
    std::vector<CreatedRoutine> procedures;
    std::set<std::string> read;
    out = queries_run(*r, d, procedures, read, 0);
  }
  const auto& kept = queries_run_.emplace_front(d, std::move(out)).second;
  return kept ? std::string_view(*kept) : text;
}

std::string_view Front::validation_text(SqlDialect dialect) {
  for (const auto& [key, text] : validation_)
    if (key == dialect) return text;
  // An aggregate's FILTER is planned: it decides the rows the aggregate reads, so a plan without it
  // answers another question.
  return validation_.emplace_front(dialect, textnorm::normalize_for_validation(interval_text(), dialect, schema().tables))
      .second;
}

const Scopes* Front::scopes_of(std::string_view text, gsp::Dialect d, ScopeStyle style) {
  const Reading& r = read(text, d);
  if (!r) return nullptr;
  for (const auto& e : store_->scopes)
    if (e.reading == &r && e.style == style && e.schema == schema_) return e.scopes.get();
  return store_->scopes
      .emplace_front(Store::ScopeEntry{&r, style, std::make_unique<Scopes>(*r, schema(), style), schema_})
      .scopes.get();
}

text::Lexicon lexicon_of(gsp::Dialect d) {
  const gsp::DialectSettings& s = gsp::settings(d);
  return {.backslash_escapes = s.backslash_escape,
          .dash_comment_needs_blank = s.dash_comment_needs_blank,
          .carriage_return_ends_comment = s.carriage_return_ends_comment,
          .escape_string_prefix = s.escape_string_prefix,
          .raw_string_prefix = s.prefixed_raw_string,
          .hash_comments = s.hash_comment,
          .nested_comments = s.nested_comments};
}

}  // namespace quorlane::front
