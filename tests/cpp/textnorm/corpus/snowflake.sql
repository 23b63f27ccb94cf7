-- query secure-view misspell o_totalprice
CREATE OR REPLACE SECURE VIEW big_orders AS SELECT o_orderkey, o_totalprice FROM orders WHERE o_totalprice > 1000
-- query identifier-relation misspell c_name
SELECT c_name, c_acctbal FROM IDENTIFIER('customer') WHERE c_acctbal > 0
-- query directed-join-fetch misspell o_orderdate
SELECT o.o_orderkey, l.l_quantity
FROM orders o INNER DIRECTED JOIN lineitem l ON o.o_orderkey = l.l_orderkey
WHERE o.o_orderdate >= '1995-01-01'
ORDER BY o.o_orderkey
FETCH 10
-- query like-any-and-regex misspell p_name
SELECT p_partkey, p_name FROM part
WHERE p_name LIKE ANY ('%green%', '%red%') AND p_type RLIKE '^PROMO' AND p_brand NOT REGEXP 'Brand#1.*'
-- query listagg-grouping-sets misspell n_name
SELECT n_name, r_name, LISTAGG(n_comment, ',') WITHIN GROUP (ORDER BY n_comment) AS comments, COUNT(*) AS n
FROM nation JOIN region ON n_regionkey = r_regionkey
GROUP BY GROUPING SETS (n_name, r_name, ())
-- query rollup-current-user misspell c_mktsegment
SELECT c_mktsegment, c_nationkey, COUNT(*) AS n, CURRENT_USER AS who FROM customer GROUP BY ROLLUP (c_mktsegment, c_nationkey)
-- query column-beside-star misspell r_name
SELECT *, r_name FROM region
-- query lambda-dateadd misspell l_shipdate
SELECT l_orderkey, DATEADD(day, 1 '1995-01-01') AS next_day, FILTER(ARRAY_CONSTRUCT(l_quantity, l_tax), x NUMBER -> x > 0) AS positive
FROM lineitem WHERE l_shipdate > '1995-01-01'
-- query hierarchy misspell s_name
SELECT CONNECT_BY_ROOT s_name AS root, s_suppkey FROM supplier
START WITH s_nationkey = 1 CONNECT BY PRIOR s_suppkey = s_nationkey
ORDER BY s_suppkey
-- query control-statement-then-query misspell ps_availqty
ALTER TASK nightly_refresh RESUME;
SELECT ps_partkey, SUM(ps_availqty) AS qty FROM partsupp GROUP BY ps_partkey
-- query result-scan misspell o_orderkey
SELECT o.o_orderkey FROM TABLE(RESULT_SCAN(LAST_QUERY_ID())) r JOIN orders o ON TRUE
-- query stage-read parse-only
SELECT t.$1 AS order_key, t.$2 AS price FROM @orders_stage/2024/ (FILE_FORMAT => 'csv') t WHERE t.$1 > 0
-- query select-into-variable misspell o_totalprice
SELECT MAX(o_totalprice) INTO :max_price FROM orders
-- query changes misspell l_extendedprice
SELECT l_orderkey, l_extendedprice FROM lineitem CHANGES(INFORMATION => DEFAULT) AT(TIMESTAMP => '2024-01-01'::timestamp) WHERE l_extendedprice > 0
-- query values-positional
SELECT $1 AS k, $2 AS v FROM (VALUES (1, 'a'), (2, 'b'))
-- query structured-types misspell c_comment
SELECT CAST(PARSE_JSON(c_comment) AS OBJECT(a INT, b VARCHAR)) AS obj, PARSE_JSON(c_comment)::ARRAY(NUMBER) AS arr FROM customer
-- query model-method misspell p_retailprice
SELECT price_model!PREDICT(p_retailprice, p_size) AS forecast FROM part
-- query table-function-body misspell r_comment
CREATE OR REPLACE FUNCTION region_notes() RETURNS TABLE (name VARCHAR, note VARCHAR) AS $$ SELECT r_name, r_comment FROM region $$
