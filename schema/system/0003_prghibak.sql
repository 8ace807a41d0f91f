/* The register of program faults the clerks keep. */

create table PRIORITY (
  PRIORITY_ID integer not null primary key,
  MEGNEVEZES varchar(30) collate PXW_HUNDC
);

create table JAVMOD (
  JAVMOD_ID integer not null primary key,
  MEGNEVEZES varchar(30) collate PXW_HUNDC
);

create table PRGHIBAK (
  PRGHIBA_ID integer not null primary key,
  PRIORITY_ID integer not null references PRIORITY (PRIORITY_ID),
  DATUM date not null,
  TARGY varchar(50) not null,
  LEIRAS blob sub_type text not null,
  JAVDATUM date,
  JAVMOD_ID integer references JAVMOD (JAVMOD_ID),
  JAVLEIR blob sub_type text
);

create generator GEN_PRGHIBA_ID;

insert into PRIORITY (PRIORITY_ID, MEGNEVEZES) values (1, 'Sürgős');
insert into PRIORITY (PRIORITY_ID, MEGNEVEZES) values (2, 'Normál');
insert into PRIORITY (PRIORITY_ID, MEGNEVEZES) values (3, 'Ráér');
insert into JAVMOD (JAVMOD_ID, MEGNEVEZES) values (1, 'Programjavítás');
insert into JAVMOD (JAVMOD_ID, MEGNEVEZES) values (2, 'Adatjavítás');
insert into JAVMOD (JAVMOD_ID, MEGNEVEZES) values (3, 'Nem hiba');

update DBVERSION set DB_VERSION = 'S0003';
commit;
