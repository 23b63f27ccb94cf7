/*
 * Turns JSON text into a session specification or into the list of SQL answers from the host. The
 * text is first tokenized into a flat run of events, and a reader then walks them by index,
 * handing each field to the struct member it belongs to. A successful step yields the index just
 * past the value it read, and a failed one carries its error up unchanged. Once the value has been
 * read, the entry point also checks for a syntax error noted by the tokenizer. The name tables
 * serve both directions, from text to enum and back.
 */
#include "engine/data_parity/types.hpp"

#include <array>
#include <string>
#include <unordered_set>

#include "engine/data_parity/json_reader.hpp"

namespace quorlane::data_parity {
namespace {

using json::Kind;
using json::Reader;
using json::RecordKeys;
using json::Step;

// The index of a matched name is cast straight to the enum, so the order here must follow the
// enumerators: "joindiff" becomes the ParityAlgorithm with value 2.
constexpr std::array<std::string_view, 6> kAlgorithmNames = {"auto", "hashdiff", "joindiff", "profile", "recon", "cascade"};
constexpr std::array<std::string_view, 5> kColumnKindNames = {"numeric", "string", "temporal", "boolean", "other"};
constexpr std::array<std::string_view, 4> kRuleTypeNames = {"row_count_match", "sum_match", "distinct_count_match",
                                                            "custom_sql"};

// Declaration order decides the array form and which missing field is named first.
constexpr RecordKeys kSpecKeys{"struct SessionSpec",
                               "struct SessionSpec with 8 elements",
                               {"table1", "table2", "dialect1", "dialect2", "config", "profile_config", "recon_rules",
                                "cascade_config"},
                               8,
                               0b11111};
// The position of a name is the number `f` that the matching switch receives, so "table" arrives
// in table() as case 2. Moving a name means moving its case too.
constexpr RecordKeys kTableKeys{
    "struct TableRef", "struct TableRef with 4 elements", {"database", "schema", "table", "use_final"}, 4, 0b100};
constexpr RecordKeys kConfigKeys{"struct ReladiffConfig",
                                 "struct ReladiffConfig with 12 elements",
                                 {"algorithm", "bisection_factor", "bisection_threshold", "key_columns",
                                  "extra_columns", "update_column", "where_clause", "where_clause_table1",
                                  "where_clause_table2", "numeric_tolerance", "timestamp_tolerance_ms",
                                  "fingerprint_first"},
                                 12,
                                 0b1000};
constexpr RecordKeys kProfileKeys{"struct ProfileConfig",
                                  "struct ProfileConfig with 4 elements",
                                  {"columns", "numeric_tolerance", "count_tolerance", "sample_percent"},
                                  4,
                                  0};
constexpr RecordKeys kColumnSpecKeys{"struct ColumnSpec", "struct ColumnSpec with 2 elements", {"name", "kind"}, 2, 0b1};
constexpr RecordKeys kCascadeKeys{"struct CascadeConfig",
                                  "struct CascadeConfig with 4 elements",
                                  {"run_profile", "run_content", "profile_config", "stop_on_count_mismatch"},
                                  4,
                                  0};
// SumMatch and DistinctCountMatch both take one `column`; they have separate keys so that an error
// names the right variant.
constexpr RecordKeys kSumKeys{"struct variant ReconRule::SumMatch",
                              "struct variant ReconRule::SumMatch with 1 element",
                              {"column"},
                              1,
                              0b1};
constexpr RecordKeys kDistinctKeys{"struct variant ReconRule::DistinctCountMatch",
                                   "struct variant ReconRule::DistinctCountMatch with 1 element",
                                   {"column"},
                                   1,
                                   0b1};
constexpr RecordKeys kCustomKeys{"struct variant ReconRule::CustomSql",
                                 "struct variant ReconRule::CustomSql with 3 elements",
                                 {"sql1", "sql2", "label"},
                                 3,
                                 0b111};
constexpr RecordKeys kResponseKeys{
    "struct SqlResponse", "struct SqlResponse with 2 elements", {"id", "rows"}, 2, 0b11};

// Fills the caller's structs in place, so after a failure they may be half filled; read_document
// then returns the error and drops the struct.
class SpecReader {
 public:
  explicit SpecReader(Reader& r) : r_(r) {}

  Step spec(std::size_t i, SessionSpec& out) {
    return r_.record(i, kSpecKeys, [&](int f, std::size_t v) -> Step {
      switch (f) {
        case 0: return table(v, out.table1);
        case 1: return table(v, out.table2);
        case 2: return dialect(v, out.dialect1);
        case 3: return dialect(v, out.dialect2);
        case 4: return config(v, out.config);
        case 5: return opt(v, out.profile_config, [&](std::size_t w, ProfileConfig& p) { return profile(w, p); });
        case 6:
          // Null leaves the rules unset, while `[]` gives a present but empty list.
          return opt(v, out.recon_rules, [&](std::size_t w, std::vector<ReconRule>& rules) {
            return r_.list(w, [&](std::size_t e) -> Step {
              // The element is appended before it is read. The reference to it stays valid because
              // reading one rule adds nothing to this vector.
              rules.emplace_back();
              return rule(e, rules.back());
            });
          });
        default: return opt(v, out.cascade_config, [&](std::size_t w, CascadeConfig& c) { return cascade(w, c); });
      }
    });
  }

  // Each task is answered once: two answers to one id would leave the choice to chance.
  Step responses(std::size_t i, std::vector<SqlResponse>& out) {
    std::unordered_set<std::string> ids;
    return r_.list(i, [&](std::size_t e) -> Step {
      out.emplace_back();
      SqlResponse& resp = out.back();
      Step end = r_.record(e, kResponseKeys, [&](int f, std::size_t v) -> Step {
        if (f == 0) return r_.text(v, resp.id);
        return r_.list(v, [&](std::size_t row_i) -> Step {
          resp.rows.emplace_back();
          Row& row = resp.rows.back();
          return r_.list(row_i, [&](std::size_t cell_i) -> Step {
            // A null cell becomes an empty optional and "" a present empty text, so SQL NULL and
            // the empty string stay apart.
            row.emplace_back();
            return opt_text(cell_i, row.back());
          });
        });
      });
      // The check waits until the record is complete, since `id` may follow `rows` in the object.
      // A failed record keeps its own error because `end` is tested first. With ids a, b, a the
      // third record is refused, and the message stands at its end.
      if (end && !ids.insert(resp.id).second) return r_.fail(r_.value_end(e), "duplicate response id `" + resp.id + "`");
      return end;
    });
  }

 private:
  Step table(std::size_t i, TableRef& out) {
    return r_.record(i, kTableKeys, [&](int f, std::size_t v) -> Step {
      switch (f) {
        case 0: return opt_text(v, out.database);
        case 1: return opt_text(v, out.schema);
        case 2: return r_.text(v, out.table);
        default: return r_.boolean(v, out.use_final);
      }
    });
  }

  // The spellings every other entry point accepts (any letter case, the aliases); anything
  // else is refused with the list of names.
  Step dialect(std::size_t i, SqlDialect& out) {
    // The index is checked before the event is looked at, because truncated input can end here;
    // that case falls through to variant(), which reports it.
    if (i < r_.size() && r_.ev(i).kind == Kind::String)
      if (auto d = sql_dialect_from_spelling(r_.ev(i).s)) {
        out = *d;
        // A string is a single event, so the next value starts one further on.
        return i + 1;
      }
    // Reached when no spelling matched or the value is not a string. variant() writes the message
    // that lists the names; should it match after all, its index is cast, so kSqlDialectNames must
    // keep the order of SqlDialect.
    std::size_t k = 0;
    Step r = r_.variant(i, kSqlDialectNames, k);
    if (r) out = static_cast<SqlDialect>(k);
    return r;
  }

  Step config(std::size_t i, ReladiffConfig& out) {
    return r_.record(i, kConfigKeys, [&](int f, std::size_t v) -> Step {
      switch (f) {
        case 0: {
          std::size_t k = 0;
          Step r = r_.variant(v, kAlgorithmNames, k);
          if (r) out.algorithm = static_cast<ParityAlgorithm>(k);
          return r;
        }
        case 1: return r_.u64(v, out.bisection_factor);
        case 2: return r_.u64(v, out.bisection_threshold);
        case 3: return texts(v, out.key_columns);
        case 4: return texts(v, out.extra_columns);
        case 5: return opt_text(v, out.update_column);
        case 6: return opt_text(v, out.where_clause);
        case 7: return opt_text(v, out.where_clause_table1);
        case 8: return opt_text(v, out.where_clause_table2);
        // Null means no tolerance is set, which differs from a tolerance of 0.
        case 9: return opt(v, out.numeric_tolerance, [&](std::size_t w, double& d) { return r_.f64(w, d); });
        case 10:
          return opt(v, out.timestamp_tolerance_ms, [&](std::size_t w, std::uint64_t& u) { return r_.u64(w, u); });
        default: return r_.boolean(v, out.fingerprint_first);
      }
    });
  }

  Step profile(std::size_t i, ProfileConfig& out) {
    return r_.record(i, kProfileKeys, [&](int f, std::size_t v) -> Step {
      switch (f) {
        case 0:
          return r_.list(v, [&](std::size_t e) -> Step {
            out.columns.emplace_back();
            ColumnSpec& c = out.columns.back();
            return r_.record(e, kColumnSpecKeys, [&](int g, std::size_t w) -> Step {
              if (g == 0) return r_.text(w, c.name);
              std::size_t k = 0;
              Step r = r_.variant(w, kColumnKindNames, k);
              if (r) c.kind = static_cast<ColumnKind>(k);
              return r;
            });
          });
        case 1: return r_.f64(v, out.numeric_tolerance);
        case 2: return r_.f64(v, out.count_tolerance);
        default: return opt(v, out.sample_percent, [&](std::size_t w, double& d) { return r_.f64(w, d); });
      }
    });
  }

  Step cascade(std::size_t i, CascadeConfig& out) {
    return r_.record(i, kCascadeKeys, [&](int f, std::size_t v) -> Step {
      switch (f) {
        case 0: return r_.boolean(v, out.run_profile);
        case 1: return r_.boolean(v, out.run_content);
        // This profile configuration belongs to the cascade and is stored apart from the session's
        // own, though the same method reads both.
        case 2: return opt(v, out.profile_config, [&](std::size_t w, ProfileConfig& p) { return profile(w, p); });
        default: return r_.boolean(v, out.stop_on_count_mismatch);
      }
    });
  }

  // A rule is tagged inside its own object; it is read as a whole value, so its messages
  // stand at the end of that value.
  Step rule(std::size_t i, ReconRule& out) {
    if (i >= r_.size()) return r_.syntax();
    const json::Event& e = r_.ev(i);
    if (e.kind != Kind::ObjStart && e.kind != Kind::ArrStart)
      return r_.fail(e.end, "invalid type: " + r_.describe(i) + ", expected internally tagged enum ReconRule");
    // Skipping the whole value first proves that it is complete, which lets the loop below look
    // for the closing event without bounds checks. The result is also what the method returns at
    // the end.
    Step end = r_.skip(i);
    if (!end) return end;
    // Releases the pinned position on every way out, early returns included; otherwise errors in
    // later values would be reported at the end of this rule.
    struct Pin {
      Reader& r;
      ~Pin() { r.pin_position(std::nullopt); }
    } pin{r_};
    r_.pin_position(r_.value_end(i));
    std::size_t tag = json::kNoMatch;
    if (e.kind == Kind::ObjStart) {
      // `j` stands on a key and `j + 1` on its value. For {"column":"a","rule_type":"sum_match"}
      // the keys are at i+1 and i+3, so the tag is at i+4. Skipping whole values keeps a
      // `rule_type` nested inside one from being taken for the tag, and the loop runs on after a
      // match to catch a second tag.
      for (std::size_t j = i + 1; r_.ev(j).kind != Kind::ObjEnd;) {
        if (r_.ev(j).s == "rule_type") {
          if (tag != json::kNoMatch) return r_.fail(0, "duplicate field `rule_type`");
          tag = j + 1;
        }
        Step next = r_.skip(j + 1);
        if (!next) return next;
        j = *next;
      }
      if (tag == json::kNoMatch) return r_.fail(0, "missing field `rule_type`");
    } else {
      // In the array form the tag is the first element, as in ["sum_match", "amount"], so an empty
      // array has none.
      if (r_.ev(i + 1).kind == Kind::ArrEnd) return r_.fail(0, "invalid length 0, expected internally tagged enum ReconRule");
      tag = i + 1;
    }
    if (r_.ev(tag).kind != Kind::String)
      return r_.fail(0, "invalid type: " + r_.describe(tag) + ", expected variant identifier");
    std::size_t k = 0;
    Step found = r_.variant(tag, kRuleTypeNames, k);
    if (!found) return found;
    out.type = static_cast<ReconRule::Type>(k);
    // Stays null for row_count_match, which has no fields of its own.
    const RecordKeys* keys = nullptr;
    switch (out.type) {
      case ReconRule::Type::RowCountMatch: break;
      case ReconRule::Type::SumMatch: keys = &kSumKeys; break;
      case ReconRule::Type::DistinctCountMatch: keys = &kDistinctKeys; break;
      case ReconRule::Type::CustomSql: keys = &kCustomKeys; break;
    }
    // The field numbers follow the key tables: for custom_sql 0, 1 and 2 are sql1, sql2 and label,
    // and the other two variants have only `column`.
    auto on_field = [&](int f, std::size_t v) -> Step {
      if (out.type == ReconRule::Type::CustomSql) return r_.text(v, f == 0 ? out.sql1 : f == 1 ? out.sql2 : out.label);
      return r_.text(v, out.column);
    };
    if (keys) {
      // The object is read again from its start, because its fields may stand on either side of
      // the tag. The array is read from the element after the tag, so field 0 is the second
      // element.
      Step r = e.kind == Kind::ObjStart ? r_.record(i, *keys, on_field) : r_.array_record(tag + 1, *keys, on_field);
      // Only a failure matters here; the position to go on from is already in `end`.
      if (!r) return r;
    } else if (e.kind == Kind::ArrStart && r_.ev(tag + 1).kind != Kind::ArrEnd) {
      return r_.fail(0, "trailing characters");
    }
    return end;
  }

  Step texts(std::size_t i, std::vector<std::string>& out) {
    return r_.list(i, [&](std::size_t v) -> Step {
      out.emplace_back();
      return r_.text(v, out.back());
    });
  }

  Step opt_text(std::size_t i, std::optional<std::string>& out) {
    return opt(i, out, [&](std::size_t v, std::string& t) { return r_.text(v, t); });
  }

  // Reads into a local value and moves it out only on success, so a failed read leaves `out` as it
  // was. Null clears it and still steps over the event.
  template <typename T, typename F>
  Step opt(std::size_t i, std::optional<T>& out, F read) {
    if (r_.is_null(i)) {
      out.reset();
      return r_.skip(i);
    }
    T value{};
    Step r = read(i, value);
    if (r) out = std::move(value);
    return r;
  }

  Reader& r_;
};

// Reads one whole document: its value, then nothing but white space.
template <typename T, typename F>
Result<T> read_document(std::string_view text, F read) {
  json::Document doc = json::tokenize(text);
  Reader reader(doc);
  SpecReader records(reader);
  T out{};
  Step r = read(records, out);
  // A reading error is reported ahead of a syntax error, even when the text is also malformed
  // further on.
  if (!r) return base::unexpected(std::move(r).error());
  // Catches what the reader did not run into, such as stray text after a complete value.
  if (doc.syntax_error) return base::unexpected(*doc.syntax_error);
  return out;
}

}  // namespace

// The view points into a static table and so stays valid for the whole run. The kind must be one
// of the listed enumerators, as its value is used as the index.
std::string_view column_kind_name(ColumnKind kind) { return kColumnKindNames[static_cast<std::size_t>(kind)]; }
std::string_view recon_rule_type_name(ReconRule::Type type) { return kRuleTypeNames[static_cast<std::size_t>(type)]; }

// Builds the label from the column, so a sum over "amount" gives "sum(amount)". Only a custom rule
// carries a label of its own, which is returned unchanged.
std::string ReconRule::label_text() const {
  switch (type) {
    case Type::RowCountMatch: return "row_count";
    case Type::SumMatch: return "sum(" + column + ")";
    case Type::DistinctCountMatch: return "distinct_count(" + column + ")";
    case Type::CustomSql: break;
  }
  return label;
}

Result<SessionSpec> SessionSpec::from_json(std::string_view text) {
  return read_document<SessionSpec>(text, [](SpecReader& r, SessionSpec& out) { return r.spec(0, out); });
}

Result<std::vector<SqlResponse>> parse_parity_responses(std::string_view text) {
  return read_document<std::vector<SqlResponse>>(
      text, [](SpecReader& r, std::vector<SqlResponse>& out) { return r.responses(0, out); });
}

}  // namespace quorlane::data_parity
