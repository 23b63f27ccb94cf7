-- query list-cast misspell c_name
SELECT c_custkey, CAST(c_name AS text list) AS names FROM customer
-- query list-cast-operator misspell p_name
SELECT p_partkey, p_name::text list AS names FROM part
-- query plain misspell o_orderdate
SELECT o_orderkey FROM orders WHERE o_orderdate > '1995-01-01'
