SELECT l_orderkey, l_partkey, l_suppkey, l_quantity * l_extendedprice AS gross FROM lineitem WHERE l_shipdate >= '1994-01-01' AND l_discount > 0.05 ORDER BY gross DESC LIMIT 100
