#pragma once
// The bookmarks of a browse window and their ".bmr" file: one line per bookmark in Windows-1250,
// CR LF line ends, "caption;key[,key...]"; the keys follow the line's last semicolon. Any file fits any window: a key is looked up as an
// integer in the window's key field.
//
// Loading reads the whole file before anything changes: a file with a key that is not an integer
// is refused as a whole, and the window keeps its bookmarks. Saving writes a temporary file and
// renames it when complete.

#include <QList>
#include <QString>
#include <QStringList>

namespace vb {

struct TBRowseBookmark {
    QStringList Keys;   // only the first is used: the record's key as text
    QString Caption;
    qint64 key() const;
};

class TBRowseBookMarks {
public:
    const QList<TBRowseBookmark> &items() const { return items_; }
    int count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.isEmpty(); }
    void add(const QString &caption, qint64 key);
    void clear() { items_.clear(); }
    // Removes the first bookmark of this key; false when there is none.
    bool removeKey(qint64 key);
    bool contains(qint64 key) const;
    int indexOf(qint64 key) const;
    QList<qint64> keys() const;

    // Both throw ber_EXCEPTION with the file's name and what went wrong.
    void saveToFile(const QString &path) const;
    void loadFromFile(const QString &path);

private:
    QList<TBRowseBookmark> items_;
};

} // namespace vb
