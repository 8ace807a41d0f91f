/* Room for the sealed form of the company's secrets: the key-file encryption adds a prefix, a
   nonce and a tag and writes the result as base64, so a 60-character secret needs up to 365
   characters. */

alter table CEG alter column EMAIL_PASSWORD type varchar(400);
alter table CEG alter column NOI_PASSWORD type varchar(400);
alter table CEG alter column NOI_SIGNKEY type varchar(400);
alter table CEG alter column NOI_EXCHANGEKEY type varchar(400);
alter table CEG alter column QUELRICINIT type varchar(400);

update DBVERSION set DB_VERSION = 'C0002';

commit;
