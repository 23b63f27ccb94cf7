// The per-node transforms of MySQL, TiDB, Druid, Solr, T-SQL, Fabric, ClickHouse, Exasol,
// Oracle, Redshift, Drill, Doris, CockroachDB, RisingWave and Dremio, for the dialect table.
#pragma once

#include "sql/pipeline/transforms/mysql.hpp"
#include "sql/pipeline/transforms/tsql.hpp"
#include "sql/pipeline/transforms/clickhouse.hpp"
#include "sql/pipeline/transforms/oracle.hpp"
#include "sql/pipeline/transforms/redshift.hpp"
#include "sql/pipeline/transforms/tidb.hpp"
#include "sql/pipeline/transforms/exasol.hpp"
#include "sql/pipeline/transforms/drill.hpp"
