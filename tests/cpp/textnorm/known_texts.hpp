// Every text the normaliser's tests know: the case inputs, the dialect corpora (whole and
// query by query), the engine queries with their faults, and the TPC-H queries as written
// for each dialect with passes. What the property tests of the pass table run over.
#pragma once

#include <string>
#include <vector>

namespace textnorm_cases {

struct Text {
  std::string name;
  std::string sql;
};

const std::vector<Text>& texts();

}  // namespace textnorm_cases
