-- query cluster-by misspell c_phone
SELECT c_custkey, c_phone FROM customer CLUSTER BY c_custkey
-- query configuration-variable misspell s_nationkey
SELECT s_suppkey FROM supplier WHERE s_nationkey = ${hiveconf:nation}
-- query grouping-sets misspell l_returnflag
SELECT l_returnflag, l_linestatus, COUNT(*) AS n FROM lineitem
GROUP BY l_returnflag, l_linestatus GROUPING SETS ((l_returnflag), (l_linestatus))
-- query iregexp misspell p_type
SELECT p_partkey FROM part WHERE p_type IREGEXP 'promo.*'
-- query stack-aliases misspell n_name
SELECT stack(2, n_name, n_comment, r_name, r_comment) AS (nm, note) FROM nation JOIN region ON n_regionkey = r_regionkey
-- query year-month-interval misspell o_orderdate
SELECT o_orderkey FROM orders WHERE o_orderdate > CAST('1995-01-01' AS DATE) - INTERVAL '1-2' YEAR TO MONTH
-- query sort-by-in-subquery misspell ps_supplycost
SELECT * FROM (SELECT ps_partkey, ps_supplycost FROM partsupp SORT BY ps_supplycost) p WHERE p.ps_partkey > 0
-- query substitution-variable parse-only
SELECT s_suppkey FROM supplier WHERE s_nationkey = ${hivevar:nation_key}
