/* Company database: the company row, its sites and activity codes, the lookup tables, and the
   first tables of employees, legal relationships and payroll records that later scripts extend.
   The database itself is created by the program (WIN1250 default character set). */

create table DBVERSION (
  DB_VERSION varchar(15) not null
);

create domain D_FLAG as smallint default 0 check (value is null or value in (0, 1));

create table CEG (
  NEV varchar(70) not null collate PXW_HUNDC,
  ADOSZAM varchar(13), ADOAZONOSITO varchar(12), TBSZAM varchar(14), TAJSZAM varchar(11),
  FOLYOSZAMLASZAM varchar(20), KOZOSSEGIADOSZAM varchar(11), TEVEKENYSEG varchar(40), KSHSZAM varchar(17),
  IRSZ varchar(10), HELYSEG varchar(40) collate PXW_HUNDC, UTCA varchar(30) collate PXW_HUNDC,
  KOZTER varchar(10), HAZSZAM varchar(10), EPULET varchar(10), LEPCSOHAZ varchar(10), EMELET varchar(10), AJTO varchar(10),
  L_IRSZ varchar(10), L_HELYSEG varchar(40), L_UTCA varchar(30), L_KOZTER varchar(10), L_HAZSZAM varchar(10),
  L_EPULET varchar(10), L_LEPCSOHAZ varchar(10), L_EMELET varchar(10), L_AJTO varchar(10),
  BANKSZAMLASZAM varchar(26), PENZINTEZET_ID varchar(3), CEGJEGYZEKSZAM varchar(12), ALAPITVA integer,
  CEGBEJEGYZES_DATUM date, CEGMEGSZUNES date, MEP_ID integer,
  KIFIZETOHELY_ID integer, BEVALLASTIPUS_ID integer, AFAFIZMOD_ID integer, KONYVELESIFORMA_ID integer, FOGLFORMA_ID integer,
  KIVA smallint,
  KPNETTO_FKVSZT varchar(15), KPNETTO_FKVSZK varchar(15), UTNETTO_FKVSZT varchar(15), UTNETTO_FKVSZK varchar(15),
  ELTERO_BEV_HAT D_FLAG, KONYVELO_IRODA D_FLAG, KTGVETESISZERV D_FLAG, M_E_V_TARTOZAS D_FLAG, TAKISZ D_FLAG,
  UGYVEZETO varchar(40), UGYINTEZO varchar(40), CEGALAIRO varchar(40), BERALAIRO varchar(40), BERALAIRO_EMAIL varchar(50),
  TELEFON varchar(30), FAX varchar(30), EMAIL varchar(50),
  ASZ_NEV varchar(40), ASZ_TELEFON varchar(30), ASZ_EMAIL varchar(50), ASZ_ADOSZAM varchar(13),
  JOGELODADOSZAM varchar(13), MUNKEROKOLCSSZAM varchar(25),
  K_CEGNEV varchar(40), K_IRSZ varchar(10), K_HELYSEG varchar(40), K_UTCA varchar(30), K_ORSZAG_ID integer,
  AKTUALISEV smallint,
  SZAKKEPZESI_ALAP integer default 1, NAPIALAPBER integer, ORABERES_POTLEKSZAMITAS integer,
  NEMFOTEVGYAKORLATIKEPZES smallint,
  KULONADOARANYOSIT D_FLAG, FIZJEGYZEKPOTLEK D_FLAG, KISVALLALKOZAS D_FLAG, KKVHOZZAJARULAS D_FLAG,
  NONPROFITVALL D_FLAG, UZEMANYAGSZOCHO D_FLAG, GARANTALTBERMIN D_FLAG, ATALANYADOZO D_FLAG,
  ATALANYADO_KLTS smallint, KIFIZETES_HONAP smallint, KIFIZETES_NAP smallint, DUALISKEPZES_KEZDETE date,
  HIVBEJELENTKOD smallint, HIVBEJELENTNEV varchar(70), HIVBEJELENTADOSZAM varchar(13),
  COVID D_FLAG, COVIDTESZOR varchar(1), COVID202011 D_FLAG, COVIDTESZOR202011 smallint,
  /* secrets are stored protected, never in the clear: room for the protected form */
  NOI_USERNAME varchar(60), NOI_PASSWORD varchar(200), NOI_SIGNKEY varchar(200), NOI_EXCHANGEKEY varchar(200),
  QUELRICINIT varchar(200),
  EMAIL_CIM varchar(50), EMAIL_NEV varchar(70), EMAIL_BCC varchar(50),
  EMAIL_SERVER varchar(60), EMAIL_PORT smallint, EMAIL_SSL smallint default 0,
  EMAIL_USERNAME varchar(60), EMAIL_PASSWORD varchar(200)
);

create table TELEPHELYEK (
  TELEPHELY_ID integer not null primary key,
  F_IRSZ varchar(10) not null, F_HELYSEG varchar(40) not null collate PXW_HUNDC, F_UTCA varchar(30) not null collate PXW_HUNDC,
  F_KOZTER varchar(10), F_HAZSZAM varchar(10), F_EPULET varchar(10), F_LEPCSOHAZ varchar(10), F_EMELET varchar(10), F_AJTO varchar(10),
  FOLYOSZAMLASZAM varchar(20), MEP_ID integer
);

create table TEAOR (
  TEAOR_ID integer not null primary key,
  METTOL date not null, MEDDIG date,
  TEAOR_KOD varchar(6) not null, MEGNEVEZES varchar(60) not null collate PXW_HUNDC
);

create table IRANYITOSZAM (
  IRSZ varchar(10) not null,
  HELYSEG varchar(40) not null collate PXW_HUNDC
);
create index IRANYITOSZAM_IRSZ on IRANYITOSZAM (IRSZ);

create table KIFIZETOHELY (KIFIZETOHELY_ID integer not null primary key, MEGNEVEZES varchar(60) collate PXW_HUNDC);
create table BEVALLASTIPUS (BEVALLASTIPUS_ID integer not null primary key, MEGNEVEZES varchar(60) collate PXW_HUNDC);
create table AFAFIZMOD (AFAFIZMOD_ID integer not null primary key, MEGNEVEZES varchar(60) collate PXW_HUNDC);
create table KONYVELESIFORMA (KONYVELESIFORMA_ID integer not null primary key, MEGNEVEZES varchar(60) collate PXW_HUNDC);
create table FOGLFORMA (FOGLFORMA_ID integer not null primary key, MEGNEVEZES varchar(60) collate PXW_HUNDC);
create table MEP (MEP_ID integer not null primary key, MEGNEVEZES varchar(60) collate PXW_HUNDC);
create table ORSZAGOK (
  ORSZAG_ID integer not null primary key,
  ORSZAGKOD2 varchar(2), MEGNEVEZES varchar(60) collate PXW_HUNDC
);

create table ADONEM (
  ADONEM_ID integer not null primary key,
  MEGNEVEZES varchar(60) collate PXW_HUNDC
);

create table DOLGOZO (
  DOLGOZO_ID integer not null primary key,
  NEV varchar(70) not null collate PXW_HUNDC,
  ADOAZONOSITO varchar(10), TAJSZAM varchar(11), SZULDATUM date, EMAIL varchar(50)
);

create table DOLGOZOEV (
  DOLGOZOEV_ID integer not null primary key,
  DOLGOZO_ID integer not null references DOLGOZO (DOLGOZO_ID) on delete cascade,
  EV smallint not null,
  unique (DOLGOZO_ID, EV)
);

create table DOLGOZOJOGV (
  DOLGOZOJOGV_ID integer not null primary key,
  DOLGOZO_ID integer not null references DOLGOZO (DOLGOZO_ID),
  TBADOJOGV_ID integer default 0 not null,
  KEZDETE date not null, VEGE date
);

create table DOLGOZOJOGVEV (
  DOLGOZOJOGVEV_ID integer not null primary key,
  DOLGOZOJOGV_ID integer not null references DOLGOZOJOGV (DOLGOZOJOGV_ID) on delete cascade,
  EV smallint not null,
  unique (DOLGOZOJOGV_ID, EV)
);

create table SZAMFEJTES (
  SZAMFEJTES_ID integer not null primary key,
  DOLGOZOJOGV_ID integer not null references DOLGOZOJOGV (DOLGOZOJOGV_ID),
  EV smallint not null, HONAP smallint not null, HONAP_PHY smallint, KIFIZETES date
);

create table SZAMFEJTESTETEL (
  SZAMFEJTESTETEL_ID integer not null primary key,
  SZAMFEJTES_ID integer not null references SZAMFEJTES (SZAMFEJTES_ID) on delete cascade,
  OSSZEG numeric(18, 4)
);

create table SZAMFEJTESADO (
  SZAMFEJTESADO_ID integer not null primary key,
  SZAMFEJTES_ID integer not null references SZAMFEJTES (SZAMFEJTES_ID) on delete cascade,
  ADONEM_ID integer not null references ADONEM (ADONEM_ID),
  OSSZEG numeric(18, 4)
);

create generator GEN_TELEPHELY_ID;
create generator GEN_TEAOR_ID;
create generator GEN_DOLGOZO_ID;
create generator GEN_DOLGOZOEV_ID;
create generator GEN_DOLGOZOJOGV_ID;
create generator GEN_DOLGOZOJOGVEV_ID;
create generator GEN_SZAMFEJTES_ID;
create generator GEN_SZAMFEJTESTETEL_ID;
create generator GEN_SZAMFEJTESADO_ID;

set term ^ ;

/* The database functions the queries call; PSQL in place of an external library. */
create function UDF_BIN_AND (A bigint, B bigint) returns bigint as
begin
  return bin_and(A, B);
end^

create function UDF_MINDATE (A date, B date) returns date as
begin
  if (A is null) then return B;
  if (B is null or A <= B) then return A;
  return B;
end^

create function UDF_MAXDATE (A date, B date) returns date as
begin
  if (A is null) then return B;
  if (B is null or A >= B) then return A;
  return B;
end^

create function UDF_ENCODEDATE (Y integer, M integer, D integer) returns date as
begin
  return cast(lpad(Y, 4, '0') || '-' || lpad(M, 2, '0') || '-' || lpad(D, 2, '0') as date);
end^

/* Opens a year: every employee and legal relationship that has a row for the previous year and
   none for IN_YEAR gets one. The allowance switches are carried over by the yearly tables that
   hold them, as those tables arrive. */
create procedure SP_FILLYEARFROMPREVYEAR (
  IN_YEAR smallint, IN_ADOJOVAIRAS smallint, IN_EHOITT smallint, IN_FELSZABI smallint)
returns (OUT_ERRORCODE integer, OUT_ERRORMSG varchar(250)) as
begin
  OUT_ERRORCODE = 0;
  OUT_ERRORMSG = '';
  insert into DOLGOZOEV (DOLGOZOEV_ID, DOLGOZO_ID, EV)
    select gen_id(GEN_DOLGOZOEV_ID, 1), P.DOLGOZO_ID, :IN_YEAR from DOLGOZOEV P
    where P.EV = :IN_YEAR - 1
      and not exists (select 1 from DOLGOZOEV N where N.DOLGOZO_ID = P.DOLGOZO_ID and N.EV = :IN_YEAR);
  insert into DOLGOZOJOGVEV (DOLGOZOJOGVEV_ID, DOLGOZOJOGV_ID, EV)
    select gen_id(GEN_DOLGOZOJOGVEV_ID, 1), P.DOLGOZOJOGV_ID, :IN_YEAR from DOLGOZOJOGVEV P
    join DOLGOZOJOGV J on J.DOLGOZOJOGV_ID = P.DOLGOZOJOGV_ID
    where P.EV = :IN_YEAR - 1
      and (J.VEGE is null or extract(year from J.VEGE) >= :IN_YEAR)
      and not exists (select 1 from DOLGOZOJOGVEV N where N.DOLGOZOJOGV_ID = P.DOLGOZOJOGV_ID and N.EV = :IN_YEAR);
  suspend;
when any do
  begin
    OUT_ERRORCODE = sqlcode;
    OUT_ERRORMSG = 'A következő év adatainak létrehozása nem sikerült.';
    suspend;
  end
end^

set term ; ^

insert into DBVERSION (DB_VERSION) values ('C0001');

commit;
