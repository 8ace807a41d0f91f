/* System database: users and their rights, the company list, parameters, banks, the version.
   The database itself is created by the program (WIN1250 default character set). */

create table DBVERSION (
  DB_VERSION varchar(15) not null,
  "UPDATING" smallint default 0 not null,
  /* who set UPDATING and when, so that a client that died mid-update does not lock out
     everyone for ever */
  UPDATING_ATTACHMENT bigint,
  UPDATING_SINCE timestamp
);

create table CEGEK (
  CEG_ID integer not null primary key,
  CEGNEV varchar(70) collate PXW_HUNDC,
  DBNEV varchar(40),
  ADOSZAM varchar(13),
  ADOAZONOSITO varchar(12),
  "UPDATING" smallint default 0 not null,
  UPDATING_ATTACHMENT bigint,
  UPDATING_SINCE timestamp,
  TOROLT smallint default 0 not null,
  UTOLSOHASZNALAT timestamp,
  UTOLSOMENTES timestamp
);

create table USERS (
  USERID integer not null primary key,
  NEV varchar(30) not null collate PXW_HUNDC,
  LOGINNAME varchar(15) not null,
  /* a salted one-way hash with its method and salt; never the password */
  LOGINPSWD varchar(200)
);

create table JOGOK (
  JOG_ID integer not null primary key,
  ACTIONNAME varchar(60),
  MEGNEVEZES varchar(100) collate PXW_HUNDC,
  PARENT_ID integer
);

create table USER_JOGOK (
  USERID integer not null references USERS (USERID) on delete cascade,
  JOG_ID integer not null references JOGOK (JOG_ID) on delete cascade,
  EXECFUNC smallint,
  primary key (USERID, JOG_ID)
);

create table JOGSABLON (
  JOGSABLON_ID integer not null primary key,
  MEGNEVEZES varchar(60) collate PXW_HUNDC
);

create table JOGSABLON_JOG (
  JOGSABLON_JOG_ID integer not null primary key,
  JOGSABLON_ID integer not null references JOGSABLON (JOGSABLON_ID) on delete cascade,
  JOG_ID integer not null references JOGOK (JOG_ID) on delete cascade,
  EXECFUNC smallint
);

create table USER_CEG (
  USERID integer not null references USERS (USERID) on delete cascade,
  CEG_ID integer not null references CEGEK (CEG_ID) on delete cascade,
  primary key (USERID, CEG_ID)
);

create table PARAMGROUP (
  PARAMGROUP_ID integer not null primary key,
  MEGNEVEZES varchar(60) collate PXW_HUNDC
);

create table PARAMETEREK (
  PARAMETER_ID integer not null primary key,
  PARAMNAME varchar(40) not null unique,
  MEGNEVEZES varchar(100) collate PXW_HUNDC,
  PARAMVALUE varchar(250),
  TIPUS smallint,
  PARAMGROUP_ID integer not null references PARAMGROUP (PARAMGROUP_ID),
  PARAMVISIBLE smallint default 1,
  PARAMEDITABLE smallint default 1,
  LOOKUP_TABLE varchar(60),
  LOOKUP_FIELDS varchar(120),
  LOOKUP_PRKEY varchar(60),
  LOOKUP_WHERE varchar(250)
);

create table USER_PARAMS (
  USERID integer not null references USERS (USERID) on delete cascade,
  PARAMETER_ID integer not null references PARAMETEREK (PARAMETER_ID) on delete cascade,
  PARAMVALUE varchar(250),
  primary key (USERID, PARAMETER_ID)
);

create table PENZINTEZET (
  PENZINTEZET_ID varchar(3) not null primary key,
  NEV varchar(60) collate PXW_HUNDC,
  BIC varchar(11)
);

create generator GEN_CEG_ID;
create generator GEN_USER_ID;
create generator GEN_JOG_ID;
create generator GEN_JOGSABLON_ID;
create generator GEN_JOGSABLON_JOG_ID;
create generator GEN_PARAMETER_ID;

set term ^ ;

/* Every user has one USER_JOGOK row per right; the program only reads and changes them.
   The first user may do everything, a new user nothing until he is given rights. */
create trigger USERS_AI for USERS after insert as
begin
  insert into USER_JOGOK (USERID, JOG_ID, EXECFUNC)
    select new.USERID, J.JOG_ID, iif(new.USERID = 1, 1, 0) from JOGOK J;
end^

create trigger JOGOK_AI for JOGOK after insert as
begin
  insert into USER_JOGOK (USERID, JOG_ID, EXECFUNC)
    select U.USERID, new.JOG_ID, iif(U.USERID = 1, 1, 0) from USERS U;
end^

set term ; ^

insert into DBVERSION (DB_VERSION, "UPDATING") values ('S0001', 0);

insert into USERS (USERID, NEV, LOGINNAME) values (1, 'Rendszergazda', 'admin');
set generator GEN_USER_ID to 1;

insert into PARAMGROUP (PARAMGROUP_ID, MEGNEVEZES) values (0, 'Program paraméterek');
insert into PARAMGROUP (PARAMGROUP_ID, MEGNEVEZES) values (1, 'Adatbevitel');
insert into PARAMGROUP (PARAMGROUP_ID, MEGNEVEZES) values (2, 'Ablakok');
insert into PARAMGROUP (PARAMGROUP_ID, MEGNEVEZES) values (3, 'Egyéb');

/* TIPUS: 0 text, 1 whole number, 2 choice from a list, 3 switch, 4 date */
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (1, 'EDIT_QUESTIONONCANCEL', 'Kérdés mégsem gomb megnyomásakor', 'True', 3, 1);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (2, 'EDIT_QUESTIONONPOST', 'Kérdés mentés előtt', 'False', 3, 1);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (3, 'EDIT_ESCTOCLOSE', 'Ablak bezárása Esc billentyűvel', 'True', 3, 1);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (4, 'EDIT_ENTERTONEXT', 'Enter billentyűre a következő mezőre lép', 'True', 3, 1);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (5, 'EDIT_BACKUPONEXIT', 'Biztonsági mentés felajánlása kilépéskor', 'True', 3, 1);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (6, 'WIN_MULTI', 'Több listaablak megnyitása egyszerre', 'False', 3, 2);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (7, 'WIN_BIGICON', 'Nagy ikonok', 'False', 3, 2);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (8, 'OFFICE_XP_SYTLE', 'Office XP stílusú menük', 'False', 3, 2);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (9, 'UPDATE_FIND', 'Programfrissítés keresése induláskor', 'True', 3, 3);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (10, 'MORE_SOUNDONERROR', 'Hangjelzés hibaüzenetnél', 'False', 3, 3);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (11, 'DOLGOZO_AUTOJOGVISZONY', 'Új dolgozónál jogviszony felvitele', 'True', 3, 1);
insert into PARAMETEREK (PARAMETER_ID, PARAMNAME, MEGNEVEZES, PARAMVALUE, TIPUS, PARAMGROUP_ID)
  values (12, 'UTK_BER', 'Utalási bérjegyzék', 'False', 3, 3);
set generator GEN_PARAMETER_ID to 12;

/* The first user starts with the program-wide defaults of the per-user parameters. */
insert into USER_PARAMS (USERID, PARAMETER_ID, PARAMVALUE)
  select 1, PARAMETER_ID, PARAMVALUE from PARAMETEREK where PARAMGROUP_ID <> 0;

commit;
