DATALOG-SCHEMA r(a);
datalogschema s(b);
datalog schema t(c);
select a from r union SELECT b FROM s UNION select c from t;
