/*
 * Shows parameters in a one-column tree and edits their values in place. Each node is drawn as its
 * text followed at once by its value, each part with its own colour and font styles. A node's
 * value setter reports a change through OnChange, which AddNode routes to the view's
 * OnChangeParameter; if that listener throws, the old value is restored. StartEdit is reached by
 * Return, Enter or Space, or by a left click on the value. It picks an editor by ParamClass and
 * places it over the value, while switches toggle directly. The view filters the editor's events:
 * Return, Enter and focus loss commit through closeEditor, and Escape discards.
 */
#include "ui/paramtree.h"

#include "platform/core/berexception.h"
#include "ui/uierrors.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyledItemDelegate>

namespace vb {

namespace {

// TextMargin is the left inset used both in painting and in textRect, so editors and clicks line
// up with the drawn value. DateFormat is used both to parse a node's date and to write it back.
constexpr int TextMargin = 2;
const QString DateFormat = QStringLiteral("yyyy.MM.dd");

// Unchecked cast: it relies on the items being TParamTreeNode, as AddNode creates them.
TParamTreeNode *asNode(QTreeWidgetItem *item) { return static_cast<TParamTreeNode *>(item); }

// Draws the node's text in its looks and the value right after it in the value's looks.
class ParamNodeDelegate : public QStyledItemDelegate {
public:
    explicit ParamNodeDelegate(TParamTreeView *tree) : QStyledItemDelegate(tree), tree_(tree) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *node = asNode(tree_->itemFromIndex(index));
        if (!node) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // When selected, the highlight fills the row and both parts use the highlighted-text
        // colour instead of the node's own colours.
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        if (selected)
            painter->fillRect(option.rect, option.palette.highlight());
        const QFont textFont = TParamTreeNode::StyledFont(option.font, node->FontStyles());
        const QFont valueFont = TParamTreeNode::StyledFont(option.font, node->ParamFontStyles());
        const QColor highlighted = option.palette.color(QPalette::HighlightedText);
        QRect r = option.rect.adjusted(TextMargin, 0, 0, 0);
        painter->setFont(textFont);
        painter->setPen(selected ? highlighted : node->FontColor());
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, node->Text());
        // The value starts where the text's advance in the text font ends, the same sum ValueRect
        // computes. For example, a text 60 pixels wide puts the value at the left margin plus 60.
        r.setLeft(r.left() + QFontMetrics(textFont).horizontalAdvance(node->Text()));
        painter->setFont(valueFont);
        painter->setPen(selected ? highlighted : node->ParamColor());
        painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, node->Parameter());
        painter->restore();
    }

    // Width is the text's advance plus the value's advance plus the margin on both sides; the
    // height comes from the base delegate.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (auto *node = asNode(tree_->itemFromIndex(index))) {
            const int w = QFontMetrics(TParamTreeNode::StyledFont(option.font, node->FontStyles())).horizontalAdvance(node->Text())
                          + QFontMetrics(TParamTreeNode::StyledFont(option.font, node->ParamFontStyles())).horizontalAdvance(node->Parameter());
            s.setWidth(w + 2 * TextMargin);
        }
        return s;
    }

private:
    TParamTreeView *tree_;
};

} // namespace

// Case-insensitive comparison with a fixed-spelling answer, e.g. "true" gives "False". Any other
// value, such as "talán", is returned unchanged, so such a switch never changes.
QString ToggledParameter(const QString &value)
{
    const QString v = value.toUpper();
    if (v == QLatin1String("TRUE"))
        return QStringLiteral("False");
    if (v == QLatin1String("FALSE"))
        return QStringLiteral("True");
    if (v == QLatin1String("IGEN"))
        return QStringLiteral("Nem");
    if (v == QLatin1String("NEM"))
        return QStringLiteral("Igen");
    return value;
}

// ---- TParamTreeNode ----

TParamTreeNode::TParamTreeNode() : QTreeWidgetItem(QTreeWidgetItem::UserType) {}

// An equal value returns early, with no notification and no repaint.
void TParamTreeNode::setParameter(const QString &value)
{
    if (value == parameter_)
        return;
    const QString old = parameter_;
    // The new value is set before the listener runs, so the listener reads it through Parameter().
    // If the listener throws, the old value is restored and repainted before the exception goes
    // on.
    parameter_ = value;
    // A value its listener refused is not shown as if it were stored.
    try {
        if (OnChange)
            OnChange(this);
    } catch (...) {
        parameter_ = old;
        repaint();
        throw;
    }
    repaint();
}

// Like the other style setters, this repaints only when the value actually changes.
void TParamTreeNode::setFontColor(const QColor &c)
{
    if (c != fontColor_) {
        fontColor_ = c;
        repaint();
    }
}

void TParamTreeNode::setFontStyles(TFontStyles s)
{
    if (s != fontStyles_) {
        fontStyles_ = s;
        repaint();
    }
}

void TParamTreeNode::setParamColor(const QColor &c)
{
    if (c != paramColor_) {
        paramColor_ = c;
        repaint();
    }
}

void TParamTreeNode::setParamFontStyles(TFontStyles s)
{
    if (s != paramFontStyles_) {
        paramFontStyles_ = s;
        repaint();
    }
}

// Copies the value straight into parameter_, not through setParameter, so OnChange is not called;
// OnChange itself is not copied either.
void TParamTreeNode::Assign(const TParamTreeNode &other)
{
    setText(other.Text());
    Ident = other.Ident;
    ParamClass = other.ParamClass;
    parameter_ = other.parameter_;
    fontColor_ = other.fontColor_;
    fontStyles_ = other.fontStyles_;
    paramColor_ = other.paramColor_;
    paramFontStyles_ = other.paramFontStyles_;
    repaint();
}

// Each flag is set or cleared explicitly, so a bold base font loses its boldness when fsBold is
// absent.
QFont TParamTreeNode::StyledFont(const QFont &base, TFontStyles styles)
{
    QFont f = base;
    f.setBold(styles & fsBold);
    f.setItalic(styles & fsItalic);
    f.setUnderline(styles & fsUnderline);
    f.setStrikeOut(styles & fsStrikeOut);
    return f;
}

// ---- TParamTreeView ----

TParamTreeView::TParamTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    // Mouse tracking delivers moves without a pressed button, which mouseMoveEvent needs in order
    // to switch the hand cursor.
    setMouseTracking(true);
    setItemDelegate(new ParamNodeDelegate(this));
}

TParamTreeView::~TParamTreeView()
{
    // An editor still open at destruction stops being filtered by this view.
    if (editor_)
        editor_->removeEventFilter(this);
}

TParamTreeNode *TParamTreeView::AddNode(TParamTreeNode *parent, const QString &text)
{
    auto *node = new TParamTreeNode;
    node->setText(text);
    // The lambda reads OnChangeParameter at each call, so a handler set after the node was added
    // is still used.
    node->OnChange = [this](TParamTreeNode *n) {
        if (OnChangeParameter)
            OnChangeParameter(this, n);
    };
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    return node;
}

TParamTreeNode *TParamTreeView::SelectedNode() const
{
    return asNode(currentItem());
}

QRect TParamTreeView::textRect(TParamTreeNode *node) const
{
    return visualItemRect(node).adjusted(TextMargin, 0, 0, 0);
}

// For example, text at left 20 with an advance of 60 puts the value at 80, as wide as the value's
// advance. An empty value gives a zero-width rectangle that no click falls into.
QRect TParamTreeView::ValueRect(TParamTreeNode *node) const
{
    const QRect text = textRect(node);
    const int left = text.left() + QFontMetrics(TParamTreeNode::StyledFont(font(), node->FontStyles())).horizontalAdvance(node->Text());
    const int width = QFontMetrics(TParamTreeNode::StyledFont(font(), node->ParamFontStyles())).horizontalAdvance(node->Parameter());
    return QRect(left, text.top(), width, text.height());
}

void TParamTreeView::StartEdit()
{
    // An editor left open from a previous edit is discarded without writing.
    if (editor_)
        closeEditor(false);
    TParamTreeNode *node = SelectedNode();
    if (!node)
        return;
    const QRect value = ValueRect(node);
    auto centred = [&](QWidget *w, int width) {
        w->resize(width, w->sizeHint().height());
        w->move(value.left(), value.center().y() - w->height() / 2);
    };
    QWidget *editor = nullptr;
    switch (node->ParamClass) {
    case TParamClass::pcEdit: {
        auto *e = new QLineEdit(viewport());
        e->setObjectName(QStringLiteral("ParamEdit"));
        // An empty value is offered as "?", the same placeholder a commit writes for an emptied
        // box.
        e->setText(node->Parameter().isEmpty() ? QStringLiteral("?") : node->Parameter());
        centred(e, 120);
        editor = e;
        break;
    }
    case TParamClass::pcSpin: {
        auto *e = new QSpinBox(viewport());
        e->setObjectName(QStringLiteral("ParamSpinEdit"));
        e->setRange(0, 999999999);
        bool ok = false;
        const int v = node->Parameter().toInt(&ok);
        // A value that is not a number starts the box at its minimum, 0.
        e->setValue(ok ? v : e->minimum());
        centred(e, 50);
        editor = e;
        break;
    }
    case TParamClass::pcLookup: {
        // The lookup list is a popup window, so it is positioned in global coordinates rather than
        // over the viewport. OngetLookUpList supplies its lines, and the current value is
        // preselected only on an exact match.
        auto *e = new QListWidget(this);
        e->setObjectName(QStringLiteral("ParamListBox"));
        e->setWindowFlags(Qt::Popup);
        QStringList lines;
        if (OngetLookUpList)
            OngetLookUpList(this, node->Ident, lines);
        e->addItems(lines);
        const QList<QListWidgetItem *> current = e->findItems(node->Parameter(), Qt::MatchExactly);
        if (!current.isEmpty())
            e->setCurrentItem(current.first());
        e->move(viewport()->mapToGlobal(QPoint(value.left(), value.top())));
        connect(e, &QListWidget::itemClicked, this, [this] { runGuarded([this] { closeEditor(true); }); });
        editor = e;
        break;
    }
    case TParamClass::pcBoolean:
        // A switch opens no editor. The toggle goes through setParameter, so it is reported and
        // can throw.
        node->setParameter(ToggledParameter(node->Parameter()));
        break;
    case TParamClass::pcDatePicker: {
        const QDate date = QDate::fromString(node->Parameter(), DateFormat);
        // A value not in DateFormat throws ber_EXCEPTION before any editor exists.
        if (!date.isValid())
            throw ber_EXCEPTION(QStringLiteral("'%1' nem érvényes dátum.").arg(node->Parameter()));
        auto *e = new QDateEdit(viewport());
        e->setObjectName(QStringLiteral("ParamDateTimePicker"));
        e->setCalendarPopup(true);
        e->setDisplayFormat(DateFormat);
        e->setDate(date);
        centred(e, 80);
        editor = e;
        break;
    }
    // No editor and no change, but OnParamClick still runs below.
    case TParamClass::pcCheckbox:
        break;
    }
    if (editor) {
        editor_ = editor;
        editedNode_ = node;
        // The editor's QLineEdit children are filtered too, because a spin box or date edit
        // receives its keys in an inner line edit.
        editor->installEventFilter(this);
        for (QWidget *child : editor->findChildren<QLineEdit *>())
            child->installEventFilter(this);
        editor->show();
        editor->setFocus();
    }
    // Runs after an editor was opened or a switch toggled, whatever the class.
    if (OnParamClick)
        OnParamClick(this, node);
}

void TParamTreeView::closeEditor(bool commit)
{
    // closing_ blocks re-entry: hiding the editor and moving focus raise FocusOut and Hide events
    // that would call this again.
    if (!editor_ || closing_)
        return;
    closing_ = true;
    QWidget *editor = editor_;
    TParamTreeNode *node = editedNode_;
    // The fields are cleared before the write, so a nested event finds no open editor.
    editor_ = nullptr;
    editedNode_ = nullptr;
    // The guard runs the cleanup even when setParameter throws, and the exception still reaches
    // the caller. deleteLater is used because this can run inside the editor's own event handling.
    auto done = qScopeGuard([&] {
        editor->removeEventFilter(this);
        for (QWidget *child : editor->findChildren<QLineEdit *>())
            child->removeEventFilter(this);
        editor->hide();
        editor->deleteLater();
        setFocus();
        closing_ = false;
    });
    if (!commit)
        return;
    // The value is written according to the editor's type: an emptied line edit writes "?", and a
    // list without a current item writes nothing.
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        node->setParameter(e->text().isEmpty() ? QStringLiteral("?") : e->text());
    else if (auto *e = qobject_cast<QSpinBox *>(editor))
        node->setParameter(QString::number(e->value()));
    else if (auto *e = qobject_cast<QDateEdit *>(editor))
        node->setParameter(e->date().toString(DateFormat));
    else if (auto *e = qobject_cast<QListWidget *>(editor)) {
        if (e->currentItem())
            node->setParameter(e->currentItem()->text());
    }
}

bool TParamTreeView::eventFilter(QObject *watched, QEvent *event)
{
    // Events of anything other than the editor or its direct children pass on untouched.
    if (!editor_ || (watched != editor_ && watched->parent() != editor_))
        return QTreeWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Commits go through runGuarded because setParameter can throw when the listener
            // refuses the value.
            runGuarded([this] { closeEditor(true); });
            return true;
        }
        if (key == Qt::Key_Escape) {
            // Discarding writes nothing, so it cannot throw and needs no guard.
            closeEditor(false);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // The date box's calendar takes the focus while it is open: that is no leaving.
        if (auto *d = qobject_cast<QDateEdit *>(editor_); d && d->calendarWidget() && d->calendarWidget()->isVisible())
            return false;
        // Focus moving to a widget inside the editor, such as a spin box's inner line edit, does
        // not count as leaving it.
        if (QApplication::focusWidget() && editor_->isAncestorOf(QApplication::focusWidget()))
            return false;
        runGuarded([this] { closeEditor(true); });
    } else if (event->type() == QEvent::Hide && watched == editor_ && qobject_cast<QListWidget *>(editor_)) {
        runGuarded([this] { closeEditor(true); });
    }
    return QTreeWidget::eventFilter(watched, event);
}

void TParamTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A left click on the value selects the node and starts the edit, and the base class never
        // sees the click. A click elsewhere behaves as usual.
        if (auto *node = asNode(itemAt(event->position().toPoint())); node && ValueRect(node).contains(event->position().toPoint())) {
            setCurrentItem(node);
            runGuarded([this] { StartEdit(); });
            return;
        }
    }
    QTreeWidget::mousePressEvent(event);
}

void TParamTreeView::mouseMoveEvent(QMouseEvent *event)
{
    auto *node = asNode(itemAt(event->position().toPoint()));
    const bool over = node && ValueRect(node).contains(event->position().toPoint());
    // handCursor_ remembers the last state, so the cursor is changed only when the pointer crosses
    // the value's edge.
    if (over != handCursor_) {
        handCursor_ = over;
        if (over)
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
    }
    QTreeWidget::mouseMoveEvent(event);
}

void TParamTreeView::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Space is taken too, so it opens editors as well as toggling switches; every other key goes
    // to the base tree.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        runGuarded([this] { StartEdit(); });
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace vb
