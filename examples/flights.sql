-- Direct flights between airports: the example database of
-- scripts/run-odbc-example.sh.
CREATE TABLE flight(origin VARCHAR(3), destination VARCHAR(3), minutes INTEGER);
INSERT INTO flight VALUES
    ('vie', 'fra', 85), ('fra', 'jfk', 520), ('jfk', 'sfo', 390),
    ('vie', 'ath', 130), ('lis', 'mad', 75), ('mad', 'lis', 80);
