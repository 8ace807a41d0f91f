#pragma once
// The search items of a browse window's toolbar: the field chooser (TTBXFieldCombobox), the
// operator chooser (TTBXOperatorComboBox) and the value field (TTBXFilterEdit). The value field
// either moves the list to the first matching row (smLocate) or narrows the list in the database
// (smFilter); it searches KeyPressInterval milliseconds after the last keystroke, and on request.

#include "ui/browsestatement.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace vb {

class TThreadedTimer;
class TVelmoraDBGrid;

enum class TCharcases { ecNormal, ecUppercase, ecLowercase, ecNameUppercase, ecFirstUppercase };
enum class TSearchmethod { smLocate, smFilter };

// The text as the case rule writes it.
QString ApplyCharCase(const QString &text, TCharcases charCase);

class TTBXFilterEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TTBXFilterEdit(QWidget *parent = nullptr);
    ~TTBXFilterEdit() override;

    // The grid whose dataset is searched.
    void setGrid(TVelmoraDBGrid *grid) { grid_ = grid; }
    TVelmoraDBGrid *grid() const { return grid_; }

    bool CaseInSensitive = true;
    TCharcases CharCase = TCharcases::ecNormal;
    QString EditMask;
    TSearchmethod SearchMethod = TSearchmethod::smLocate;
    std::function<void()> AfterSearch;
    std::function<void()> OnSetFieldname;
    std::function<void()> OnSetFilterMethod;

    QString FieldName() const { return fieldName_; }
    void setFieldName(const QString &name);
    TFiltermethod Filtermethod() const { return method_; }
    void setFiltermethod(TFiltermethod m);
    // Lines of a condition every narrowing keeps.
    QString DefaultWhere() const;
    void setDefaultWhere(const QString &condition);
    int KeyPressInterval() const;
    void setKeyPressInterval(int ms);

    // The searched field's class in the grid's dataset (Other without one).
    TFieldClass fieldClass() const;
    // Runs the search now; throws what the search or the reopening threw. "DataSource not exist !"
    // without a grid, "DataSource -> dataset not exist !" without a dataset.
    void Search();
    bool searching() const { return searching_; }

private:
    void typed(const QString &text);
    void timerFired();
    bool startsTimer() const;

    QPointer<TVelmoraDBGrid> grid_;
    QString fieldName_;
    QString defaultWhere_;
    TFiltermethod method_ = TFiltermethod::fmStartingwith;
    TThreadedTimer *timer_;
    bool searching_ = false;
    bool changedWhileSearching_ = false;
};

struct TFieldItem {
    QString Caption;
    QString FieldName;
    TCharcases CharCase = TCharcases::ecNormal;
    QString EditMask;
    int Size = 0;
    TFiltermethod FilterMethod = TFiltermethod::fmStartingwith;
};

class TTBXFieldCombobox : public QComboBox {
    Q_OBJECT
public:
    explicit TTBXFieldCombobox(QWidget *parent = nullptr);

    void setFilterEdit(TTBXFilterEdit *edit) { edit_ = edit; }
    TTBXFilterEdit *FilterEdit() const { return edit_; }
    const QList<TFieldItem> &DisplayFields() const { return items_; }
    void setDisplayFields(const QList<TFieldItem> &items);
    QString DefaultField() const { return defaultField_; }
    void setDefaultField(const QString &name);
    // Selects the first item of that field and applies it; false (nothing changes) when none.
    bool selectField(const QString &fieldName);

private:
    void apply(int index);
    void selectDefault();

    QList<TFieldItem> items_;
    QString defaultField_;
    QPointer<TTBXFilterEdit> edit_;
    bool loading_ = false;
};

class TTBXOperatorComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TTBXOperatorComboBox(QWidget *parent = nullptr);
    void setFilterEdit(TTBXFilterEdit *edit);
    // The operators offered for the value field's present field (no "Végződik" for a number).
    void rebuild();

private:
    QPointer<TTBXFilterEdit> edit_;
    bool loading_ = false;
};

} // namespace vb
