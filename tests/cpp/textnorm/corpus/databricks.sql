-- query brace-parameter parse-only
SELECT o_orderkey FROM orders WHERE o_orderstatus = ${status}
-- query named-arguments misspell p_size
SELECT my_udf(size => p_size, name => p_name) AS label FROM part
-- query colon-paths misspell c_comment
SELECT c_custkey, c_comment:address.city, c_comment:items[0].price::double AS price FROM customer
-- query version-suffix misspell l_quantity
SELECT l_orderkey, l_quantity FROM lineitem@v5 WHERE l_quantity > 10
-- query bracketed-relation misspell r_name
SELECT r_name FROM (region)
-- query qualified-star-except misspell n_name
SELECT c.* EXCEPT (c_comment), n.n_name FROM customer c JOIN nation n ON c.c_nationkey = n.n_nationkey
-- query with-cube misspell p_brand
SELECT p_brand, p_size, COUNT(*) AS n FROM part GROUP BY p_brand, p_size WITH CUBE
-- query raw-regex-and-suffix misspell c_acctbal
SELECT c_custkey FROM customer WHERE c_phone RLIKE r'^1[0-9]' AND c_acctbal > 100BD
-- query timestamp-as-of misspell s_name
SELECT s.s_name, n.n_name FROM supplier TIMESTAMP AS OF '2024-01-01' AS s JOIN nation n ON s.s_nationkey = n.n_nationkey
-- query cluster-by misspell o_custkey
SELECT o_orderkey, o_custkey FROM orders CLUSTER BY o_custkey
-- query inline-table misspell c_name
SELECT c.c_name, t.tier FROM customer c JOIN VALUES (1, 'gold'), (2, 'silver') AS t(id, tier) ON c.c_custkey = t.id
