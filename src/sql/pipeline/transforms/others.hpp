// The per-node transforms of MySQL, TiDB, Druid, Solr, T-SQL, Fabric, ClickHouse, Exasol,
// Oracle, Redshift, Drill, Doris, CockroachDB, RisingWave and Dremio, for the dialect table.
#pragma once

#include "sql/pipeline/transforms/mysql.hpp"
#include "sql/pipeline/transforms/tsql.hpp"
