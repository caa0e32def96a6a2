SELECT r.a FROM r WHERE r.a IN r;
