/*
 * Reads the update archive's manifest and joins the scripts a database needs. ParseManifest turns
 * the XML into nodes, one for each element directly under the root. Each public method opens the
 * password-protected archive anew and loads the manifest from it. findStart locates the node of
 * the current version. BuildScript then appends every later script of the asked kind, with commit
 * statements between them, and for a "V/n" version first resumes inside the start script at its
 * marker line.
 */
#include "app/makeupdates.h"

#include "platform/archive/sevenzip.h"

#include <QXmlStreamReader>

namespace vb {

QString TMakeUpdates::KindName(DatabaseKind kind)
{
    return kind == DatabaseKind::Main ? QStringLiteral("Main") : QStringLiteral("Firm");
}

QByteArray TMakeUpdates::MarkerLine(const QString &internalVersion)
{
    return QStringLiteral("--set internalversion '%1'").arg(internalVersion).toUtf8();
}

QVector<UpdateManifestNode> TMakeUpdates::ParseManifest(const QByteArray &xml)
{
    QVector<UpdateManifestNode> nodes;
    QXmlStreamReader r(xml);
    // Depth 1 is the root and depth 2 its children: only those children become nodes, in document
    // order. Deeper elements are skipped, and a missing attribute gives an empty string.
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            ++depth;
            if (depth == 2) {
                const auto a = r.attributes();
                nodes.push_back({a.value(QLatin1String("version")).toString(),
                                 a.value(QLatin1String("database")).toString(),
                                 a.value(QLatin1String("file")).toString()});
            }
        } else if (r.isEndElement()) {
            --depth;
        }
    }
    // Malformed XML throws ArchiveError with the reader's message and line number, and any nodes
    // read so far are discarded.
    if (r.hasError())
        throw ArchiveError(QStringLiteral("A frissítési leíró (makeupdates.inf) hibás: %1 (%2. sor)")
                               .arg(r.errorString())
                               .arg(r.lineNumber())
                               .toStdString());
    return nodes;
}

namespace {

QVector<UpdateManifestNode> loadManifest(const SevenZipArchive &archive, const QString &manifestName)
{
    return TMakeUpdates::ParseManifest(archive.extract(manifestName));
}

} // namespace

QString TMakeUpdates::GetNewestVersion(DatabaseKind kind) const
{
    const SevenZipArchive archive(ArchiveName, ArchivePassword);
    const auto nodes = loadManifest(archive, ManifestName);
    // The search runs from the end, so the last node of the kind wins: Main nodes A, B, C and D
    // followed by Firm F2 give D for Main.
    for (auto it = nodes.crbegin(); it != nodes.crend(); ++it)
        if (it->database == KindName(kind))
            return it->version;
    return QString();
}

int TMakeUpdates::findStart(const QVector<UpdateManifestNode> &nodes, const QString &currentVersion,
                            DatabaseKind kind) const
{
    // Only the part before the first '/' is matched, so "B/2" starts at node B.
    const QString base = currentVersion.section(u'/', 0, 0);
    // The first node is looked at whatever its kind, the later ones only when of the asked kind.
    for (int i = 0; i < nodes.size(); ++i) {
        if (i > 0 && nodes[i].database != KindName(kind))
            continue;
        if (nodes[i].version == base)
            return i;
    }
    return -1;
}

bool TMakeUpdates::KnowsVersion(const QString &currentVersion, DatabaseKind kind) const
{
    const SevenZipArchive archive(ArchiveName, ArchivePassword);
    return findStart(loadManifest(archive, ManifestName), currentVersion, kind) >= 0;
}

void TMakeUpdates::BuildScript(const QString &currentVersion, DatabaseKind kind, QByteArray &stream) const
{
    const SevenZipArchive archive(ArchiveName, ArchivePassword);
    const auto nodes = loadManifest(archive, ManifestName);
    auto member = [&](const UpdateManifestNode &n) {
        // A file that is not in the archive adds empty content, but the separator before it is
        // still written.
        return archive.findMember(n.file).isEmpty() ? QByteArray() : archive.extract(n.file);
    };

    const int start = findStart(nodes, currentVersion, kind);
    if (start >= 0) {
        // Without a '/' the start script is left out, because it has already run. With one, only
        // the tail from the marker line on is added, and nothing of that script is added when the
        // marker is not found.
        if (currentVersion.contains(u'/')) {
            const QByteArray script = member(nodes[start]);
            const qsizetype at = script.indexOf(MarkerLine(currentVersion));
            if (at >= 0)
                stream += script.mid(at);
        }
        bool first = true;
        for (int i = start + 1; i < nodes.size(); ++i) {
            if (nodes[i].database != KindName(kind))
                continue;
            // Separators go only between later scripts, so a resumed tail runs straight into the
            // next script: "...b2;" is followed by "c1;".
            if (!first)
                stream += "\r\n\r\ncommit;\r\n\r\n";
            first = false;
            stream += member(nodes[i]);
        }
    }
    // A closing commit ends any non-empty stream, including bytes the caller put in before. An
    // unknown or newest version with an empty stream gives nothing.
    if (!stream.isEmpty())
        stream += "\r\n\r\ncommit;";
}

} // namespace vb
