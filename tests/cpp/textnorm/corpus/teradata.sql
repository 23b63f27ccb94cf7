-- query word-operators misspell l_quantity
SELECT l_orderkey FROM lineitem WHERE l_quantity GT 10 AND l_discount LE 0.05 AND l_returnflag NE 'R'
-- query normalize misspell o_orderdate
SELECT NORMALIZE ON MEETS OR OVERLAPS o_orderkey, o_orderdate FROM orders
-- query top-with-ties misspell c_acctbal
SELECT TOP 10 WITH TIES c_custkey, c_acctbal FROM customer ORDER BY c_acctbal DESC
-- query type-suffix misspell o_orderdate
SELECT o_orderkey, o_orderdate (DATE) FROM orders
-- query not-equal-spellings misspell n_regionkey
SELECT n_name FROM nation WHERE n_regionkey ^= 1 AND n_nationkey NOT= 3
