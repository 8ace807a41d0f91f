#pragma once
// The wizard windows' base: it tells its descendant when a page was entered (and from which
// side), asks whether a page may be left when the user moves forward, and puts the focus on
// each page's chosen control.

#include <QList>
#include <QWizard>

namespace brenvik {

class Tfrm_BASEWIZARD : public QWizard {
    Q_OBJECT
public:
    // The wizard's buttons by kind number, the bits of SetButtonsVisible's mask.
    enum TWizardButtonKind { wbkBack = 0, wbkNext = 1, wbkCancel = 2, wbkHelp = 3, wbkFinish = 4 };

    explicit Tfrm_BASEWIZARD(QWidget *parent = nullptr);

    // Button kind i is visible exactly when bit i of the mask is set; the leading buttons
    // (the window's own) stand on the left.
    void SetButtonsVisible(unsigned mask, const QList<QWizard::WizardButton> &leading = {});
    unsigned ButtonsVisible() const { return FButtonsMask; }
    int LastPageIndex() const { return FLastPageIndex; }

protected:
    // After a page became active; the base focuses the page's focus control.
    virtual void PageChanged(int pageIndex, bool forward);
    // Before an allowed change, with the page being left.
    virtual void PageChanging(int pageIndex, bool forward);
    // Asked only when the user moves forward.
    virtual bool CanLeavePage(int pageIndex);
    virtual QWidget *GetPageFocusControl(int pageIndex);

    bool validateCurrentPage() override;
    void cleanupPage(int id) override;

private:
    void CurrentPageChanged(int id);

    int FLastPageIndex = -1;
    unsigned FButtonsMask = 0;
};

} // namespace brenvik
