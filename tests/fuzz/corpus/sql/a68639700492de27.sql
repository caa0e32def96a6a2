DATALOG SCHEMA r(a); 'abc
