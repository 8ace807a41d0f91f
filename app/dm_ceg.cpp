/*
 * Holds the data module for editing the company's single CEG row, its sites (TELEPHELYEK) and
 * activity codes (TEAOR), plus lookup queries and in-memory choice tables. The constructor starts
 * the company transaction and then builds everything in a fixed order. Company edits stay in
 * tr_CEG until CommitSaved, which mirrors the name and tax numbers into the CEGEK list, commits,
 * and copies values into AppConfig().Company; Cancel rolls everything back. Secret columns are
 * sealed before each post and opened through SecretText. Field handlers link postal code to town
 * and bank account to bank, and warn on certain choices.
 */
#include "app/dm_ceg.h"

#include "app/appconfig.h"
#include "app/bertools.h"
#include "app/checkutil.h"
#include "app/companytests.h"
#include "app/dm_main.h"
#include "app/irsz.h"
#include "app/secretstore.h"
#include "app/webupdate.h"
#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"
#include "platform/db/statement.h"
#include "platform/text/codepage.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>

namespace vb {

namespace {

// The same three option names configure all three transactions built in the constructor.
const QStringList kTransactionNames{QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")};

// Each call builds a new parameter object from the shared names.
db::TransactionParams editParams() { return db::TransactionParams::fromNames(kTransactionNames); }

// spring 2020: 24
const std::pair<const char *, const char *> CovidSectors[] = {
        {"a", "Taxis személyszállítás (TEÁOR és TESZOR 49.32)"},
        {"b", "Szálláshely-szolgáltatás (TEÁOR és TESZOR 55)"},
        {"c", "Vendéglátás (TEÁOR és TESZOR 56)"},
        {"d", "Alkotó-, művészeti, szórakoztató tevékenység (TEÁOR és TESZOR 90)"},
        {"e", "Sport-, szórakoztató, szabadidős tevékenység (TEÁOR és TESZOR 93)"},
        {"f", "Szerencsejáték, fogadás (TEÁOR és TESZOR 92)"},
        {"g", "Film, video, televízióműsor gyártása, hangfelvétel-kiadás (TEÁOR és TESZOR 59)"},
        {"h", "Konferencia, kereskedelmi bemutató szervezése (TEÁOR és TESZOR 82.30)"},
        {"i", "Napilapkiadás (TEÁOR és TESZOR 58.13)"},
        {"j", "Folyóirat, időszaki kiadvány kiadása (TEÁOR és TESZOR 58.14)"},
        {"k", "Műsorösszeállítás, műsorszolgáltatás (TEÁOR és TESZOR 60)"},
        {"l", "Utazásközvetítés, utazásszervezés, egyéb foglalás (TEÁOR és TESZOR 79)"},
        {"m", "Fizikai közérzetet javító szolgáltatás (TEÁOR és TESZOR 96.04)"},
        {"n", "Belvízi személyszállítás (TEÁOR és TESZOR 50.30)"},
        {"o", "Növényi szaporítóanyag termesztése (TEÁOR és TESZOR 01.30)"},
        {"p", "Egyéb, nem évelő növény termesztése (TEÁOR és TESZOR 01.19)"},
        {"q", "Egyéb évelő növény termesztése (TEÁOR és TESZOR 01.29)"},
        {"r", "Dísznövény nagykereskedelme (TEÁOR és TESZOR 46.22)"},
        {"s", "Dísznövény, vetőmag, műtrágya, hobbiállat-eledel kiskereskedelme (TEÁOR és TESZOR 47.76)"},
        {"t", "Vadgazdálkodás, vadgazdálkodási szolgáltatás (TEÁOR és TESZOR 01.70)"},
        {"u", "Desztillált szeszes ital gyártása (TEÁOR és TESZOR 11.01) "},
        {"v", "Szőlőbor termelése (TEÁOR és TESZOR 11.02)"},
        {"w", "Sörgyártás (TEÁOR és TESZOR 11.05) "},
        {"x", "Szőlőtermesztés (TEÁOR és TESZOR 01.21)"},
};
// from November 2020: 56
const char *const CovidSectors202011[] = {
        "Éttermi, mozgó vendéglátás (TEÁOR 5610) tevékenység", // 1
        "Rendezvényi étkeztetés (TEÁOR 5621) tevékenység", // 2
        "Italszolgáltatás (TEÁOR 5630) tevékenység", // 3
        "Filmvetítés (TEÁOR 5914) tevékenység", // 4
        "Konferencia, kereskedelmi bemutató szervezése (TEÁOR 8230) tevékenység", // 5
        "Sport és szabadidős képzés (TEÁOR 8551) tevékenység", // 6
        "Előadó-művészet (TEÁOR 9001) tevékenység", // 7
        "Előadó-művészetet kiegészítő (TEÁOR 9002) tevékenység", // 8
        "Művészeti létesítmények működtetése (TEÁOR 9004) tevékenység", // 9
        "Múzeumi tevékenység (TEÁOR 9102) tevékenység", // 10
        "Növény-, állatkert, természetvédelmi terület működtetése (TEÁOR 9104) tevékenység", // 11
        "Sportlétesítmény működtetése (TEÁOR 9311) tevékenység", // 12
        "Sportegyesületi tevékenység (TEÁOR 9312)", // 13
        "Testedzési szolgáltatás (TEÁOR 9313) tevékenység", // 14
        "Egyéb sporttevékenység (TEÁOR 9319) tevékenység", // 15
        "Vidámparki, szórakoztatóparki (TEÁOR 9321) tevékenység", // 16
        "Fizikai közérzetet javító szolgáltatás (TEÁOR 9604) tevékenység", // 17
        "M.n.s. egyéb szórakoztatás, szabadidős tevékenység (TEÁOR 9329)", // 18
        "Szállodai szolgáltatás (TEÁOR 5510) tevékenység", // 19
        "Üdülési, egyéb átmeneti szálláshely-szolgáltatás (TEÁOR 5520) tevékenység", // 20
        "Kempingszolgáltatás (TEÁOR 5530) tevékenység", // 21
        "Egyéb szálláshely szolgáltatás (TEÁOR 5590) tevékenység", // 22
        "Utazásközvetítés (TEÁOR 7911) tevékenység", // 23
        "Utazásszervezés (TEÁOR 7912) tevékenység", // 24
        "M.n.s. egyéb szárazföldi személyszállítás (TEÁOR 4939) tevékenység", // 25
        "Iparcikk jellegű bolti vegyes kiskereskedelem (TEÁOR 4719) tevékenység", // 26
        "Audio-, videoberendezés kiskereskedelme (TEÁOR 4743) tevékenység", // 27
        "Textil-kiskereskedelem (TEÁOR 4751) tevékenység", // 28
        "Villamos háztartási készülék kiskereskedelme (TEÁOR 4754) tevékenység", // 29
        "Bútor, világítási eszköz, egyéb háztartási cikk kiskereskedelme (TEÁOR 4759) tevékenység", // 30
        "Könyv-kiskereskedelem (TEÁOR 4761) tevékenység", // 31
        "Papír-, írószer-, irodaszer- és nyomtatvány-kiskereskedelem (TEÁOR 476203) tevékenység", // 32
        "Zene-, videofelvétel kiskereskedelme (TEÁOR 4763) tevékenysége", // 33
        "Sportszer-kiskereskedelem (TEÁOR 4764) tevékenység", // 34
        "Játék-kiskereskedelem (TEÁOR 4765) tevékenység", // 35
        "Ruházat kiskereskedelem (TEÁOR 4771) tevékenység", // 36
        "Lábbeli-, bőráru-kiskereskedelem (TEÁOR 4772) tevékenység", // 37
        "Óra-, ékszer-kiskereskedelem (TEÁOR 4777) tevékenység", // 38
        "Egyéb m.n.s. új áru kiskereskedelme (TEÁOR 4778) tevékenység", // 39
        "Használtcikk bolti kiskereskedelme (TEÁOR 4779) tevékenység", // 40
        "Videokazetta, lemez kölcsönzése (TEÁOR 7722) tevékenység", // 41
        "Egyéb személyi használatú, háztartási cikk kölcsönzése (TEÁOR 7729) tevékenység", // 42
        "Egyéb foglalás (TEÁOR 7990) tevékenység", // 43
        "Szerencsejáték, fogadás (TEÁOR 9200) tevékenységet, kivéve a totózó és lottózó", // 44
        "Szórakoztatóelektronikai cikk javítása (TEÁOR 9521) tevékenység", // 45
        "Lábbeli, egyéb bőráru javítása (TEÁOR 9523) tevékenység", // 46
        " Bútor, lakberendezési tárgy javítása (TEÁOR 9524) tevékenység", // 47
        "Óra-, ékszerjavítás (TEÁOR 9525) tevékenység", // 48
        "Egyéb személyi, háztartási cikk javítása (TEÁOR 9529) tevékenység", // 49
        "Fodrászat, szépségápolás (TEÁOR 9602) tevékenység", // 50
        "M.n.s. egyéb személyi szolgáltatás (TEÁOR 9609) tevékenység", // 51
        "Virág-, koszorú- és dísznövény-kiskereskedelem (TEÁOR 477601) tevékenység", // 52
        "Oktatási intézményben működő vállalkozások esetén Egyéb vendéglátás (TEÁOR 5629) tevékenység", // 53
        "Járművezetés oktatás (TEÁOR 8553) tevékenység", // 54
        "M.n.s. egyéb oktatás (TEÁOR 8559) tevékenység", // 55
        "Oktatást kiegészítő (TEÁOR 8560) tevékenység", // 56
};

// These columns get Required in setupCompanyRow. ADOSZAM and ADOAZONOSITO are left out on purpose,
// because beforePostCompany decides which one of them is required.
const QStringList &requiredColumns()
{
    // Function-local static: built on first call and alive for the program, so the returned
    // reference stays valid.
    static const QStringList names{
        QStringLiteral("NEV"), QStringLiteral("IRSZ"), QStringLiteral("HELYSEG"), QStringLiteral("UTCA"),
        QStringLiteral("ELTERO_BEV_HAT"), QStringLiteral("KONYVELO_IRODA"), QStringLiteral("KTGVETESISZERV"),
        QStringLiteral("M_E_V_TARTOZAS"), QStringLiteral("TAKISZ"), QStringLiteral("NEMFOTEVGYAKORLATIKEPZES"),
        QStringLiteral("KISVALLALKOZAS"), QStringLiteral("NONPROFITVALL"), QStringLiteral("COVID"),
        QStringLiteral("COVID202011"), QStringLiteral("EMAIL_SSL")};
    return names;
}

// The captions the required-field message and the dialog show.
const QHash<QString, QString> &columnLabels()
{
    // Keys the company dataset lacks are skipped by findField in setupCompanyRow, so an extra
    // entry does no harm there.
    static const QHash<QString, QString> labels{
        {QStringLiteral("NEV"), QStringLiteral("Név")},
        {QStringLiteral("ADOSZAM"), QStringLiteral("Adószám")},
        {QStringLiteral("ADOAZONOSITO"), QStringLiteral("Adóazonosító")},
        {QStringLiteral("TBSZAM"), QStringLiteral("TB törzsszám")},
        {QStringLiteral("TAJSZAM"), QStringLiteral("TAJ szám")},
        {QStringLiteral("FOLYOSZAMLASZAM"), QStringLiteral("Folyószámlaszám (járulékazonosító)")},
        {QStringLiteral("KOZOSSEGIADOSZAM"), QStringLiteral("Közösségi adószám")},
        {QStringLiteral("TEVEKENYSEG"), QStringLiteral("Tevékenység")},
        {QStringLiteral("KSHSZAM"), QStringLiteral("KSH szám")},
        {QStringLiteral("IRSZ"), QStringLiteral("Irsz")},
        {QStringLiteral("HELYSEG"), QStringLiteral("Helység")},
        {QStringLiteral("UTCA"), QStringLiteral("Utca / közterület")},
        {QStringLiteral("BANKSZAMLASZAM"), QStringLiteral("Bankszámlaszám")},
        {QStringLiteral("PENZINTEZET_ID"), QStringLiteral("A bank megnevezése")},
        {QStringLiteral("CEGJEGYZEKSZAM"), QStringLiteral("Cégjegyzékszám")},
        {QStringLiteral("ALAPITVA"), QStringLiteral("Alapítás éve")},
        {QStringLiteral("CEGBEJEGYZES_DATUM"), QStringLiteral("Cégbejegyzés dátuma")},
        {QStringLiteral("CEGMEGSZUNES"), QStringLiteral("Megszűnés dátuma")},
        {QStringLiteral("MEP_ID"), QStringLiteral("Egbizt. pénztár")},
        {QStringLiteral("ELTERO_BEV_HAT"), QStringLiteral("Eltérő bevallási határidő")},
        {QStringLiteral("KONYVELO_IRODA"), QStringLiteral("Könyvelő iroda")},
        {QStringLiteral("KTGVETESISZERV"), QStringLiteral("Költségvetési szervezet")},
        {QStringLiteral("M_E_V_TARTOZAS"), QStringLiteral("Mező-, erdő-, vadgazdálkodási vagy halászati ágazatba tartozás")},
        {QStringLiteral("TAKISZ"), QStringLiteral("MÁK körbe tartozás")},
        {QStringLiteral("NEMFOTEVGYAKORLATIKEPZES"), QStringLiteral("Gyakorlati képzés")},
        {QStringLiteral("KISVALLALKOZAS"), QStringLiteral("Kis- és középvállalkozásnak mínősülő")},
        {QStringLiteral("NONPROFITVALL"), QStringLiteral("Nonprofit gazdasági társaságnak minősülő")},
        {QStringLiteral("COVID"), QStringLiteral("A kedvezmény figyelmbevételét kérem")},
        {QStringLiteral("COVID202011"), QStringLiteral("A kedvezmény figyelmbevételét kérem")},
        {QStringLiteral("EMAIL_SSL"), QStringLiteral("Titkosítás")},
    };
    return labels;
}

// Text shorter than size is returned whole; a 90-character text with size 80 keeps its first 80
// characters.
QString cut(const QString &text, int size) { return text.left(size); }

// Clears the table first, so calling again replaces the rows instead of adding to them. Texts are
// cut to 50 characters unless a width is given (70 and 40 are used below).
void fill(TLookupTable &table, std::initializer_list<std::pair<QVariant, QString>> rows, int size = 50)
{
    table.clear();
    for (const auto &[key, text] : rows)
        table.append({key, cut(text, size)});
}

// Trims the text and turns an empty result into a null variant, so CEGEK gets NULL rather than
// blank text: "  123 " becomes "123" and "   " becomes null.
QVariant trimmedOrNull(const QVariant &v)
{
    const QString t = v.toString().trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

} // namespace

// True when every character is '-' or whitespace, and also for an empty string. This lets a tax
// number holding only its mask's dashes count as blank: " - -" is empty, "1-" is not.
bool IsEmptyMaskedValue(const QString &value)
{
    for (QChar c : value)
        if (c != u'-' && !c.isSpace())
            return false;
    return true;
}

// Empty or already sealed values go straight to OpenSecret. Any other text is turned into
// Windows-1250 bytes, unscrambled, and decoded back with the same code page.
QString OpenNoiPassword(const QString &stored)
{
    if (stored.isEmpty() || IsSealedSecret(stored))
        return OpenSecret(stored);
    // Earlier versions kept it through the byte scrambler, in the column's code page.
    return decodeText(UnscrambleString(encodeText(stored, CodePage::Windows1250)), CodePage::Windows1250);
}

// The order of this list sets the column order in the generated insert and update SQL. The
// adjacent literals join into one string, and each line except the last must end in a space.
// Splitting on single spaces means a doubled space would produce an empty column name.
const QStringList &Tdm_CEG::Columns()
{
    static const QStringList names = QStringLiteral(
        "NEV ADOSZAM ADOAZONOSITO TBSZAM TAJSZAM FOLYOSZAMLASZAM KOZOSSEGIADOSZAM TEVEKENYSEG KSHSZAM IRSZ HELYSEG UTCA "
        "KOZTER HAZSZAM EPULET LEPCSOHAZ EMELET AJTO L_IRSZ L_HELYSEG L_UTCA L_KOZTER L_HAZSZAM L_EPULET L_LEPCSOHAZ "
        "L_EMELET L_AJTO BANKSZAMLASZAM PENZINTEZET_ID CEGJEGYZEKSZAM ALAPITVA CEGBEJEGYZES_DATUM CEGMEGSZUNES MEP_ID "
        "KIFIZETOHELY_ID BEVALLASTIPUS_ID AFAFIZMOD_ID KONYVELESIFORMA_ID FOGLFORMA_ID KIVA KPNETTO_FKVSZT KPNETTO_FKVSZK "
        "UTNETTO_FKVSZT UTNETTO_FKVSZK ELTERO_BEV_HAT KONYVELO_IRODA KTGVETESISZERV M_E_V_TARTOZAS TAKISZ UGYVEZETO "
        "UGYINTEZO CEGALAIRO BERALAIRO BERALAIRO_EMAIL TELEFON FAX EMAIL ASZ_NEV ASZ_TELEFON ASZ_EMAIL ASZ_ADOSZAM "
        "JOGELODADOSZAM MUNKEROKOLCSSZAM K_CEGNEV K_IRSZ K_HELYSEG K_UTCA K_ORSZAG_ID AKTUALISEV SZAKKEPZESI_ALAP "
        "NAPIALAPBER ORABERES_POTLEKSZAMITAS NEMFOTEVGYAKORLATIKEPZES KULONADOARANYOSIT FIZJEGYZEKPOTLEK KISVALLALKOZAS "
        "KKVHOZZAJARULAS NONPROFITVALL UZEMANYAGSZOCHO GARANTALTBERMIN ATALANYADOZO ATALANYADO_KLTS KIFIZETES_HONAP "
        "KIFIZETES_NAP DUALISKEPZES_KEZDETE HIVBEJELENTKOD HIVBEJELENTNEV HIVBEJELENTADOSZAM COVID COVIDTESZOR COVID202011 "
        "COVIDTESZOR202011 NOI_USERNAME NOI_PASSWORD NOI_SIGNKEY NOI_EXCHANGEKEY QUELRICINIT EMAIL_CIM EMAIL_NEV EMAIL_BCC "
        "EMAIL_SERVER EMAIL_PORT EMAIL_SSL EMAIL_USERNAME EMAIL_PASSWORD").split(u' ');
    return names;
}

// The lookup ignores case through toUpper, and a field with no entry gets an empty string. The
// four tax-number columns share one pattern.
QString Tdm_CEG::EditMask(const QString &fieldName)
{
    static const QHash<QString, QString> masks{
        {QStringLiteral("ADOSZAM"), QStringLiteral("########-#-##")},
        {QStringLiteral("ASZ_ADOSZAM"), QStringLiteral("########-#-##")},
        {QStringLiteral("JOGELODADOSZAM"), QStringLiteral("########-#-##")},
        {QStringLiteral("HIVBEJELENTADOSZAM"), QStringLiteral("########-#-##")},
        {QStringLiteral("TAJSZAM"), QStringLiteral("###-###-###")},
        {QStringLiteral("CEGJEGYZEKSZAM"), QStringLiteral("##-##-######")},
    };
    return masks.value(fieldName.toUpper());
}

// The final empty return is reached only for a value outside the five enumerators handled here.
QString Tdm_CEG::SecretColumn(TCompanySecret secret)
{
    switch (secret) {
    case TCompanySecret::EmailPassword: return QStringLiteral("EMAIL_PASSWORD");
    case TCompanySecret::NoiPassword: return QStringLiteral("NOI_PASSWORD");
    case TCompanySecret::NoiSignKey: return QStringLiteral("NOI_SIGNKEY");
    case TCompanySecret::NoiExchangeKey: return QStringLiteral("NOI_EXCHANGEKEY");
    case TCompanySecret::AuthenticatorSeed: return QStringLiteral("QUELRICINIT");
    }
    return QString();
}

// A postal code fills in its town; a pair the table does not know yet is offered for storing,
// whichever of the two the user typed last.
void Tdm_CEG::TownFollowsCode(db::TIBExtDataSet &ds, TIranyitoszam &irsz, const QString &codeField,
                              const QString &townField)
{
    // When the typed code is known, the town is filled in while settingTownFromCode_ is set, so
    // the town handler does not record a pair as well. The catch clears the flag before
    // rethrowing, so a failing setValue cannot leave it stuck on. AddIfMissing then runs with
    // whatever town the field holds, which also covers unknown codes. ds and irsz are captured by
    // reference and must outlive the handlers.
    ds.fieldByName(codeField).OnChange = [this, &ds, &irsz, townField](db::TField &code) {
        db::TField &town = ds.fieldByName(townField);
        QString found;
        if (irsz.FindHelyseg(code.asString(), found)) {
            settingTownFromCode_ = true;
            try {
                town.setValue(found);
            } catch (...) {
                settingTownFromCode_ = false;
                throw;
            }
            settingTownFromCode_ = false;
        }
        irsz.AddIfMissing(code.asString(), town.asString());
    };
    // A town typed by the user offers the current code and town pair for storing. This is skipped
    // while the code handler is writing the town itself.
    ds.fieldByName(townField).OnChange = [this, &ds, &irsz, codeField](db::TField &town) {
        if (!settingTownFromCode_)
            irsz.AddIfMissing(ds.fieldByName(codeField).asString(), town.asString());
    };
}

// tr_CEG spans both the firm and main connections, so the CEG row and the CEGEK list writes commit
// or roll back together. Sites, activity codes and most lookups share tr_TELEPHELY, and the bank
// list uses its own main-database transaction.
Tdm_CEG::Tdm_CEG(Tdm_MAIN &dm_)
    : dm(dm_),
      tr_CEG(std::vector<db::Connection *>{&dm_.db_FIRM, &dm_.db_MAIN}, editParams()),
      tr_TELEPHELY(dm_.db_FIRM, editParams()),
      tr_PENZINTEZET(dm_.db_MAIN, editParams()),
      eds_CEG(tr_CEG), eds_TELEPHELYEK(tr_TELEPHELY), eds_TEAOR(tr_TELEPHELY),
      qry_KIFIZETOHELY(tr_TELEPHELY), qry_BEVALLASTIPUS(tr_TELEPHELY), qry_AFAFIZMOD(tr_TELEPHELY),
      qry_KONYVELESIFORMA(tr_TELEPHELY), qry_FOGLFORMA(tr_TELEPHELY), qry_MEP(tr_TELEPHELY), qry_ORSZAGOK(tr_TELEPHELY),
      qry_PENZINTEZET(tr_PENZINTEZET)
{
    // The transaction must be running before setupCompanyRow opens eds_CEG at its end.
    tr_CEG.start();
    setupCompanyRow();
    setupSites();
    setupActivityCodes();
    // Must run after AppConfig holds the company year, which it reads for one label.
    fillMemoryTables();
    openLookups();
}

Tdm_CEG::~Tdm_CEG() = default;

// Builds the update, insert and delete SQL from Columns(). For NEV, sets gets "NEV = :NEV" and
// params gets ":NEV".
void Tdm_CEG::setupCompanyRow()
{
    const QStringList &cols = Columns();
    QStringList sets;
    QStringList params;
    for (const QString &c : cols) {
        sets << c + QStringLiteral(" = :") + c;
        params << u':' + c;
    }
    // The row key is exposed as DB_KEY; update and delete find the row through its old value,
    // OLD_DB_KEY.
    eds_CEG.SelectSQL = QStringLiteral("select C.RDB$DB_KEY as DB_KEY, C.* from CEG C");
    eds_CEG.ModifySQL = QStringLiteral("update CEG set ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" where RDB$DB_KEY = :OLD_DB_KEY");
    eds_CEG.InsertSQL = QStringLiteral("insert into CEG (") + cols.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                        params.join(QStringLiteral(", ")) + u')';
    eds_CEG.DeleteSQL = QStringLiteral("delete from CEG where RDB$DB_KEY = :OLD_DB_KEY");
    // A row just inserted has no key in the dataset yet; the table's only row is then the one.
    eds_CEG.RefreshSQL = QStringLiteral(
        "select C.RDB$DB_KEY as DB_KEY, C.* from CEG C where C.RDB$DB_KEY = :DB_KEY "
        "or (cast(:DB_KEY as char(8) character set octets) is null and (select count(*) from CEG) = 1)");
    // With AutoCommit off, a post only writes inside tr_CEG; nothing is permanent until
    // CommitSaved.
    eds_CEG.ProtectedEdit = true;
    eds_CEG.AutoCommit = false;
    eds_CEG.FetchAllRecord = true;
    // Fields exist only after prepareFields, so every findField and fieldByName call below depends
    // on it.
    eds_CEG.prepareFields();

    for (const QString &name : requiredColumns())
        if (db::TField *f = eds_CEG.findField(name))
            f->Required = true;
    for (auto it = columnLabels().cbegin(); it != columnLabels().cend(); ++it)
        if (db::TField *f = eds_CEG.findField(it.key()))
            f->DisplayLabel = it.value();
    eds_CEG.fieldByName(QStringLiteral("DB_KEY")).Visible = false;

    // The main address uses the same code-to-town link that the sites use.
    TownFollowsCode(eds_CEG, GetIranyitoszam(dm.db_FIRM), QStringLiteral("IRSZ"), QStringLiteral("HELYSEG"));

    // Null needs no check. A one-character entry is cleared instead of checked. Any other value
    // goes to CheckTaxId, and a result other than TaxIdValid only shows its message; the value is
    // kept.
    eds_CEG.fieldByName(QStringLiteral("ADOAZONOSITO")).OnChange = [](db::TField &f) {
        if (f.isNull())
            return;
        if (f.asString().trimmed().size() == 1) {
            f.clear();
            return;
        }
        const int code = CheckTaxId(f.asString(), false, QVariant());
        if (code != TaxIdValid)
            ShowAttentionMessage(TaxIdMessages().value(code));
    };
    // The bank's code is the first three digits of a Hungarian account number.
    eds_CEG.fieldByName(QStringLiteral("BANKSZAMLASZAM")).OnChange = [this](db::TField &f) {
        // Compiled once across calls. An account starting with three digits sets the bank:
        // "12345678-..." gives "123". An empty account clears the bank, and any other text leaves
        // it unchanged.
        static const QRegularExpression bankCode(QStringLiteral("^[0-9]{3}"));
        const QString account = f.asString().trimmed();
        db::TField &bank = eds_CEG.fieldByName(QStringLiteral("PENZINTEZET_ID"));
        if (account.isEmpty())
            bank.clear();
        else if (bankCode.match(account).hasMatch())
            bank.setValue(account.left(3));
    };
    // Value 2 is the "Havi osztószámos" choice in mem_NAPIBERMODSZER; picking it shows the legal
    // notice but does not block the choice.
    eds_CEG.fieldByName(QStringLiteral("NAPIALAPBER")).OnChange = [](db::TField &f) {
        if (!f.isNull() && f.asInteger() == 2)
            uiServices().information(QStringLiteral(
                "Tisztelt ügyfelünk! Felhívjuk figyelmét, hogy a havi osztószámos módszer választása esetén, amely eltér a "
                "Munka Törvénykönyve (136. § (3) a, pontjától, mindenki megfelelő körültetkintéssel alkalmazza!\r\n\n"
                "136. § (1) Alapbérként legalább a kötelező legkisebb munkabért kell meghatározni.\r\n"
                "(2) Az alapbért időbérben kell megállapítani.\r\n"
                "(3) Havi alapbér esetén az egy órára járó alapbér meghatározása során a havi alapbér összegét osztani kell\r\n"
                "  a) általános teljes napi munkaidő esetén százhetvennégy órával,\r\n"
                "  b) általánostól eltérő teljes napi vagy részmunkaidő esetén a százhetvennégy óra időarányos részével."));
    };
    // Choosing 1 only warns that the tax number must also be entered on the employee's record;
    // nothing else changes.
    eds_CEG.fieldByName(QStringLiteral("ATALANYADOZO")).OnChange = [](db::TField &f) {
        if (!f.isNull() && f.asInteger() == 1)
            ShowWarningMessage(QStringLiteral(
                "Ne felejtse el a cég adószámát átvezetni az \"egyéni vállalkozó\" munkaválaló adataihoz, \r\n"
                "mert ennek hiányában a negyedéves bérszámfejtése a munkavállalónak nem a megfelelő szabályok szerint "
                "történik!\r\n\r\nAz adószám a munkavállaló adatlapján az \"Egyéb adatok\" fülön található."));
    };

    // OnNewRecord fills the defaults, and BeforePost runs the tax-number rules, sealing and
    // duplicate check, where an exception aborts the post.
    eds_CEG.OnNewRecord = [this](db::TIBExtDataSet &) { newCompanyRow(); };
    eds_CEG.BeforePost = [this](db::TIBExtDataSet &) { beforePostCompany(); };
    // Opened last, after every handler is attached.
    eds_CEG.open();
}

// Sets the defaults for a new company row. Most flags start at 0 and a few at 1.
// NEMFOTEVGYAKORLATIKEPZES 3 and SZAKKEPZESI_ALAP 1 match keys in the memory tables filled in
// fillMemoryTables, and the current year comes from AppConfig.
void Tdm_CEG::newCompanyRow()
{
    for (const char *zero : {"ELTERO_BEV_HAT", "M_E_V_TARTOZAS", "KONYVELO_IRODA", "ATALANYADOZO", "KTGVETESISZERV", "TAKISZ",
                             "NONPROFITVALL", "COVID", "COVID202011", "UZEMANYAGSZOCHO", "EMAIL_SSL"})
        eds_CEG.fieldByName(QLatin1String(zero)).setValue(0);
    for (const char *one : {"KULONADOARANYOSIT", "KISVALLALKOZAS", "KKVHOZZAJARULAS", "FIZJEGYZEKPOTLEK", "GARANTALTBERMIN"})
        eds_CEG.fieldByName(QLatin1String(one)).setValue(1);
    eds_CEG.fieldByName(QStringLiteral("NEMFOTEVGYAKORLATIKEPZES")).setValue(3);
    eds_CEG.fieldByName(QStringLiteral("SZAKKEPZESI_ALAP")).setValue(1);
    eds_CEG.fieldByName(QStringLiteral("AKTUALISEV")).setValue(int(AppConfig().Company.Year));
}

// False only when a tax ID is filled in and the tax number is empty or mask-only; otherwise the
// tax number is required. const_cast is needed because fieldByName is not const.
bool Tdm_CEG::TaxNumberRequired() const
{
    auto &ds = const_cast<db::TIBExtDataSet &>(eds_CEG);
    const QString taxNumber = ds.fieldByName(QStringLiteral("ADOSZAM")).asString();
    const QString taxId = ds.fieldByName(QStringLiteral("ADOAZONOSITO")).asString().trimmed();
    return taxId.isEmpty() || !IsEmptyMaskedValue(taxNumber);
}

void Tdm_CEG::beforePostCompany()
{
    db::TField &taxNumber = eds_CEG.fieldByName(QStringLiteral("ADOSZAM"));
    db::TField &taxId = eds_CEG.fieldByName(QStringLiteral("ADOAZONOSITO"));
    // Both flags are reset first, so that only the rule at the end decides whether the dataset
    // demands a tax number.
    taxNumber.Required = false;
    taxId.Required = false;
    // A tax ID of just "8" counts as no entry and is cleared.
    if (taxId.asString().trimmed() == QLatin1String("8"))
        taxId.clear();
    if (!taxNumber.isNull() && IsEmptyMaskedValue(taxNumber.asString()))
        taxNumber.clear();
    if (!taxId.isNull() && taxId.asString().trimmed().isEmpty())
        taxId.clear();
    // With no tax ID left, the tax number becomes mandatory for this post.
    if (taxId.isNull())
        taxNumber.Required = true;
    // Runs before the duplicate check, so even a post later refused has already rewritten legacy
    // secrets in the row being edited.
    sealLegacySecrets();

    const int companyId = AppConfig().Company.CompanyId;
    // Runs in tr_CEG on the main connection. Looks for another company matching either number with
    // the given deleted flag. A null parameter compares as unknown in SQL, so a missing number
    // never matches.
    db::Statement check(tr_CEG,
                        QStringLiteral("select CEG_ID, CEGNEV from CEGEK where CEG_ID <> :CEG_ID and (ADOSZAM = :ADOSZAM or "
                                       "ADOAZONOSITO = :ADOAZONOSITO) and TOROLT = :TOROLT"),
                        &dm.db_MAIN);
    check.setParam(QStringLiteral("CEG_ID"), companyId);
    check.setParam(QStringLiteral("ADOSZAM"), taxNumber.value());
    check.setParam(QStringLiteral("ADOAZONOSITO"), taxId.value());
    check.setParam(QStringLiteral("TOROLT"), 0);
    check.open();
    // A live company with the same numbers stops the post. OnFocusTaxNumber, when set, lets the
    // screen move focus to the tax number before the error is raised.
    if (check.fetch()) {
        const QString other = check.value(1).toString();
        check.close();
        if (OnFocusTaxNumber)
            OnFocusTaxNumber();
        throw ber_EXCEPTION(QStringLiteral("Ez az adószámú \"%1\" vagy adóazonosítójú \"%2\" cég már létezik a rendszerben!")
                                .arg(taxNumber.asString(), taxId.asString()) +
                            QStringLiteral("\r\n\r\nA már meglévő cég: \"%1\", a most rögzített: \"%2\".")
                                .arg(other, eds_CEG.fieldByName(QStringLiteral("NEV")).asString()));
    }
    // Closed before its parameters change for the second run.
    check.close();
    // A deleted company with the same numbers gives its place in the list to this one.
    check.setParam(QStringLiteral("TOROLT"), 1);
    check.open();
    if (check.fetch()) {
        const QVariant deleted = check.value(0);
        check.close();
        db::Statement del(tr_CEG, QStringLiteral("delete from CEGEK where CEG_ID = :CEG_ID"), &dm.db_MAIN);
        del.setParam(QStringLiteral("CEG_ID"), deleted);
        del.execute();
    }
}

// Any non-null value not yet sealed is opened with SecretText and stored again through SetSecret.
// This trims it, clears it if blank, and can throw when the sealed text does not fit the column.
void Tdm_CEG::sealLegacySecrets()
{
    for (TCompanySecret s : {TCompanySecret::EmailPassword, TCompanySecret::NoiPassword, TCompanySecret::NoiSignKey,
                             TCompanySecret::NoiExchangeKey, TCompanySecret::AuthenticatorSeed}) {
        db::TField &f = eds_CEG.fieldByName(SecretColumn(s));
        if (!f.isNull() && !IsSealedSecret(f.asString()))
            SetSecret(s, SecretText(s));
    }
}

// Checks only that the stored text is non-empty; the secret is not opened.
bool Tdm_CEG::HasSecret(TCompanySecret secret) const
{
    auto &ds = const_cast<db::TIBExtDataSet &>(eds_CEG);
    return !ds.fieldByName(SecretColumn(secret)).asString().isEmpty();
}

// Only the NOI password can still be in the old scrambled form; every other secret goes straight
// to OpenSecret.
QString Tdm_CEG::SecretText(TCompanySecret secret) const
{
    auto &ds = const_cast<db::TIBExtDataSet &>(eds_CEG);
    const QString stored = ds.fieldByName(SecretColumn(secret)).asString();
    return secret == TCompanySecret::NoiPassword ? OpenNoiPassword(stored) : OpenSecret(stored);
}

// Trims the clear text, and clears the column when nothing is left. The length check applies only
// when the field reports a positive Size: with Size 100, a sealed text of 120 characters throws
// and the field keeps its old value.
void Tdm_CEG::SetSecret(TCompanySecret secret, const QString &clear)
{
    db::TField &f = eds_CEG.fieldByName(SecretColumn(secret));
    const QString text = clear.trimmed();
    if (text.isEmpty()) {
        f.clear();
        return;
    }
    const QString sealed = SealSecret(text);
    if (f.Size > 0 && sealed.size() > f.Size)
        throw ber_EXCEPTION(QStringLiteral("A(z) \"%1\" mező értéke túl hosszú.").arg(f.displayName()));
    f.setValue(sealed);
}

// Sites are listed by address. Their key comes from GEN_TELEPHELY_ID, and AutoCommit makes each
// post final at once, unlike the company row.
void Tdm_CEG::setupSites()
{
    eds_TELEPHELYEK.SelectSQL = QStringLiteral("select * from TELEPHELYEK order by F_IRSZ,F_HELYSEG,F_UTCA");
    eds_TELEPHELYEK.InsertSQL = QStringLiteral(
        "insert into TELEPHELYEK (TELEPHELY_ID, F_IRSZ, F_HELYSEG, F_UTCA, F_KOZTER, F_HAZSZAM, F_EPULET, F_LEPCSOHAZ, "
        "F_EMELET, F_AJTO, FOLYOSZAMLASZAM, MEP_ID) values (:TELEPHELY_ID, :F_IRSZ, :F_HELYSEG, :F_UTCA, :F_KOZTER, "
        ":F_HAZSZAM, :F_EPULET, :F_LEPCSOHAZ, :F_EMELET, :F_AJTO, :FOLYOSZAMLASZAM, :MEP_ID)");
    eds_TELEPHELYEK.ModifySQL = QStringLiteral(
        "update TELEPHELYEK set F_IRSZ = :F_IRSZ, F_HELYSEG = :F_HELYSEG, F_UTCA = :F_UTCA, F_KOZTER = :F_KOZTER, "
        "F_HAZSZAM = :F_HAZSZAM, F_EPULET = :F_EPULET, F_LEPCSOHAZ = :F_LEPCSOHAZ, F_EMELET = :F_EMELET, F_AJTO = :F_AJTO, "
        "FOLYOSZAMLASZAM = :FOLYOSZAMLASZAM, MEP_ID = :MEP_ID where TELEPHELY_ID = :OLD_TELEPHELY_ID");
    eds_TELEPHELYEK.DeleteSQL = QStringLiteral("delete from TELEPHELYEK where TELEPHELY_ID = :OLD_TELEPHELY_ID");
    eds_TELEPHELYEK.RefreshSQL = QStringLiteral("select * from TELEPHELYEK where TELEPHELY_ID = :TELEPHELY_ID");
    eds_TELEPHELYEK.setGenerator(QStringLiteral("TELEPHELY_ID"), QStringLiteral("GEN_TELEPHELY_ID"));
    eds_TELEPHELYEK.FetchAllRecord = true;
    eds_TELEPHELYEK.prepareFields();
    // The key comes from the generator at the post, so it is not the user's to fill.
    eds_TELEPHELYEK.fieldByName(QStringLiteral("TELEPHELY_ID")).Required = false;
    const std::pair<const char *, const char *> labels[] = {
        {"F_IRSZ", "Irsz"}, {"F_HELYSEG", "Helység"}, {"F_UTCA", "Utca"}, {"F_KOZTER", "Közter."},
        {"F_HAZSZAM", "Házszám"}, {"F_EPULET", "Épület"}, {"F_LEPCSOHAZ", "Lépcsőház"}, {"F_EMELET", "Emelet"},
        {"F_AJTO", "Ajtó"}, {"FOLYOSZAMLASZAM", "Folyószámlaszám (járulékazonosító)"}, {"MEP_ID", "Egbizt. pénztár"}};
    for (const auto &[name, label] : labels)
        eds_TELEPHELYEK.fieldByName(QLatin1String(name)).DisplayLabel = QString::fromUtf8(label);
    eds_TELEPHELYEK.fieldByName(QStringLiteral("TELEPHELY_ID")).Visible = false;
    eds_TELEPHELYEK.fieldByName(QStringLiteral("MEP_ID")).ReadOnly = true;

    TownFollowsCode(eds_TELEPHELYEK, GetIranyitoszam(dm.db_FIRM), QStringLiteral("F_IRSZ"), QStringLiteral("F_HELYSEG"));
    // A site without a contribution account has no fund of its own.
    eds_TELEPHELYEK.fieldByName(QStringLiteral("FOLYOSZAMLASZAM")).OnChange = [this](db::TField &account) {
        // With a blank account the fund field becomes read-only and is cleared; typing an account
        // makes it editable again.
        db::TField &fund = eds_TELEPHELYEK.fieldByName(QStringLiteral("MEP_ID"));
        const bool has = !account.asString().trimmed().isEmpty();
        fund.ReadOnly = !has;
        if (!has)
            fund.clear();
    };
    // Editability of the fund is set again for each row scrolled to, because it depends on that
    // row's account.
    eds_TELEPHELYEK.AfterScroll = [this](db::TIBExtDataSet &ds) {
        ds.fieldByName(QStringLiteral("MEP_ID")).ReadOnly =
            ds.fieldByName(QStringLiteral("FOLYOSZAMLASZAM")).asString().trimmed().isEmpty();
    };
    // A new row has no account yet, so the same handler makes its fund read-only.
    eds_TELEPHELYEK.AfterInsert = eds_TELEPHELYEK.AfterScroll;
    eds_TELEPHELYEK.AutoCommit = true;
    eds_TELEPHELYEK.open();
}

// Activity codes use the same pattern as sites: a generator-supplied hidden key, captions, and a
// commit on each post through tr_TELEPHELY.
void Tdm_CEG::setupActivityCodes()
{
    eds_TEAOR.SelectSQL = QStringLiteral("select * from TEAOR");
    eds_TEAOR.InsertSQL = QStringLiteral(
        "insert into TEAOR (TEAOR_ID, METTOL, MEDDIG, TEAOR_KOD, MEGNEVEZES) values (:TEAOR_ID, :METTOL, :MEDDIG, :TEAOR_KOD, :MEGNEVEZES)");
    eds_TEAOR.ModifySQL = QStringLiteral(
        "update TEAOR set METTOL = :METTOL, MEDDIG = :MEDDIG, TEAOR_KOD = :TEAOR_KOD, MEGNEVEZES = :MEGNEVEZES where TEAOR_ID = :OLD_TEAOR_ID");
    eds_TEAOR.DeleteSQL = QStringLiteral("delete from TEAOR where TEAOR_ID = :OLD_TEAOR_ID");
    eds_TEAOR.RefreshSQL = QStringLiteral("select * from TEAOR where TEAOR_ID = :TEAOR_ID");
    eds_TEAOR.setGenerator(QStringLiteral("TEAOR_ID"), QStringLiteral("GEN_TEAOR_ID"));
    eds_TEAOR.FetchAllRecord = true;
    eds_TEAOR.prepareFields();
    eds_TEAOR.fieldByName(QStringLiteral("TEAOR_ID")).Required = false;
    eds_TEAOR.fieldByName(QStringLiteral("TEAOR_ID")).Visible = false;
    eds_TEAOR.fieldByName(QStringLiteral("METTOL")).DisplayLabel = QStringLiteral("Mettől");
    eds_TEAOR.fieldByName(QStringLiteral("MEDDIG")).DisplayLabel = QStringLiteral("Meddig");
    eds_TEAOR.fieldByName(QStringLiteral("TEAOR_KOD")).DisplayLabel = QStringLiteral("TEÁOR kód");
    eds_TEAOR.fieldByName(QStringLiteral("MEGNEVEZES")).DisplayLabel = QStringLiteral("Megnevezés");
    eds_TEAOR.AutoCommit = true;
    eds_TEAOR.open();
}

void Tdm_CEG::openLookups()
{
    // Only these fixed table names are put into the SQL text, and each list is sorted by its
    // MEGNEVEZES column.
    const std::pair<db::TIBExtQuery *, const char *> tables[] = {
        {&qry_KIFIZETOHELY, "KIFIZETOHELY"}, {&qry_BEVALLASTIPUS, "BEVALLASTIPUS"}, {&qry_AFAFIZMOD, "AFAFIZMOD"},
        {&qry_KONYVELESIFORMA, "KONYVELESIFORMA"}, {&qry_FOGLFORMA, "FOGLFORMA"}, {&qry_MEP, "MEP"}};
    for (const auto &[query, table] : tables) {
        query->SelectSQL = QStringLiteral("select * from %1 order by MEGNEVEZES").arg(QLatin1String(table));
        query->FetchAllRecord = true;
        query->open();
    }
    // The country list reads just its id, two-letter code and name.
    qry_ORSZAGOK.SelectSQL = QStringLiteral("select ORSZAG_ID, ORSZAGKOD2, MEGNEVEZES from ORSZAGOK order by MEGNEVEZES");
    qry_ORSZAGOK.FetchAllRecord = true;
    qry_ORSZAGOK.open();
    // Banks are read from the main database and sorted by NEV; the BANKSZAMLASZAM handler's
    // three-digit code is meant to match this list's keys.
    qry_PENZINTEZET.SelectSQL = QStringLiteral("select * from PENZINTEZET order by NEV");
    qry_PENZINTEZET.FetchAllRecord = true;
    qry_PENZINTEZET.open();
}

void Tdm_CEG::fillMemoryTables()
{
    // From 2018 on, choice 2 is labelled as discontinued, but it stays selectable.
    const int year = AppConfig().Company.Year;
    fill(mem_SZAKKEPZESIALAP, {{1, QStringLiteral("Szociális adó alap")}, {2, QStringLiteral("Minimálbér 2x")}});
    fill(mem_NAPIBERMODSZER, {{1, QStringLiteral("Fix osztószámos (Havi bér / 174 * 8")},
                              {2, QStringLiteral("Havi osztószámos (Havi bér / havi munkaórák száma * 8)")}});
    fill(mem_ORABERESPOTLEK, {{0, QStringLiteral("174-es osztó (órabér * napi órák száma * Havi osztószám / 174")},
                              {1, QStringLiteral("Órabér")}});
    fill(mem_NEMFOTEVGYAKROLAT,
         {{1, QStringLiteral("Főtevékenységként gyakorlati képzést folytató")},
          {2, year >= 2018 ? QStringLiteral("(2018-ban megszűnt) Nem főtevékenységként gyakorlati képzést folytató")
                           : QStringLiteral("Nem főtevékenységként gyakorlati képzést folytató")},
          {3, QStringLiteral("Gyakorlati képzést nem folytató")},
          {4, QStringLiteral("Duális képző és gyakorlati hely")}});
    fill(mem_HIVBEJELENT,
         {{1, QStringLiteral("Egészségbiztosítási szerv (Tbj. 44/B. § (1a) bekezdése alapján)")},
          {2, QStringLiteral("Munkaügyi hatóság (Tbj. 44/B. § (1a) bekezdése alapján)")},
          {3, QStringLiteral("Állami adó- és vámhatóság (Tbj. 44/B. § (1a) bekezdése alapján")},
          {4, QStringLiteral("Egészségbiztosítási szerv (Tbj. 44/B. § (1b) bekezdése alapján")}},
         70);
    // For the flat-rate cost ratio, key and caption are the same number; refreshCompanySettings
    // copies the stored key into FlatRateCostRatio.
    fill(mem_ATALANYADOKLTS, {{40, QStringLiteral("40")}, {80, QStringLiteral("80")}, {90, QStringLiteral("90")}});
    fill(mem_KIFIZETES, {{0, QStringLiteral("Tárgyhó")}, {1, QStringLiteral("Tárgyhót követő hónap")}}, 40);
    fill(mem_SSL, {{0, QStringLiteral("Nincs")}, {1, QStringLiteral("Start TLS")}, {2, QStringLiteral("SSL / TLS")}});
    mem_COVIDTESZOR.clear();
    // The earlier sector list uses its letters as keys; both sector lists cut their texts to 80
    // characters.
    for (const auto &[key, text] : CovidSectors)
        mem_COVIDTESZOR.append({QString::fromUtf8(key), cut(QString::fromUtf8(text), 80)});
    mem_COVIDTESZOR202011.clear();
    // Pre-increment from 0 numbers the later list 1 to 56, matching the numbers in the table's
    // trailing comments.
    int key = 0;
    for (const char *text : CovidSectors202011)
        mem_COVIDTESZOR202011.append({++key, cut(QString::fromUtf8(text), 80)});
}

// An empty table gets a new row, which runs newCompanyRow's defaults; otherwise the one existing
// row is edited.
void Tdm_CEG::EditOrInsert()
{
    if (eds_CEG.isEmpty())
        eds_CEG.insert();
    else
        eds_CEG.edit();
}

// Posts only while editing or inserting, so BeforePost's checks run first and an exception there
// stops before anything is committed. From browse state it still calls CommitSaved.
void Tdm_CEG::Save()
{
    if (eds_CEG.state() == db::DataSetState::Edit || eds_CEG.state() == db::DataSetState::Insert)
        eds_CEG.post();
    CommitSaved();
}

// CEGEK is updated before the commit, so both land in the same transaction. The settings are
// copied only after the commit succeeds.
void Tdm_CEG::CommitSaved()
{
    writeCompanyList();
    tr_CEG.commit();
    refreshCompanySettings();
}

// Drops unposted changes and rolls back anything posted or deleted in tr_CEG since the last
// commit.
void Tdm_CEG::Cancel()
{
    eds_CEG.cancel();
    tr_CEG.rollback();
}

// Skipped when no company is selected (id 0 or less) or the table is empty. Exactly one CEGEK row
// must be updated; otherwise the exception stops CommitSaved before its commit.
void Tdm_CEG::writeCompanyList()
{
    const int companyId = AppConfig().Company.CompanyId;
    if (companyId <= 0 || eds_CEG.isEmpty())
        return;
    db::Statement upd(tr_CEG,
                      QStringLiteral("update CEGEK set CEGNEV=:CEGNEV,ADOSZAM=:ADOSZAM,ADOAZONOSITO=:ADOAZONOSITO where CEG_ID=:CEG_ID"),
                      &dm.db_MAIN);
    upd.setParam(QStringLiteral("CEGNEV"), eds_CEG.fieldByName(QStringLiteral("NEV")).value());
    upd.setParam(QStringLiteral("ADOSZAM"), trimmedOrNull(eds_CEG.fieldByName(QStringLiteral("ADOSZAM")).value()));
    upd.setParam(QStringLiteral("ADOAZONOSITO"), trimmedOrNull(eds_CEG.fieldByName(QStringLiteral("ADOAZONOSITO")).value()));
    upd.setParam(QStringLiteral("CEG_ID"), companyId);
    if (upd.execute() != 1)
        throw ber_EXCEPTION(QStringLiteral("A cég (azonosító: %1) nem található a cégek listájában, az adatai nem menthetők.").arg(companyId));
}

// Copies saved values into the running configuration. KIVA and KIFIZETES_HONAP are stored from 0,
// and 0 in the settings means unset: a null KIVA gives 0, and a stored 0 gives 1. Without a payday
// month, the day is also left null.
void Tdm_CEG::refreshCompanySettings()
{
    TCompanyConfig &company = AppConfig().Company;
    auto value = [this](const char *name) { return eds_CEG.fieldByName(QLatin1String(name)).value(); };
    company.CompanyName = value("NEV").toString();
    company.TaxNumber = value("ADOSZAM").toString();
    // The row is saved by now: a seed sealed under another key leaves the authenticator without
    // one instead of reporting the save as failed.
    try {
        company.AuthenticatorSeed = OpenSecret(value("QUELRICINIT").toString());
    } catch (const ber_EXCEPTION &) {
        company.AuthenticatorSeed.clear();
    }
    // Each stored value moves up by one, so 0 can stand for "no value": stored 0 becomes 1 and 1
    // becomes 2.
    company.KivaStatus = value("KIVA").isNull() ? 0 : uint8_t(value("KIVA").toInt() + 1);
    if (value("KIFIZETES_HONAP").isNull()) {
        company.PaydayMonthOffset = 0;
        company.PaydayDay = QVariant();
    } else {
        company.PaydayMonthOffset = uint8_t(value("KIFIZETES_HONAP").toInt() + 1);
        company.PaydayDay = value("KIFIZETES_NAP");
    }
    // Only a stored 1 counts as flat-rate; null or 0 do not.
    company.FlatRateTaxpayer = value("ATALANYADOZO").toInt() == 1;
    company.FlatRateCostRatio = int16_t(value("ATALANYADO_KLTS").toInt());
}

// The password is opened from its sealed form here, so callers get clear text.
TCompanyEmailTest Tdm_CEG::EmailTestSettings() const
{
    auto &ds = const_cast<db::TIBExtDataSet &>(eds_CEG);
    TCompanyEmailTest t;
    t.Host = ds.fieldByName(QStringLiteral("EMAIL_SERVER")).asString().trimmed();
    t.Port = int(ds.fieldByName(QStringLiteral("EMAIL_PORT")).asInteger());
    t.Security = int(ds.fieldByName(QStringLiteral("EMAIL_SSL")).asInteger());
    t.UserName = ds.fieldByName(QStringLiteral("EMAIL_USERNAME")).asString();
    t.Password = SecretText(TCompanySecret::EmailPassword);
    return t;
}

// The keys are opened first and then trimmed. The tax number keeps its mask characters apart from
// the trimmed ends.
TCompanyNoiTest Tdm_CEG::NoiTestSettings() const
{
    auto &ds = const_cast<db::TIBExtDataSet &>(eds_CEG);
    TCompanyNoiTest t;
    t.UserName = ds.fieldByName(QStringLiteral("NOI_USERNAME")).asString().trimmed();
    t.Password = SecretText(TCompanySecret::NoiPassword);
    t.TaxNumber = ds.fieldByName(QStringLiteral("ADOSZAM")).asString().trimmed();
    t.SignKey = SecretText(TCompanySecret::NoiSignKey).trimmed();
    t.ExchangeKey = SecretText(TCompanySecret::NoiExchangeKey).trimmed();
    return t;
}

void Tdm_CEG::TestEmailSettings()
{
    QString error;
    // The hook reports success and fills error on failure; the failure message shows that error
    // after the fixed text.
    const bool ok = CompanyEmailTestHook()(EmailTestSettings(), error);
    if (ok)
        uiServices().information(EmailTestSuccessText);
    else
        uiServices().error(EmailTestFailureText + error);
}

void Tdm_CEG::TestNoiSettings()
{
    QString error;
    bool ok = false;
    {
        // The hourglass while the library talks to the service; restored however it ends.
        const bool gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
        // The override cursor is used only when a GUI application is running, so this also works
        // without a GUI.
        if (gui)
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        // A throwing hook still restores the cursor before the same exception goes on to the
        // caller.
        try {
            ok = CompanyNoiTestHook()(NoiTestSettings(), error);
        } catch (...) {
            if (gui)
                QGuiApplication::restoreOverrideCursor();
            throw;
        }
        if (gui)
            QGuiApplication::restoreOverrideCursor();
    }
    if (ok)
        uiServices().information(NoiTestSuccessText);
    else
        uiServices().error(NoiTestFailureText + error);
}

} // namespace vb
