-- query inline-table misspell n_name
SELECT n.n_name, v.code FROM nation n JOIN VALUES (1, 'a'), (2, 'b') AS v(key, code) ON n.n_nationkey = v.key
-- query numeric-suffixes misspell l_discount
SELECT l_orderkey FROM lineitem WHERE l_discount > 0.05D AND l_quantity < 24L AND l_tax < 1BD
-- query raw-string misspell p_name
SELECT p_partkey FROM part WHERE p_name RLIKE r'^green'
-- query distribute-sort misspell c_acctbal
SELECT c_custkey, c_acctbal FROM customer DISTRIBUTE BY c_nationkey SORT BY c_acctbal
-- query with-rollup misspell n_regionkey
SELECT n_regionkey, COUNT(*) AS n FROM nation GROUP BY n_regionkey WITH ROLLUP
-- query grouping-sets misspell c_mktsegment
SELECT c_mktsegment, c_nationkey, SUM(c_acctbal) AS total FROM customer
GROUP BY c_mktsegment, c_nationkey GROUPING SETS ((c_mktsegment), (c_nationkey))
-- query star-except misspell r_name
SELECT * EXCEPT (r_comment), r_name AS name FROM region
-- query interval misspell o_orderdate
SELECT o_orderkey FROM orders WHERE o_orderdate > current_date() - INTERVAL 7 DAYS
-- query natural-cross-join misspell r_name
SELECT r_name, n_name FROM region NATURAL CROSS JOIN nation
-- query version-as-of misspell o_totalprice
SELECT o.o_orderkey, o.o_totalprice FROM orders VERSION AS OF 12 AS o WHERE o.o_totalprice > 0
-- query directory-export misspell l_tax
INSERT OVERWRITE DIRECTORY '/tmp/out' USING parquet OPTIONS (compression 'snappy') SELECT l_orderkey, l_tax FROM lineitem
-- query generator-alias-list parse-only
SELECT * FROM stack(2, 1, 2) AS (x) WHERE x > 1
-- query colon-path misspell c_comment
SELECT c_custkey, c_comment:address.city::string AS city FROM customer
-- query ignore-nulls misspell s_acctbal
SELECT FIRST_VALUE(s_acctbal IGNORE NULLS) OVER (ORDER BY s_suppkey) AS first_balance FROM supplier
-- query transform parse-only
SELECT TRANSFORM(c_custkey, c_name) USING 'cat' AS (k, v) FROM customer
