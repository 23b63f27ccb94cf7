// The records of transpile and format_sql as the dicts json_value_to_py makes of their structured
// values (the same keys, in byte order), built without that value in between. Included after the
// other headers: the engine records' namespace would shadow the SQL engine's in names read before.
#pragma once

#include "bindings/args.hpp"
#include "bindings/py.hpp"
#include "engine/vernatic/results.hpp"

namespace quorlane::py {

// `sql`, the call's text when known: the dict's "original_sql" is then that str itself.
Ref transpile_result_to_py(const ::quorlane::vernatic::TranspileResult& r, const TextInPlace* sql = nullptr);
Ref format_result_to_py(const ::quorlane::vernatic::FormatResult& r, const TextInPlace* sql = nullptr);

}  // namespace quorlane::py
