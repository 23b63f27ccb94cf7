// Per-dialect tokenizer settings.
#pragma once

#include "sql/dialect_type.hpp"
#include "sql/tokens/config.hpp"

namespace vernatic {

// Builds the dialect's settings from the defaults (called once per dialect by the catalogue).
TokenizerConfig build_tokenizer_config(DialectType d);

// The dialects whose modules supply their own settings.
namespace postgres { TokenizerConfig tokenizer_config(); }
namespace mysql { TokenizerConfig tokenizer_config(); }
namespace bigquery { TokenizerConfig tokenizer_config(); }
namespace snowflake { TokenizerConfig tokenizer_config(); }
namespace hive { TokenizerConfig tokenizer_config(); }
namespace spark { TokenizerConfig tokenizer_config(); }
namespace databricks { TokenizerConfig tokenizer_config(); }
namespace redshift { TokenizerConfig tokenizer_config(); }
namespace clickhouse { TokenizerConfig tokenizer_config(); }
namespace athena { TokenizerConfig tokenizer_config(); }
namespace teradata { TokenizerConfig tokenizer_config(); }
namespace starrocks { TokenizerConfig tokenizer_config(); }

}  // namespace vernatic
