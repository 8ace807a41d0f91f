#pragma once
// The Hungarian texts of the grid, filter and date-editor vocabulary: each English text of the
// controls with its Hungarian text, in the order the program replaces them at start. Our widgets
// take their captions through PackText; the translator gives Qt's own widgets (dialog buttons,
// calendar) the same words.

#include <QString>
#include <QTranslator>

#include <vector>

namespace vb {

struct TPackText {
    const char *english;
    const char *hungarian;
};

// Every replacement in order; a few English texts appear twice (different controls use them).
const std::vector<TPackText> &PackTexts();
// The Hungarian text of an English one; the text itself when it has none.
QString PackText(const QString &english);

class TPackTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr, int n = -1) const override;
};

// Installs the translator into the application once; later calls do nothing.
void InstallPackTexts();

} // namespace vb
