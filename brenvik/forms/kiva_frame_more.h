#pragma once
// The extra data of the yearly settlement that the calculation does not use (revenue, pre-tax
// profit, head counts, asset value), shown on the wizard's last page. One frame class per
// layout, registered by year.

#include "brenvik/kiva_data.h"
#include "brenvik/qor/qor_registers.h"

#include <QLineEdit>
#include <QWidget>

#include <memory>

class QGroupBox;
class QFormLayout;

namespace brenvik {

class Tframe_BASE_MORE;
using TFrameMoreClass = Tframe_BASE_MORE *(*)(QWidget *parent);
using TFrameMoreRegister = TqorNameRegister<TFrameMoreClass>;
TFrameMoreRegister &GetFrameMoreRegister();

class Tframe_BASE_MORE : public QWidget {
    Q_OBJECT
public:
    inline static const QString RevenueWarning = QStringLiteral(
        "Ha az adózó adóévi bevétele meghaladja a 3 milliárd forintot, nem alkalmazhatja a KIVA adózási módot a következő adóévben!");
    inline static const QString HeadcountWarning = QStringLiteral(
        "Ha az adózó átlagos statisztikai létszáma meghaladja az 50 főt, nem alkalmazhatja a KIVA adózási módot a következő adóévben!");

    explicit Tframe_BASE_MORE(QWidget *parent = nullptr);

    static void RegisterMore(TFrameMoreClass frameClass, quint32 year);
    static TFrameMoreClass GetMoreClass(quint32 year);

    virtual void LoadFromData(const TKivaData &AData);
    // An empty editor stores 0. A value the figure cannot take is refused naming the editor.
    virtual void SaveToData(TKivaData &AData) const;
    virtual QWidget *GetFocusControl() const;

    QLineEdit *Editor(const QString &name) const;

protected:
    enum class TKind { Currency, Count };
    struct TEditor {
        QString Name;
        QString Caption;
        TKind Kind;
        qint64 (TKivaData::*Get)() const;
        void (TKivaData::*Set)(qint64);
    };
    void Build(const QList<TEditor> &editors);

private:
    void CheckLimit(const QString &name, const QString &text) const;
    QGroupBox *FGroup = nullptr;
    QList<TEditor> FEditors;
};

// 2021-2023.
class Tframe_MORE_2021 : public Tframe_BASE_MORE {
    Q_OBJECT
public:
    explicit Tframe_MORE_2021(QWidget *parent = nullptr);
};

// From 2024, with the favoured employees by kind.
class Tframe_MORE_2024 : public Tframe_BASE_MORE {
    Q_OBJECT
public:
    explicit Tframe_MORE_2024(QWidget *parent = nullptr);
};

} // namespace brenvik
