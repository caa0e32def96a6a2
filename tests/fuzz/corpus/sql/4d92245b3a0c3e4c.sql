DATALOG SCHEMA r(a, b);
SELECT x.b AS second, x.a first FROM r AS x (p, q);
