#pragma once
// The hand-over of written declarations to the tax authority's form-filling program, which runs
// outside this program: the output folder prompt (remembered per user), where the form filler
// lives, its start with an import command, and the import list and script the writers leave
// beside their documents.
//
// On Linux the form filler is the Java program started by its own start script; the Windows
// batch file of the import list becomes a shell script with the same steps. Nothing comes back
// from the form filler: only a failure to start it is seen, and it is reported.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vb {

class TRegistry;

inline const QString ProgramRegistryKey = QStringLiteral("Software\\Velmora\\VelmoraBER");
inline const QString HaviExportPathValue = QStringLiteral("HaviExportPath");
inline const QString AbevJavaConfigName = QStringLiteral("abevjavapath.cfg");

// The output folder prompt, the last chosen folder preselected (the home folder the first time);
// a chosen folder is remembered. False, with an empty folder and nothing remembered, when the
// user cancelled.
bool ChooseHaviExportDir(QString &folder);
bool ChooseHaviExportDir(QString &folder, TRegistry &registry);

// Where the form filler's configuration file is looked for: "abevjavapath.cfg" in the folder
// named by the environment variable windir when it is set (a Windows habit some installations
// keep), else in the user's home folder, where the Linux installer of the form filler puts it.
QString AbevJavaConfigFile();
// The form filler's folder from the first line of that file (the text after its first "=",
// trimmed); empty when the file does not exist. A file that exists but cannot be read is an error.
QString ReadAbevJavaPath();
QString GetAbevJavaDir();
// The start script in the form filler's folder ("abevjava_start", else "abevjava_start.sh");
// empty when the folder holds neither.
QString FindAbevJavaStartScript(const QString &abevDir);

// The folder of the 2006-2008 form filler ("abev.exe") registered for the year or one of the two
// before it, with a trailing separator; empty when none is registered.
QString GetAbevSetupPath(int year);
QString GetAbevSetupPath(int year, const TRegistry &registry);

// The question before an import. A run cancelled by the user says so instead of claiming to be
// complete.
QString ImportQuestionText(bool cancelled);
// Tells the user that a run produced no form, and why; nothing is offered for import.
void ReportNothingExported(bool cancelled);

// Asks the import question and on Yes starts the form filler with "cmd:file.import <file>" (a
// document or a list). When the form filler is not installed the user is told where the files
// are instead; a failed start is reported.
void StartFormFillerImport(const QString &file, bool cancelled = false);

// "imports_<code>.txt" and the script beside it, "imports_<code>.sh".
QString ImportListFileName(const QString &listCode);
QString ImportScriptFileName(const QString &listCode);

// The import list: one full path a line, CR LF, Windows-1250. A path that cannot be written so
// is refused with ber_EXCEPTION naming it.
QByteArray ImportListText(const QStringList &documents);
// The word as one shell word, in single quotes; no character of it is special to sh then.
QString ShellQuote(const QString &text);
// The script that imports the list: into the form filler's folder, then its start script with
// "cmd:file.import" and the list's full path. Without a form filler it only says so and fails.
QByteArray ImportScriptText(const QString &abevDir, const QString &startScript, const QString &outputFolder,
                            const QString &listFileName);
// The one-command script of the 2006-2008 form filler, run in the list's folder.
QByteArray LegacyImportScriptText(const QString &setupPath, const QString &listFileName);

// Writes under a temporary name and renames when complete; a failure is ber_EXCEPTION.
void WriteOutputFile(const QString &fileName, const QByteArray &bytes);
void WriteImportScript(const QString &fileName, const QByteArray &text);

// Runs an import script in its own folder without waiting; a failed start is reported.
void RunImportScript(const QString &scriptFile);
// Asks the import question and on Yes runs the script.
void AskRunImportScript(const QString &scriptFile, bool cancelled = false);

// The hand-over of the writers that leave an import list: with no document it only says so;
// otherwise it writes "imports_<code>.txt" and "imports_<code>.sh" into the folder and asks
// whether to run the script, or, when the form filler is not installed, tells the user where
// the files are. The legacy form is for the 2006-2008 writers and their older form filler,
// looked up for the working year.
void HandOverImportList(const QString &folder, const QString &listCode, const QStringList &documents,
                        bool cancelled = false);
void HandOverLegacyImportList(const QString &folder, const QString &listCode, const QStringList &documents,
                              int workingYear, bool cancelled = false);

// The import document's name: folder, prefix, "_", the tax number or tax id without "-", ".xml".
// A separator or control character in the id (a mistyped number) becomes "_", so it can never
// lead the file into another folder.
QString DocumentFileName(const QString &folder, const QString &prefix, const QString &id);

// The path itself, or when the run already used that name (compared without regard to case),
// the same name with "_2", "_3", ... before the extension, so that two documents of one run
// (two persons without a tax id, two companies with one tax number) never overwrite each other.
QString DistinctFileName(const QString &path, const QStringList &taken);

} // namespace vb
