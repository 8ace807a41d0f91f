/* The right to change the program-wide parameters (group 0) in the parameter editor; without it
   a user sees them but cannot change them. The insert trigger of JOGOK gives it to the first
   user and to nobody else. */
insert into JOGOK (JOG_ID, ACTIONNAME, MEGNEVEZES, PARENT_ID)
  values (320, 'a_PARAMETEREK_PROGRAM', 'Program szintű paraméterek módosítása', 13);
set generator GEN_JOG_ID to 320;

/* The parameter editor's kinds: 1 switch, 2 whole number, anything else text. The switches
   were seeded with another code. */
update PARAMETEREK set TIPUS = 1 where TIPUS = 3;

update DBVERSION set DB_VERSION = 'S0004';

commit;
