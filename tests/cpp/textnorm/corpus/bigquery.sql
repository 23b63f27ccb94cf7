-- query standard-sql misspell l_quantity
#standardSQL
SELECT l_orderkey, SUM(l_quantity) AS qty FROM lineitem GROUP BY l_orderkey
-- query project-path parse-only
SELECT o.o_orderkey FROM my-project.tpch.orders o WHERE o.o_orderdate >= '1995-01-01'
-- query unnest-with-offset misspell o_comment
SELECT o_orderkey, word, pos FROM orders, UNNEST(SPLIT(o_comment, ' ')) AS word WITH OFFSET AS pos WHERE pos < 3
-- query typed-arrays misspell p_name
SELECT p_partkey, ARRAY<STRUCT<name STRING, size INT64>>[(p_name, p_size)] AS info, ARRAY<INT64>[1, 2, 3] AS nums FROM part
-- query bit-shifts misspell ps_availqty
SELECT ps_partkey, ps_availqty << 2 AS shifted, (ps_suppkey + 1) >> 1 AS half FROM partsupp
-- query remote-function misspell c_name
SELECT `my-proj.fns.normalize_name`(c_name) AS name FROM customer
-- query struct-field misspell s_address
SELECT STRUCT(s_name AS n, s_address AS a).a AS addr, STRUCT() AS nothing FROM supplier
-- query for-system-time misspell o_totalprice
SELECT o.o_orderkey, o.o_totalprice
FROM orders FOR SYSTEM_TIME AS OF TIMESTAMP_SUB(CURRENT_TIMESTAMP(), INTERVAL 1 HOUR) AS o
WHERE o.o_totalprice > 100
-- query unpivot misspell l_tax
SELECT * FROM (SELECT l_orderkey, l_tax, l_discount FROM lineitem) UNPIVOT (val FOR metric IN (l_tax, l_discount))
-- query ml-predict parse-only
SELECT * FROM ML.PREDICT(MODEL tpch.churn, (SELECT c_custkey, c_acctbal FROM customer))
-- query execute-immediate misspell c_acctbal
EXECUTE IMMEDIATE FORMAT("""
  SELECT c_custkey FROM customer WHERE c_acctbal > %d
""", 100)
-- query for-loop misspell n_name
FOR rec IN (SELECT n_nationkey, n_name FROM nation) DO
  SELECT rec.n_name;
END FOR
-- query raw-bytes-pattern misspell p_comment
SELECT p_partkey FROM part WHERE REGEXP_CONTAINS(p_comment, rb'^[a-z]+')
-- query dbt-placeholder misspell o_orderdate
-- compiled from a model whose macro rendered nothing
with recent as (select o_orderkey, o_orderdate, placeholder from orders where o_orderdate >= '1995-01-01') select * from recent
-- query cte-separators misspell s_acctbal
WITH rich AS (SELECT s_suppkey FROM supplier WHERE s_acctbal > 1000)
poor AS (SELECT s_suppkey FROM supplier WHERE s_acctbal < 0),
SELECT * FROM rich UNION ALL SELECT * FROM poor
-- query missing-and misspell l_returnflag
SELECT l_orderkey FROM lineitem WHERE l_returnflag = 'R' DATE(l_shipdate) >= '1995-01-01'
-- query digit-leading-cte misspell c_custkey
WITH 1st_customers AS (SELECT c_custkey FROM customer LIMIT 10) SELECT * FROM 1st_customers
-- query angle-marker parse-only
SELECT * FROM <source_table> WHERE d > <start_date>
-- query named-parameter misspell r_name
SELECT @region AS wanted, r_name FROM region
-- query dangling-union misspell n_comment
SELECT n_name FROM nation WHERE n_comment IS NOT NULL UNION ALL
