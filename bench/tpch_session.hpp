// A planner session over the tables the TPC-H queries read (bench/corpus/tpch_schema.yaml), for
// the benchmarks that bind them.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "corpus.hpp"
#include "engine/planner/catalog/schema_only.hpp"
#include "engine/schema/model.hpp"

namespace bench {

inline const quorlane::planner::SessionState& tpch_session() {
  static const quorlane::planner::SessionState s = [] {
    std::ifstream in(corpus_dir("tpch_schema.yaml"));
    std::stringstream text;
    text << in.rdbuf();
    auto doc = quorlane::schema::from_yaml_str(text.str());
    if (!doc) throw std::runtime_error("bad TPC-H schema: " + doc.error().message);
    quorlane::planner::SessionState session;
    quorlane::planner::SchemaOnlyCatalog::from_schema(session, *doc);
    return session;
  }();
  return s;
}

}  // namespace bench
