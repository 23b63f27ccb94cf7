/*
 * Turns result records into JSON objects and hands back a refusal by the JSON library as a
 * message. The public writers pass a filling lambda to one shared helper, which owns the object
 * and the exception handling. The comparison writer first runs the entry writer over its diffs and
 * embeds the finished array.
 */
#include "engine/vernatic/results.hpp"

#include <exception>
#include <utility>

namespace quorlane::vernatic {
namespace {

using Json = nlohmann::json;

// Builds one object; anything the JSON library refuses becomes the writer's failure.
template <typename F>
Written<Json> write_object(F&& fill) {
  try {
    Json out = Json::object();
    fill(out);
    return out;
  } catch (const std::bad_alloc&) {
    // Running out of memory goes on to the caller. This handler must stay ahead of the next one,
    // whose type is a base of this one and would turn it into a message.
    throw;
  } catch (const std::exception& e) {
    return ::vernatic::unexpected(std::string(e.what()));
  }
}

Json text_list(const std::vector<std::string>& list) {
  Json out = Json::array();
  for (const std::string& s : list) out.push_back(s);
  return out;
}

}  // namespace

Written<Json> serialize_transpile_result(const TranspileResult& r) {
  return write_object([&](Json& o) {
    o["original_sql"] = r.original_sql;
    o["source_dialect"] = r.source_dialect;
    o["target_dialect"] = r.target_dialect;
    o["transpiled_sql"] = text_list(r.transpiled_sql);
    o["success"] = r.success;
    // Without an error the key is absent rather than null, so a reader tests for its presence.
    if (r.error) o["error"] = *r.error;
  });
}

Written<Json> serialize_format_result(const FormatResult& r) {
  return write_object([&](Json& o) {
    o["original_sql"] = r.original_sql;
    o["formatted_sql"] = r.formatted_sql;
    o["dialect"] = r.dialect;
    o["success"] = r.success;
    if (r.error) o["error"] = *r.error;
  });
}

Written<Json> serialize_diff_entry(const DiffEntry& e) {
  return write_object([&](Json& o) {
    o["change_type"] = e.change_type;
    o["description"] = e.description;
  });
}

Written<Json> serialize_compare_result(const CompareResult& r) {
  Json diffs = Json::array();
  for (const DiffEntry& e : r.diffs) {
    auto written = serialize_diff_entry(e);
    // One entry that fails ends the whole comparison with that entry's message; no partial list is
    // returned.
    if (!written) return written;
    diffs.push_back(std::move(*written));
  }
  return write_object([&](Json& o) {
    o["identical"] = r.identical;
    // Copied from the record, not counted from the list, so whoever fills the record keeps the two
    // in step.
    o["diff_count"] = r.diff_count;
    o["diffs"] = std::move(diffs);
  });
}

Written<Json> serialize_metadata_result(const MetadataResult& r) {
  return write_object([&](Json& o) {
    o["tables"] = text_list(r.tables);
    o["columns"] = text_list(r.columns);
    o["functions"] = text_list(r.functions);
    o["has_subqueries"] = r.has_subqueries;
    o["has_aggregation"] = r.has_aggregation;
    o["has_window_functions"] = r.has_window_functions;
    o["node_count"] = r.node_count;
  });
}

}  // namespace quorlane::vernatic
