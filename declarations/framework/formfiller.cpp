/*
 * Exported documents are handed to the ABEV form filler in one of two ways. Either the filler is
 * started directly with one file to import, or an import list and a small sh script are written to
 * the export folder and the user is offered to run the script. The filler's folder comes from a
 * one-line configuration file under windir or the home folder. The older program's folder comes
 * from registry setup paths for the working year and the two years before it. Each hand-over ends
 * in a message: nothing exported, program not installed (with where the files lie), a question
 * whether to import, or an error if the start fails.
 */
#include "declarations/framework/formfiller.h"

#include "app/bertools.h"
#include "platform/core/berexception.h"
#include "platform/core/uiservices.h"
#include "platform/settings/registry.h"
#include "platform/text/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace vb {

namespace {

const QString ExportDone = QStringLiteral("Az adatok exportálása befejeződött!");
const QString ExportCancelled =
    QStringLiteral("Az adatok exportálása megszakadt, csak a megszakításig elkészült adatok kerültek a fájlokba!");
const QString ImportQuestion = QStringLiteral("Importálja az ABEV programba az exportált adatokat?");

// Only '/' counts as a separator, so a folder ending in '\' still gets a '/' appended.
QString withTrailingSeparator(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// What the user needs to import by hand when the program cannot start the form filler.
QString whereTheFilesAre(const QString &file)
{
    const QFileInfo info(file);
    return QStringLiteral("Az exportált adatok helye: %1\nImportálandó fájl: %2")
        .arg(native(info.absolutePath()), info.fileName());
}

// The message opens with whether the export finished or was cancelled, then gives why the import
// cannot start, then where the file lies.
void reportNotInstalled(const QString &file, const QString &what, bool cancelled)
{
    uiServices().information((cancelled ? ExportCancelled : ExportDone) + u'\n' + what
                             + QStringLiteral(", ezért az importálás nem indítható.\n") + whereTheFilesAre(file));
}

// A failure to start is shown to the user instead of raising. The process is detached, so it does
// not end with this program's QProcess object.
void startDetached(const QString &program, const QStringList &arguments, const QString &workingFolder,
                   const QString &file)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingFolder);
    if (!process.startDetached())
        uiServices().error(QStringLiteral("Az ABEV program nem indítható (%1): %2\n%3")
                               .arg(native(program), process.errorString(), whereTheFilesAre(file)));
}

} // namespace

bool ChooseHaviExportDir(QString &folder)
{
    TRegistry registry;
    return ChooseHaviExportDir(folder, registry);
}

// folder is cleared first, so a false return always leaves it empty. The last choice read from the
// registry is the starting folder, or the home folder when none was saved.
bool ChooseHaviExportDir(QString &folder, TRegistry &registry)
{
    folder.clear();
    QString initial = registry.ReadString(ProgramRegistryKey, HaviExportPathValue);
    if (initial.isEmpty())
        initial = QDir::homePath();
    const std::optional<QString> chosen = uiServices().chooseFolder(QStringLiteral("Válasszon könyvtárat"), initial);
    QString answer = chosen ? chosen->trimmed() : QString();
    // Trailing slashes are cut but a lone "/" is kept, so the root can be chosen: "/data//"
    // becomes "/data". Only a successful choice is saved back to the registry.
    while (answer.size() > 1 && answer.endsWith(u'/'))
        answer.chop(1);
    if (answer.isEmpty())
        return false;
    folder = answer;
    registry.WriteString(ProgramRegistryKey, HaviExportPathValue, folder);
    return true;
}

QString AbevJavaConfigFile()
{
    // When windir is not set in the environment, the config file is looked for in the home folder.
    const QString windir = qEnvironmentVariable("windir");
    return withTrailingSeparator(windir.isEmpty() ? QDir::homePath() : windir) + AbevJavaConfigName;
}

QString ReadAbevJavaPath()
{
    const QString fileName = AbevJavaConfigFile();
    // A missing config file means no form filler and gives an empty text, while an existing file
    // that cannot be opened raises.
    if (!QFileInfo::exists(fileName))
        return QString();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ber_EXCEPTION(QStringLiteral("A(z) %1 fájl nem olvasható: %2").arg(native(fileName), file.errorString()));
    // Only the first line counts. Everything up to and including the first '=' is dropped, so "key
    // = /opt/abev" gives "/opt/abev" after trimming; a line without '=' is taken whole.
    QString line = QString::fromLocal8Bit(file.readLine());
    const qsizetype eq = line.indexOf(u'=');
    if (eq >= 0)
        line.remove(0, eq + 1);
    // The Windows form filler turns "/" into "\" here, its native separator; on Linux "/" is the
    // native one already and a "\" is an ordinary letter of a file name, so both stay.
    return TrimControlChars(line).trimmed();
}

QString GetAbevJavaDir()
{
    return ReadAbevJavaPath();
}

QString FindAbevJavaStartScript(const QString &abevDir)
{
    if (abevDir.isEmpty())
        return QString();
    // The name without an extension is tried before the .sh one, and only a regular file counts.
    for (const QString &name : {QStringLiteral("abevjava_start"), QStringLiteral("abevjava_start.sh")}) {
        const QString path = withTrailingSeparator(abevDir) + name;
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString GetAbevSetupPath(int year)
{
    const TRegistry registry;
    return GetAbevSetupPath(year, registry);
}

QString GetAbevSetupPath(int year, const TRegistry &registry)
{
    // Tries year - 2000 and then the two years before it: for 2024 the keys end in 24, 23 and 22.
    // The first non-empty SetupPath wins and gets '/' appended unless it already ends in either
    // slash.
    for (int i = 0; i < 3; ++i) {
        const QString key = QStringLiteral("\\Software\\Abev") + QString::number(year - 2000 - i);
        const QString folder = registry.ReadString(key, QStringLiteral("SetupPath"));
        if (!folder.isEmpty())
            return folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder : folder + u'/';
    }
    return QString();
}

QString ImportQuestionText(bool cancelled)
{
    return (cancelled ? ExportCancelled : ExportDone) + u'\n' + ImportQuestion;
}

void ReportNothingExported(bool cancelled)
{
    uiServices().information(cancelled ? QStringLiteral("Az adatok exportálása megszakadt, nem készült nyomtatvány.")
                                       : QStringLiteral("Nem készült nyomtatvány: nincs exportálható adat."));
}

void StartFormFillerImport(const QString &file, bool cancelled)
{
    // An empty folder makes FindAbevJavaStartScript return empty, which leads to the not-installed
    // report.
    const QString abevDir = GetAbevJavaDir();
    const QString startScript = FindAbevJavaStartScript(abevDir);
    // Without a start script the user is told where the file lies and nothing is started; the
    // import question is asked only when a start is possible.
    if (startScript.isEmpty()) {
        reportNotInstalled(file, QStringLiteral("Az ABEV kitöltőprogram nem található ezen a gépen (%1)").arg(native(AbevJavaConfigFile())),
                           cancelled);
        return;
    }
    if (!uiServices().question(ImportQuestionText(cancelled)))
        return;
    // One argument, handed over as it is: no shell sees the file name. The form filler runs in
    // its own folder, so a relative name would point there.
    startDetached(startScript, {QStringLiteral("cmd:file.import ") + native(QFileInfo(file).absoluteFilePath())}, abevDir,
                  file);
}

QString ImportListFileName(const QString &listCode)
{
    return QStringLiteral("imports_") + listCode + QStringLiteral(".txt");
}

QString ImportScriptFileName(const QString &listCode)
{
    return QStringLiteral("imports_") + listCode + QStringLiteral(".sh");
}

// Each path is written with native separators and a CRLF, encoded as Windows-1250. A path
// containing a line break would read as two entries, and a letter outside the code page cannot be
// encoded; both raise before anything is returned.
QByteArray ImportListText(const QStringList &documents)
{
    QByteArray out;
    for (const QString &document : documents) {
        const QString path = native(document);
        if (path.contains(u'\r') || path.contains(u'\n'))
            throw ber_EXCEPTION(QStringLiteral("A(z) \"%1\" útvonal sortörést tartalmaz, nem írható az importlistába.").arg(path));
        try {
            out += encodeText(path + QStringLiteral("\r\n"), CodePage::Windows1250);
        } catch (const CodePageError &) {
            throw ber_EXCEPTION(
                QStringLiteral("A(z) \"%1\" útvonal nem írható az importlistába (windows-1250 kódlap).").arg(path));
        }
    }
    return out;
}

// Single quotes make sh take every character literally. An embedded quote closes the string, adds
// an escaped quote and reopens it, so it's becomes 'it'\''s'.
QString ShellQuote(const QString &text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// The script carries file names, so it is in the file-system encoding (not the list's code page)
// and ends its lines with LF only: sh would take a CR as part of the last word. The first line of
// the Windows batch (the form filler's drive) has no meaning here; the interpreter line stands in
// its place.
QByteArray ImportScriptText(const QString &abevDir, const QString &startScript, const QString &outputFolder,
                            const QString &listFileName)
{
    // With no form-filler folder the script prints a message and exits with 1. Otherwise it
    // changes into that folder and exits if cd fails, so the start script is only ever run from
    // there.
    QString text = QStringLiteral("#!/bin/sh\n");
    if (abevDir.isEmpty())
        // dash stays where it is on `cd ''`, which would run a start script of the current folder.
        text += QStringLiteral("echo 'Az ABEV kitöltőprogram nem található (abevjavapath.cfg).' >&2; exit 1\n");
    else
        text += QStringLiteral("cd ") + ShellQuote(abevDir) + QStringLiteral(" || exit 1\n");
    // Only the start script's file name is used, run as ./name after the cd; when no script was
    // found, the name abevjava_start is written.
    const QString script = QFileInfo(startScript.isEmpty() ? QStringLiteral("abevjava_start") : startScript).fileName();
    text += QStringLiteral("./") + script + u' '
            + ShellQuote(QStringLiteral("cmd:file.import ") + withTrailingSeparator(outputFolder) + listFileName) + u'\n';
    return QFile::encodeName(text);
}

// The list is passed by its bare name after -i@. This works because RunImportScript starts sh in
// the script's own folder, where the list was also written.
QByteArray LegacyImportScriptText(const QString &setupPath, const QString &listFileName)
{
    return QFile::encodeName(QStringLiteral("#!/bin/sh\n") + ShellQuote(setupPath + QStringLiteral("abev.exe"))
                             + QStringLiteral(" -i@") + ShellQuote(listFileName) + u'\n');
}

void WriteOutputFile(const QString &fileName, const QByteArray &bytes)
{
    if (!WriteStringToFile(fileName, bytes))
        throw ber_EXCEPTION(QStringLiteral("A(z) %1 fájl nem írható.").arg(native(fileName)));
}

void WriteImportScript(const QString &fileName, const QByteArray &text)
{
    WriteOutputFile(fileName, text);
    // Executable, so the user can also run it by hand.
    QFile::setPermissions(fileName, QFile::permissions(fileName) | QFile::ExeOwner | QFile::ExeUser);
}

void RunImportScript(const QString &scriptFile)
{
    const QFileInfo info(scriptFile);
    if (!info.isFile()) {
        // sh would only complain on a console nobody sees.
        uiServices().error(QStringLiteral("Az importáló parancsfájl nem található: %1").arg(native(scriptFile)));
        return;
    }
    // sh gets the script's absolute path and runs in the script's folder.
    startDetached(QStringLiteral("/bin/sh"), {info.absoluteFilePath()}, info.absolutePath(), scriptFile);
}

void AskRunImportScript(const QString &scriptFile, bool cancelled)
{
    if (uiServices().question(ImportQuestionText(cancelled)))
        RunImportScript(scriptFile);
}

namespace {

// Writes the list and returns its full name; empty when there was nothing to list.
QString writeImportList(const QString &folder, const QString &listCode, const QStringList &documents, bool cancelled)
{
    // An empty export writes nothing and reports that; the empty return tells both callers to
    // stop.
    if (documents.isEmpty()) {
        ReportNothingExported(cancelled);
        return QString();
    }
    // The list is read in the form filler's folder: every name in it is absolute.
    QStringList absolute;
    for (const QString &document : documents)
        absolute << QFileInfo(document).absoluteFilePath();
    const QString list = withTrailingSeparator(QDir(folder).absolutePath()) + ImportListFileName(listCode);
    // The list text is built in full before writing, so a path that cannot be encoded raises and
    // no new list file is written.
    WriteOutputFile(list, ImportListText(absolute));
    return list;
}

} // namespace

void HandOverImportList(const QString &folder, const QString &listCode, const QStringList &documents, bool cancelled)
{
    const QString list = writeImportList(folder, listCode, documents, cancelled);
    if (list.isEmpty())
        return;
    const QString abevDir = GetAbevJavaDir();
    const QString startScript = FindAbevJavaStartScript(abevDir);
    const QString script = withTrailingSeparator(folder) + ImportScriptFileName(listCode);
    // The script is written before the installation check, so it is left in the folder even when
    // the form filler is missing.
    WriteImportScript(script, ImportScriptText(abevDir, startScript, QDir(folder).absolutePath(), ImportListFileName(listCode)));
    if (startScript.isEmpty()) {
        reportNotInstalled(list, QStringLiteral("Az ABEV kitöltőprogram nem található ezen a gépen (%1)").arg(native(AbevJavaConfigFile())),
                           cancelled);
        return;
    }
    AskRunImportScript(script, cancelled);
}

void HandOverLegacyImportList(const QString &folder, const QString &listCode, const QStringList &documents,
                              int workingYear, bool cancelled)
{
    const QString list = writeImportList(folder, listCode, documents, cancelled);
    if (list.isEmpty())
        return;
    const QString setupPath = GetAbevSetupPath(workingYear);
    const QString script = withTrailingSeparator(folder) + ImportScriptFileName(listCode);
    WriteImportScript(script, LegacyImportScriptText(setupPath, ImportListFileName(listCode)));
    // The older program counts as installed only with a setup path that contains abev.exe.
    if (setupPath.isEmpty() || !QFileInfo(setupPath + QStringLiteral("abev.exe")).isFile()) {
        reportNotInstalled(list, QStringLiteral("A(z) %1. évi ABEV program (abev.exe) nem található ezen a gépen").arg(workingYear),
                           cancelled);
        return;
    }
    AskRunImportScript(script, cancelled);
}

// Dashes are dropped, and slashes, backslashes and control characters become '_', so the id cannot
// leave the folder: id "12-34/5" gives prefix_1234_5.xml.
QString DocumentFileName(const QString &folder, const QString &prefix, const QString &id)
{
    QString safe = id;
    safe.remove(u'-');
    for (QChar &c : safe)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            c = u'_';
    return withTrailingSeparator(folder) + prefix + u'_' + safe + QStringLiteral(".xml");
}

QString DistinctFileName(const QString &path, const QStringList &taken)
{
    // Names are compared after cleanPath and without regard to letter case, so "a//B.xml" matches
    // "a/b.xml".
    auto used = [&taken](const QString &candidate) {
        const QString clean = QDir::cleanPath(candidate);
        for (const QString &t : taken)
            if (QDir::cleanPath(t).compare(clean, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!used(path))
        return path;
    // The number goes before the extension. A dot directly after the last slash, or one inside a
    // folder name, is not taken as an extension: "out/.cfg" becomes "out/.cfg_2", while
    // "out/d.xml" becomes "out/d_2.xml".
    const qsizetype slash = path.lastIndexOf(u'/');
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        dot = path.size();
    // Counting starts at 2, since the unnumbered name is the first one taken. The loop ends
    // because taken is finite.
    for (int n = 2;; ++n) {
        const QString candidate = path.left(dot) + u'_' + QString::number(n) + path.mid(dot);
        if (!used(candidate))
            return candidate;
    }
}

} // namespace vb
