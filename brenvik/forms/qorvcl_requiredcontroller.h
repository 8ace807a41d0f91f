#pragma once
// Input fields that must be filled: they carry a red single border, and before the user goes on
// the window asks which of them are still blank, says so and puts the focus on the first. A
// field leaves the list when it is destroyed or no longer required.

#include "brenvik/qor/qor_core.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace brenvik {

class TqorRequiredController : public QObject {
    Q_OBJECT
public:
    // Whether the field a control is bound to is required; nothing for a field it does not know.
    using TqorFieldRequired = std::function<std::optional<bool>(const QString &dataField)>;
    // A control is bound to a field by this property (the field's name).
    static constexpr const char *DataFieldProperty = "dataField";
    // The marked control carries this property, which the border's style rule selects.
    static constexpr const char *RequiredProperty = "qorRequired";

    TqorRequiredController();

    void AddRequiredControl(QWidget *control);
    // Back to the control's own style.
    void RemoveRequiredControl(QWidget *control);
    void SetRequired(QWidget *control, bool required);
    // The control and, below it, every control not itself bound: a bound control that is not a
    // check box becomes required or not by its field.
    void Scan(QWidget *control, const TqorFieldRequired &fieldRequired);
    // Marks every listed control again (after a style change replaced their look).
    void Refresh();

    bool IsRequired(const QWidget *control) const { return FControls.contains(const_cast<QWidget *>(control)); }
    const QList<QWidget *> &Controls() const { return FControls; }
    QColor Color() const { return FColor; }

    // The listed controls on scope (itself or below it) that are blank, in focus order: an
    // empty or blank-only text, no choice in a list.
    QList<QWidget *> MissingControls(const QWidget *scope) const;
    // The check before going on: true when nothing is missing; otherwise the focus goes to the
    // first missing control and false.
    bool CheckRequired(const QWidget *scope) const;

private:
    void ApplyStyle(QWidget *control);
    static bool IsBlankControl(const QWidget *control);

    QList<QWidget *> FControls;
    QHash<QWidget *, QString> FOwnStyle;
    TqorFreeNotification FNotification;
    QColor FColor{255, 0, 0};
};

// The process-wide controller, created on first use.
TqorRequiredController &RequiredController();

} // namespace brenvik
