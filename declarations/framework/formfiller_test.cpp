/*
 * Tests of the form-filler hand-over, run against a temporary home folder. Each FormFillerTest
 * points HOME and XDG_CONFIG_HOME into a QTemporaryDir and unsets windir. Every dialog goes
 * through ScriptedUiServices, so the answers are queued beforehand and the questions are recorded
 * for checking. A form filler is installed as a start script that records its working folder and
 * its arguments in called.txt. waitForCall polls for that file, because the start is never waited
 * for. The tests cover the folder prompt, the config file lookup, the older form filler's registry
 * lookup, the texts of the list and the script, file naming, and the hand-over through
 * THaviBevallas.
 */
#include "declarations/framework/formfiller.h"
#include "declarations/framework/havibevallas.h"

#include "platform/core/berexception.h"
#include "platform/core/scripteduiservices.h"
#include "platform/settings/registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    // The old state is captured before anything changes: whether the variable was set, and its
    // bytes. The destructor can then restore exactly that state.
    EnvVar(const char *name, const QString &value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        // A null QString unsets the variable, while an empty but non-null one would set it to an
        // empty value. windirVar relies on the null form to make windir absent.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    // A variable that was absent before is unset again rather than set to empty. Members are
    // destroyed in reverse order, so a test's local EnvVar is undone before the fixture's own
    // ones.
    ~EnvVar()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller passes a string
    // literal.
    const char *name_;
    bool had_;
    QByteArray old_;
};

// Parent folders are created first. ASSERT_TRUE inside this void helper returns only from
// writeFile, so the test goes on and fails at its own checks. Without executable the file keeps
// its default mode, which is how AFailedStartIsReported gets a start that cannot run.
void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// A missing file reads as "<missing>" rather than as empty bytes. It therefore cannot match an
// expected empty text by accident.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A form filler of our own: its start script writes where it runs and every argument it got,
// one a line, into "called.txt" beside itself.
const QByteArray FakeStartScript =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/called.txt\"\n"
    "{ pwd; echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";

// Polls every 20 ms for up to 10 s. The script writes to a .tmp file and renames it, so once the
// record exists it is complete. chop(1) drops the last newline so that split gives no trailing
// empty item. The result is the working folder, then the argument count, then each argument.
QStringList waitForCall(const QString &abevDir)
{
    const QString record = abevDir + "/called.txt";
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(record) && t.elapsed() < 10000)
        QThread::msleep(20);
    QString text = QString::fromUtf8(readFile(record));
    text.chop(1);
    return text.split(u'\n');
}

class FormFillerTest : public ::testing::Test {
protected:
    // Declared first because members are initialised in declaration order, and the later
    // initialisers already call tmp.filePath.
    QTemporaryDir tmp;
    QString home = tmp.filePath("home");
    // Both the config file lookup and the folder prompt's first default use the home folder, so
    // both stay inside tmp.
    EnvVar homeVar{"HOME", home};
    EnvVar configVar{"XDG_CONFIG_HOME", tmp.filePath("config")};
    // With windir absent, AbevJavaConfigFile looks in the home folder.
    EnvVar windirVar{"windir", QString()};
    ScriptedUiServices ui;
    // Declared after ui, so the scope ends before ui is destroyed.
    UiServicesScope scope{ui};

    // The folder prompt offers home as its first default, so the folder must exist.
    void SetUp() override { QDir().mkpath(home); }

    // A form filler installed in `folder`, found through the configuration file in the home folder.
    QString installFormFiller(const QString &folder, const QString &scriptName = "abevjava_start", bool executable = true)
    {
        // The key before "=" in the config line is ignored, because only the text after the first
        // "=" is read. encodeName gives the path's local 8-bit bytes.
        const QString dir = tmp.filePath(folder);
        writeFile(dir + "/" + scriptName, FakeStartScript, executable);
        writeFile(home + "/abevjavapath.cfg", "abevjava.path = " + QFile::encodeName(dir) + "\n");
        return dir;
    }
};

// Counts the Generate calls and keeps OutputFolder as it was when Generate ran. This shows
// whether, and with which folder, Execute went on.
class RecordingWriter : public THaviBevallas {
public:
    int generated = 0;
    QString folderSeen;
    void Generate() override
    {
        ++generated;
        folderSeen = OutputFolder;
    }
};

} // namespace

// The answer has surrounding spaces and a trailing "/", and both are stripped. The first prompt
// offers home; the second offers the remembered folder. A cancel empties the folder but leaves the
// stored value unchanged.
TEST_F(FormFillerTest, OutputFolderIsRememberedAndACancelChangesNothing)
{
    TRegistry registry(tmp.filePath("reg.ini"));
    QString folder = "x";
    ui.answerFile(UiRequestKind::Folder, "  /adat/Bevallások/  ");
    ASSERT_TRUE(ChooseHaviExportDir(folder, registry));
    EXPECT_EQ(folder, QString::fromUtf8("/adat/Bevallások"));
    EXPECT_EQ(ui.asked().at(0).caption, QString::fromUtf8("Válasszon könyvtárat"));
    EXPECT_EQ(ui.asked().at(0).arguments.at(0).toString(), home); // the first time: the home folder

    ui.cancel(UiRequestKind::Folder);
    EXPECT_FALSE(ChooseHaviExportDir(folder, registry));
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(ui.asked().at(1).arguments.at(0).toString(), QString::fromUtf8("/adat/Bevallások"));
    EXPECT_EQ(registry.ReadString("Software\\Velmora\\VelmoraBER", "HaviExportPath"), QString::fromUtf8("/adat/Bevallások"));
}

// A given folder is used with no prompt. An empty one prompts. A cancel stops before Generate, and
// a chosen folder is stored in the default registry.
TEST_F(FormFillerTest, ExecuteRunsGenerateOnlyWithAFolder)
{
    RecordingWriter given;
    given.Execute("/adat/ki");
    EXPECT_EQ(given.generated, 1);
    EXPECT_EQ(given.folderSeen, "/adat/ki");
    EXPECT_TRUE(ui.asked().isEmpty());

    RecordingWriter cancelled;
    ui.cancel(UiRequestKind::Folder);
    cancelled.Execute(QString());
    EXPECT_EQ(cancelled.generated, 0);
    EXPECT_TRUE(cancelled.OutputFolder.isEmpty());

    RecordingWriter asked;
    ui.answerFile(UiRequestKind::Folder, "/adat/valasztott");
    asked.Execute(QString());
    EXPECT_EQ(asked.generated, 1);
    EXPECT_EQ(asked.folderSeen, "/adat/valasztott");
    EXPECT_EQ(TRegistry().ReadString("Software\\Velmora\\VelmoraBER", "HaviExportPath"), "/adat/valasztott");
}

// Only the first line counts, with its CR trimmed away. A line without "=" is taken whole. "a=b=c"
// splits at the first "=", giving "b=c". An empty file gives an empty folder.
TEST_F(FormFillerTest, FormFillerFolderFromTheFirstLineOfItsConfigFile)
{
    EXPECT_EQ(GetAbevJavaDir(), ""); // no file
    struct Case { QByteArray content; const char *folder; };
    const Case cases[] = {
        {"abevjava.path =   /opt/abev java  \r\nmasik = /nem/ez\n", "/opt/abev java"},
        {"  /home/x/abevjava\n", "/home/x/abevjava"},
        {"a=b=c\n", "b=c"},
        {"", ""},
    };
    for (const Case &c : cases) {
        writeFile(home + "/abevjavapath.cfg", c.content);
        EXPECT_EQ(GetAbevJavaDir(), c.folder) << c.content.toStdString();
    }
    // windir, when set, names the folder of the file instead of the home folder.
    EnvVar windir("windir", tmp.filePath("win"));
    // Setting windir moves the lookup out of the home folder even though the file is still missing
    // there.
    EXPECT_EQ(AbevJavaConfigFile(), tmp.filePath("win/abevjavapath.cfg"));
    EXPECT_EQ(GetAbevJavaDir(), "");
    writeFile(tmp.filePath("win/abevjavapath.cfg"), "p=/win/abev\n");
    EXPECT_EQ(GetAbevJavaDir(), "/win/abev");
    // A file that is there but cannot be read is an error (root reads everything).
    if (geteuid() != 0) {
        // With every permission removed the file exists but cannot be opened, which must throw
        // rather than read as "no form filler".
        QFile::setPermissions(tmp.filePath("win/abevjavapath.cfg"), QFileDevice::Permissions());
        EXPECT_THROW(GetAbevJavaDir(), ber_EXCEPTION);
    }
}

// For 2008 the lookup tries Abev8, then Abev7, then Abev6, and the first non-empty SetupPath wins.
// A separator is appended only when one is missing. For 2005 none of these keys apply, so the
// result is empty.
TEST_F(FormFillerTest, OlderFormFillerLooksAtTheYearAndTheTwoBefore)
{
    TRegistry registry(tmp.filePath("reg.ini"));
    EXPECT_EQ(GetAbevSetupPath(2008, registry), "");
    registry.WriteString("\\Software\\Abev6", "SetupPath", "/opt/abev6");
    EXPECT_EQ(GetAbevSetupPath(2008, registry), "/opt/abev6/");
    registry.WriteString("\\Software\\Abev8", "SetupPath", ""); // empty counts as missing
    registry.WriteString("\\Software\\Abev7", "SetupPath", "/opt/abev7/");
    EXPECT_EQ(GetAbevSetupPath(2008, registry), "/opt/abev7/");
    registry.WriteString("\\Software\\Abev8", "SetupPath", "/opt/abev8");
    EXPECT_EQ(GetAbevSetupPath(2008, registry), "/opt/abev8/");
    EXPECT_EQ(GetAbevSetupPath(2005, registry), "");
}

// Every line, the last one included, ends in CR LF, and an empty list gives no bytes at all. A
// character outside the code page, or a line break inside a path, throws, because the list could
// not hold that path as one line.
TEST(ImportFiles, ListIsWindows1250WithCrLf)
{
    EXPECT_EQ(ImportListFileName("2208"), "imports_2208.txt");
    EXPECT_EQ(ImportScriptFileName("22T1041"), "imports_22T1041.sh");
    EXPECT_EQ(ImportListText({QString::fromUtf8("/adat/Bevallások ő/2208M_12345678241.xml"), "/adat/2258_8123456789.xml"}),
              QByteArray("/adat/Bevall\xE1sok \xF5/2208M_12345678241.xml\r\n/adat/2258_8123456789.xml\r\n"));
    EXPECT_EQ(ImportListText({}), QByteArray());
    EXPECT_THROW(ImportListText({QString::fromUtf8("/adat/☺/x.xml")}), ber_EXCEPTION);
    EXPECT_THROW(ImportListText({"/adat/a\nb.xml"}), ber_EXCEPTION);
}

// Each path becomes one single-quoted word. An embedded quote becomes '\'' and $(...) and
// backticks stay literal. The start script is called as "./" plus its bare name, whether it is
// given as a full path or not. The trailing "/" of the folder is not doubled. The script is UTF-8,
// unlike the list.
TEST(ImportFiles, ScriptsQuoteEveryPath)
{
    EXPECT_EQ(ImportScriptText("/opt/abevjava", "/opt/abevjava/abevjava_start", QString::fromUtf8("/adat/Bér"), "imports_2208.txt"),
              QByteArray("#!/bin/sh\n"
                         "cd '/opt/abevjava' || exit 1\n"
                         "./abevjava_start 'cmd:file.import /adat/B\xC3\xA9r/imports_2208.txt'\n"));
    EXPECT_EQ(ImportScriptText("/opt/it's", "abevjava_start.sh", "/adat/$(rm -rf ~);`x`/", "imports_2208.txt"),
              QByteArray("#!/bin/sh\n"
                         "cd '/opt/it'\\''s' || exit 1\n"
                         "./abevjava_start.sh 'cmd:file.import /adat/$(rm -rf ~);`x`/imports_2208.txt'\n"));
    // No form filler: the script refuses instead of running a start script of whatever folder it is in.
    EXPECT_EQ(ImportScriptText("", "", "/adat", "imports_2208.txt"),
              QByteArray("#!/bin/sh\n"
                         "echo 'Az ABEV kit\xC3\xB6lt\xC5\x91program nem tal\xC3\xA1lhat\xC3\xB3 (abevjavapath.cfg).' >&2; exit 1\n"
                         "./abevjava_start 'cmd:file.import /adat/imports_2208.txt'\n"));
    // The -i@ option is directly followed by the quoted list name, which sh joins into a single
    // argument. An empty setup path leaves a bare 'abev.exe'.
    EXPECT_EQ(LegacyImportScriptText("/opt/abev6/", "imports_0608.txt"),
              QByteArray("#!/bin/sh\n'/opt/abev6/abev.exe' -i@'imports_0608.txt'\n"));
    EXPECT_EQ(LegacyImportScriptText("", "imports_0608.txt"), QByteArray("#!/bin/sh\n'abev.exe' -i@'imports_0608.txt'\n"));
}

// The "-" characters leave the tax id. "/", "\" and the newline become "_", so ".." survives only
// inside a file name. An empty id still leaves the "_".
TEST(ImportFiles, DistinctNamesWithinOneRun)
{
    EXPECT_EQ(DocumentFileName("/adat", "2408M", "12345678-2-41"), "/adat/2408M_12345678241.xml");
    EXPECT_EQ(DocumentFileName("/adat/", "2458", ""), "/adat/2458_.xml");
    EXPECT_EQ(DocumentFileName("/adat", "2458", "../../etc\\x\n"), "/adat/2458_.._.._etc_x_.xml");

    const QStringList taken = {"/adat/2458_.xml", "/adat/2458__2.xml", "/adat/2408M_12345678241.xml"};
    EXPECT_EQ(DistinctFileName("/adat/2458_8123456789.xml", taken), "/adat/2458_8123456789.xml");
    // "2458_.xml" and "_2" are both taken, so the counter goes on to "_3".
    EXPECT_EQ(DistinctFileName("/adat/2458_.xml", taken), "/adat/2458__3.xml");
    // The name matches a taken one despite the "//" and the letter case. The suffix goes before
    // the extension, which keeps its own case.
    EXPECT_EQ(DistinctFileName("/adat//2408M_12345678241.XML", taken), "/adat//2408M_12345678241_2.XML");
    // The dot in the folder name is not taken as an extension, so "_2" goes at the end.
    EXPECT_EQ(DistinctFileName("/adat.d/lista", {"/adat.d/lista"}), "/adat.d/lista_2");
}

// Both paths hold quotes or $(...), yet the start script gets exactly one argument and runs in its
// own folder. A No answer starts nothing, and two questions are asked in all.
TEST_F(FormFillerTest, StartsTheFormFillerWithTheImportCommand)
{
    const QString abev = installFormFiller(QString::fromUtf8("abev java 'ő'"));
    const QString document = tmp.filePath(QString::fromUtf8("ki $(touch x)/2408M_12345678241.xml"));
    ui.answerNo();
    THaviBevallas::AskStartFormFiller(document);
    EXPECT_EQ(ui.texts(UiRequestKind::Question),
              QStringList{QString::fromUtf8("Az adatok exportálása befejeződött!\nImportálja az ABEV programba az exportált adatokat?")});
    EXPECT_FALSE(QFile::exists(abev + "/called.txt"));

    ui.answerYes();
    THaviBevallas::AskStartFormFiller(document);
    EXPECT_EQ(waitForCall(abev), (QStringList{abev, "1", "cmd:file.import " + document}));
    EXPECT_EQ(ui.asked().size(), 2);
}

TEST_F(FormFillerTest, StartScriptWithShellSuffixIsFoundToo)
{
    const QString abev = installFormFiller("abevjava", "abevjava_start.sh");
    ui.answerYes();
    // With cancelled set, the question says the run was interrupted instead of claiming it
    // finished.
    StartFormFillerImport("/adat/imports.txt", true);
    EXPECT_TRUE(ui.texts(UiRequestKind::Question).at(0).startsWith(QString::fromUtf8("Az adatok exportálása megszakadt")));
    EXPECT_EQ(waitForCall(abev), (QStringList{abev, "1", "cmd:file.import /adat/imports.txt"}));

    // A relative name is made absolute: the form filler does not run in our folder.
    QFile::remove(abev + "/called.txt");
    const QString before = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    ui.answerYes();
    StartFormFillerImport("ki/2408M_1.xml");
    // The current folder is restored before waiting; the path was already made absolute during the
    // call.
    QDir::setCurrent(before);
    EXPECT_EQ(waitForCall(abev).value(2), "cmd:file.import " + tmp.filePath("ki/2408M_1.xml"));
}

TEST_F(FormFillerTest, NoFormFillerTellsWhereTheFilesAre)
{
    // First there is no config file at all; then the config names a folder that holds no start
    // script. Both cases inform the user of the files' folder and name, and neither asks a
    // question.
    StartFormFillerImport("/adat/ki/2408M_12345678241.xml");
    writeFile(home + "/abevjavapath.cfg", "abevjava.path = " + QFile::encodeName(tmp.filePath("ures")) + "\n");
    StartFormFillerImport("/adat/ki/2408M_12345678241.xml");
    ASSERT_EQ(ui.asked().size(), 2);
    for (const UiRequest &r : ui.asked()) {
        EXPECT_EQ(r.kind, UiRequestKind::Information);
        EXPECT_TRUE(r.text.contains(QString::fromUtf8("nem található"))) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains(QString::fromUtf8("Az exportált adatok helye: /adat/ki"))) << r.text.toStdString();
        EXPECT_TRUE(r.text.contains("2408M_12345678241.xml"));
    }
}

TEST_F(FormFillerTest, AFailedStartIsReported)
{
    // The start script is left without execute permission, so the start fails and the error names
    // the document's folder.
    installFormFiller("abevjava", "abevjava_start", false);
    ui.answerYes();
    StartFormFillerImport("/adat/ki/2408M_1.xml");
    ASSERT_EQ(ui.texts(UiRequestKind::Error).size(), 1);
    EXPECT_TRUE(ui.texts(UiRequestKind::Error).at(0).contains(QString::fromUtf8("nem indítható"))) << ui.texts(UiRequestKind::Error).at(0).toStdString();
    EXPECT_TRUE(ui.texts(UiRequestKind::Error).at(0).contains("/adat/ki"));

    ui.answerYes();
    // A script that does not exist fails to start too, and the error names the script.
    THaviBevallas::AskRunImportBatch(tmp.filePath("nincs/imports_2208.sh"));
    ASSERT_EQ(ui.texts(UiRequestKind::Error).size(), 2);
    EXPECT_TRUE(ui.texts(UiRequestKind::Error).at(1).contains("imports_2208.sh"));
}

TEST_F(FormFillerTest, OldStyleHandOverRunsTheScriptThatImportsTheList)
{
    // The folder names hold quotes, $(...) and backticks. No file named pwned appears anywhere, so
    // nothing in them was run by the shell.
    const QString abev = installFormFiller("abev 'java' $(touch pwned)");
    const QString out = tmp.filePath(QString::fromUtf8("Bevallások `touch pwned2`; it's"));
    QDir().mkpath(out);
    const QStringList documents = {out + "/2208M_12345678241.xml", out + "/2208M_12345678241_2.xml"};
    RecordingWriter writer;
    writer.OutputFolder = out;
    ui.answerYes();
    writer.HandOverImportList("2208", documents);

    EXPECT_EQ(readFile(out + "/imports_2208.txt"), ImportListText(documents));
    EXPECT_EQ(readFile(out + "/imports_2208.sh"), ImportScriptText(abev, abev + "/abevjava_start", out, "imports_2208.txt"));
    EXPECT_EQ(ui.texts(UiRequestKind::Question).size(), 1);
    EXPECT_EQ(waitForCall(abev), (QStringList{abev, "1", "cmd:file.import " + out + "/imports_2208.txt"}));
    EXPECT_TRUE(QDir(tmp.path()).entryList({"pwned*"}).isEmpty());
    EXPECT_TRUE(QDir(abev).entryList({"pwned*"}).isEmpty());
    EXPECT_TRUE(QDir(out).entryList({"pwned*"}).isEmpty());
}

TEST_F(FormFillerTest, OldStyleHandOverWithoutFormFillerOrWithoutForms)
{
    const QString out = tmp.filePath("ki");
    RecordingWriter writer;
    writer.OutputFolder = out;

    // No documents means only an information message, with a different text when cancelled, and no
    // list is written.
    writer.HandOverImportList("2258", {});
    writer.HandOverImportList("2258", {}, true);
    EXPECT_EQ(ui.texts(UiRequestKind::Information),
              (QStringList{QString::fromUtf8("Nem készült nyomtatvány: nincs exportálható adat."),
                           QString::fromUtf8("Az adatok exportálása megszakadt, nem készült nyomtatvány.")}));
    EXPECT_FALSE(QFile::exists(out + "/imports_2258.txt"));

    // Without a form filler the list and the script are still written, and the user is told where
    // they are instead of being asked.
    writer.HandOverImportList("2258", {out + "/2258_1.xml"}, true);
    EXPECT_TRUE(QFile::exists(out + "/imports_2258.txt"));
    EXPECT_TRUE(QFile::exists(out + "/imports_2258.sh"));
    ASSERT_EQ(ui.asked().size(), 3);
    const QString told = ui.asked().at(2).text;
    EXPECT_TRUE(told.startsWith(QString::fromUtf8("Az adatok exportálása megszakadt"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromUtf8("Az exportált adatok helye: ") + out)) << told.toStdString();
    EXPECT_TRUE(told.contains("imports_2258.txt"));
    EXPECT_TRUE(ui.texts(UiRequestKind::Question).isEmpty());
}

TEST_F(FormFillerTest, LegacyHandOverWritesTheOneCommandScript)
{
    const QString out = tmp.filePath("ki");
    RecordingWriter writer;
    writer.OutputFolder = out;
    // No older form filler is registered for 2006, so the script calls a bare abev.exe and the
    // user is told about it.
    writer.HandOverLegacyImportList("0608", {out + "/0608M_1.xml"}, 2006);
    EXPECT_EQ(readFile(out + "/imports_0608.sh"), QByteArray("#!/bin/sh\n'abev.exe' -i@'imports_0608.txt'\n"));
    ASSERT_EQ(ui.texts(UiRequestKind::Information).size(), 1);
    EXPECT_TRUE(ui.texts(UiRequestKind::Information).at(0).contains("abev.exe"));

    // A registered older form filler: its "abev.exe" (here a script) runs in the list's folder.
    const QString setup = tmp.filePath("abev6");
    writeFile(setup + "/abev.exe", "#!/bin/sh\n{ pwd; echo \"$#\"; printf '%s\\n' \"$@\"; } > \"$(dirname \"$0\")/called.txt\"\n", true);
    TRegistry().WriteString("\\Software\\Abev6", "SetupPath", setup);
    ui.answerYes();
    writer.HandOverLegacyImportList("0608", {out + "/0608M_1.xml"}, 2006);
    EXPECT_EQ(readFile(out + "/imports_0608.sh"),
              "#!/bin/sh\n'" + QFile::encodeName(setup) + "/abev.exe' -i@'imports_0608.txt'\n");
    // The script runs in the list's folder, and sh has removed the quotes from the single
    // argument.
    EXPECT_EQ(waitForCall(setup), (QStringList{out, "1", "-i@imports_0608.txt"}));
}
