-- the schema
DATALOG SCHEMA r(a); -- one relation
SELECT 'it''s' r.a 'x' FROM r;
