/*
 * Marks required controls with a red outline rule and finds the ones left blank. FControls holds
 * the marked widgets in the order they were added. FOwnStyle keeps each widget's own style sheet
 * from the moment it was added, so that removing the mark restores it. FNotification drops a
 * destroyed widget from both. Scan walks a widget tree and sets each bound control as the field
 * callback says. MissingControls orders the blank controls by focus chain, and CheckRequired moves
 * the focus to the first of them. RequiredController returns one shared instance.
 */
#include "brenvik/forms/qorvcl_requiredcontroller.h"

#include "brenvik/qor/qor_variants.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QWidget>

namespace brenvik {

TqorRequiredController::TqorRequiredController()
{
    // The cast is safe to make because only widgets are ever registered. Dropping them on
    // destruction keeps Refresh and MissingControls away from freed widgets.
    FNotification.OnFreeNotification = [this](QObject *gone) {
        auto *w = static_cast<QWidget *>(gone);
        FControls.removeAll(w);
        FOwnStyle.remove(w);
    };
}

void TqorRequiredController::AddRequiredControl(QWidget *control)
{
    if (!control)
        return;
    // On a repeat call the saved style is not captured again, since the control's sheet by then
    // holds the rule. The rule itself is still reapplied.
    if (!FControls.contains(control)) {
        FControls << control;
        FOwnStyle.insert(control, control->styleSheet());
        FNotification.FreeNotification(control);
    }
    ApplyStyle(control);
}

void TqorRequiredController::ApplyStyle(QWidget *control)
{
    // A rule on the control's own property: the inner widgets of a combo box or a spin box do
    // not carry it, so only the control's outline turns red. Scroll areas (lists, memos) get
    // the border on their frame.
    const QString selector = qobject_cast<QAbstractScrollArea *>(control) ? QStringLiteral("QAbstractScrollArea") : QStringLiteral("*");
    // With the "*" selector and the default colour, the rule reads *[name="true"] { border: 1px
    // solid #ff0000; border-radius: 2px; padding: 1px; }, where name is the required property and
    // the colour comes from FColor.name().
    const QString rule = QStringLiteral("%1[%2=\"true\"] { border: 1px solid %3; border-radius: 2px; padding: 1px; }")
                             .arg(selector, QLatin1String(RequiredProperty), FColor.name());
    // The property is set before setStyleSheet, so the property selector already matches when the
    // new sheet is applied.
    control->setProperty(RequiredProperty, true);
    QString own = FOwnStyle.value(control).trimmed();
    // A style of bare declarations becomes a rule, so that the two can stand together.
    if (!own.isEmpty() && !own.contains(QLatin1Char('{')))
        own = QStringLiteral("* { %1 }").arg(own);
    control->setStyleSheet(own.isEmpty() ? rule : own + QLatin1Char('\n') + rule);
}

void TqorRequiredController::RemoveRequiredControl(QWidget *control)
{
    if (!control || !FControls.contains(control))
        return;
    // Out of the list too: a later Refresh must not mark it again.
    FControls.removeAll(control);
    // Once the control is out of the list, its destruction no longer needs to be reported.
    FNotification.RemoveFreeNotification(control);
    // An empty QVariant removes the dynamic property.
    control->setProperty(RequiredProperty, QVariant());
    // take both returns the saved style and drops its entry.
    control->setStyleSheet(FOwnStyle.take(control));
}

void TqorRequiredController::SetRequired(QWidget *control, bool required)
{
    if (required)
        AddRequiredControl(control);
    else
        RemoveRequiredControl(control);
}

void TqorRequiredController::Scan(QWidget *control, const TqorFieldRequired &fieldRequired)
{
    if (!control || !fieldRequired)
        return;
    // A control with a data field ends the walk: its own children are not scanned.
    const QString field = control->property(DataFieldProperty).toString();
    if (!field.isEmpty()) {
        // A check box always holds a value: never marked.
        if (!QString::fromLatin1(control->metaObject()->className()).toUpper().contains(QLatin1String("CHECKBOX")))
            if (const std::optional<bool> required = fieldRequired(field))
                SetRequired(control, *required);
        return;
    }
    // Only direct children are taken at each level, and the recursion reaches the deeper ones.
    for (QWidget *child : control->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        Scan(child, fieldRequired);
}

void TqorRequiredController::Refresh()
{
    // std::as_const keeps the list from detaching; ApplyStyle does not change FControls.
    for (QWidget *control : std::as_const(FControls))
        ApplyStyle(control);
}

bool TqorRequiredController::IsBlankControl(const QWidget *control)
{
    // Whitespace-only text counts as blank. A combo box that cannot be edited is blank when it has
    // no current item (index -1).
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return IsBlank(edit->text());
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->isEditable() ? IsBlank(combo->currentText()) : combo->currentIndex() < 0;
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(control))
        return IsBlank(spin->text());
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return IsBlank(memo->toPlainText());
    if (const auto *text = qobject_cast<const QTextEdit *>(control))
        return IsBlank(text->toPlainText());
    // Any other widget is judged by its USER property; a widget without one is never blank.
    const QMetaProperty user = control->metaObject()->userProperty();
    return user.isValid() && IsBlank(user.read(control));
}

QList<QWidget *> TqorRequiredController::MissingControls(const QWidget *scope) const
{
    QList<QWidget *> missing;
    if (!scope)
        return missing;
    // A control counts only if it is the scope itself or lies inside it.
    for (QWidget *control : FControls)
        if ((control == scope || scope->isAncestorOf(control)) && IsBlankControl(control))
            missing << control;
    // Focus order: the window's focus chain, starting anywhere, visits every control once.
    QList<QWidget *> ordered;
    // The walk starts at the window of the first blank control. It stops when every blank control
    // has been found or the chain comes back to the start. Controls it never reached are appended
    // in list order.
    QWidget *start = missing.isEmpty() ? nullptr : missing.first()->window();
    if (start) {
        QWidget *w = start;
        do {
            if (missing.contains(w) && !ordered.contains(w))
                ordered << w;
            w = w->nextInFocusChain();
        } while (w && w != start && ordered.size() < missing.size());
    }
    for (QWidget *control : missing)
        if (!ordered.contains(control))
            ordered << control;
    return ordered;
}

bool TqorRequiredController::CheckRequired(const QWidget *scope) const
{
    const QList<QWidget *> missing = MissingControls(scope);
    if (missing.isEmpty())
        return true;
    // The first control in focus order gets the focus.
    missing.first()->setFocus(Qt::OtherFocusReason);
    return false;
}

TqorRequiredController &RequiredController()
{
    // A function-local static: created on the first call and destroyed at program exit.
    static TqorRequiredController controller;
    return controller;
}

} // namespace brenvik
