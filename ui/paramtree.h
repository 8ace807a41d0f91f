#pragma once
// The parameter tree: one line per setting, "description : value", the value drawn after the
// text in its own colour and edited in place by a small editor that fits its kind (a text box,
// a number box, a list, a date box, or a plain yes/no toggle).

#include <QColor>
#include <QFont>
#include <QStringList>
#include <QTreeWidget>

#include <functional>

class QDateEdit;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace vb {

enum class TParamClass { pcEdit, pcSpin, pcLookup, pcBoolean, pcDatePicker, pcCheckbox };

// Bits 0 to 3: bold, italic, underline, strike-out.
enum TFontStyle : unsigned char { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned char;

// A yes/no value clicked: "TRUE"/"FALSE"/"IGEN"/"NEM" (any letter case) turn into the other;
// anything else stays.
QString ToggledParameter(const QString &value);

class TParamTreeView;

class TParamTreeNode : public QTreeWidgetItem {
public:
    TParamTreeNode();

    QString Ident;
    TParamClass ParamClass = TParamClass::pcEdit;
    std::function<void(TParamTreeNode *)> OnChange;   // set by the tree

    QString Parameter() const { return parameter_; }
    // A different text is stored, reported and repainted; the same text does nothing.
    void setParameter(const QString &value);
    QColor FontColor() const { return fontColor_; }
    void setFontColor(const QColor &c);
    TFontStyles FontStyles() const { return fontStyles_; }
    void setFontStyles(TFontStyles s);
    QColor ParamColor() const { return paramColor_; }
    void setParamColor(const QColor &c);
    TFontStyles ParamFontStyles() const { return paramFontStyles_; }
    void setParamFontStyles(TFontStyles s);

    QString Text() const { return text(0); }
    void setText(const QString &t) { QTreeWidgetItem::setText(0, t); }
    TParamTreeNode *parentNode() const { return static_cast<TParamTreeNode *>(parent()); }

    // Copies the text, the value and its kind, the name and the looks.
    void Assign(const TParamTreeNode &other);

    static QFont StyledFont(const QFont &base, TFontStyles styles);

private:
    void repaint() { emitDataChanged(); }
    QString parameter_ = QStringLiteral("?");
    QColor fontColor_ = Qt::black;
    TFontStyles fontStyles_ = 0;
    QColor paramColor_ = Qt::darkGreen;
    TFontStyles paramFontStyles_ = fsUnderline;
};

class TParamTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TParamTreeView(QWidget *parent = nullptr);
    ~TParamTreeView() override;

    using NodeEvent = std::function<void(TParamTreeView *sender, TParamTreeNode *node)>;
    using LookUpListEvent = std::function<void(TParamTreeView *sender, const QString &ident, QStringList &list)>;
    NodeEvent OnChangeParameter;
    NodeEvent OnParamClick;
    LookUpListEvent OngetLookUpList;

    // A new node under `parent` (a root when null).
    TParamTreeNode *AddNode(TParamTreeNode *parent, const QString &text);
    TParamTreeNode *SelectedNode() const;
    // Opens the editor for the selected node (a yes/no value just toggles).
    void StartEdit();
    // The open editor, if any.
    QWidget *Editor() const { return editor_; }
    // Where the node's value is drawn, in viewport coordinates.
    QRect ValueRect(TParamTreeNode *node) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void closeEditor(bool commit);
    QRect textRect(TParamTreeNode *node) const;

    QWidget *editor_ = nullptr;
    TParamTreeNode *editedNode_ = nullptr;
    bool closing_ = false;
    bool handCursor_ = false;
};

} // namespace vb
