DATALOG SCHEMA r(a, b, c), s(d, e);
SELECT a, c FROM r, s WHERE b = d AND c = e;
