-- Every trip of one or more legs (the facts of leg are in legs.dl).
DATALOG SCHEMA leg(origin, destination);
WITH RECURSIVE trip(origin, destination) AS
  (SELECT leg.origin, leg.destination FROM leg
   UNION
   SELECT trip.origin, leg.destination FROM trip, leg WHERE trip.destination = leg.origin)
SELECT trip.origin, trip.destination FROM trip;
