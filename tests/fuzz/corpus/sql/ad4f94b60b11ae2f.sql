DATALOG SCHEMA r(a);
DATALOG SCHEMA s(a);
DATALOG SCHEMA t(a);
SELECT x.a FROM r x, r y, t, s WHERE a = x.a;
