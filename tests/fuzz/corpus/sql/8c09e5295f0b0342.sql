DATALOG SCHEMA emp(name,dept), dept(id,boss);
SELECT e.name, d.boss FROM emp e, dept d WHERE e.dept = d.id;
