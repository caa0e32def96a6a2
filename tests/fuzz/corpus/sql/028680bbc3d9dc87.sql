DATALOG SCHEMA r(a), x(a);
SELECT a FROM r x, x;
