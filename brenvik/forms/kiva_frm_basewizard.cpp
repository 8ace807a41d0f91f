/*
 * Turns QWizard's page signals into the base's hooks: Next and Finish ask CanLeavePage and then
 * call PageChanging, and Back calls PageChanging without asking. Each newly entered page is
 * reported to PageChanged, whose default focuses that page's control.
 */
#include "brenvik/forms/kiva_frm_basewizard.h"

namespace brenvik {

Tfrm_BASEWIZARD::Tfrm_BASEWIZARD(QWidget *parent) : QWizard(parent)
{
    connect(this, &QWizard::currentIdChanged, this, &Tfrm_BASEWIZARD::CurrentPageChanged);
}

void Tfrm_BASEWIZARD::CurrentPageChanged(int id)
{
    if (id < 0)
        return;
    // Direction comes from comparing page ids, not from the path taken; FLastPageIndex starts at
    // -1, so the first page counts as entered forward.
    PageChanged(id, FLastPageIndex < id);
    FLastPageIndex = id;
}

void Tfrm_BASEWIZARD::PageChanged(int pageIndex, bool)
{
    QWidget *focus = GetPageFocusControl(pageIndex);
    if (focus && focus->isEnabled() && focus->focusPolicy() != Qt::NoFocus)
        focus->setFocus(Qt::OtherFocusReason);
}

void Tfrm_BASEWIZARD::PageChanging(int, bool) {}

bool Tfrm_BASEWIZARD::CanLeavePage(int) { return true; }

QWidget *Tfrm_BASEWIZARD::GetPageFocusControl(int) { return nullptr; }

bool Tfrm_BASEWIZARD::validateCurrentPage()
{
    // Next and Finish ask here: forward only.
    const int id = currentId();
    if (!CanLeavePage(id) || !QWizard::validateCurrentPage())
        return false;
    PageChanging(id, true);
    return true;
}

void Tfrm_BASEWIZARD::cleanupPage(int id)
{
    // Back leaves the page without asking.
    PageChanging(id, false);
    QWizard::cleanupPage(id);
}

void Tfrm_BASEWIZARD::SetButtonsVisible(unsigned mask, const QList<QWizard::WizardButton> &leading)
{
    FButtonsMask = mask;
    // Bit i selects kinds[i], matching TWizardButtonKind: mask 0b10110 shows Next, Cancel and
    // Finish.
    static const QWizard::WizardButton kinds[] = {QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton, QWizard::HelpButton,
                                                  QWizard::FinishButton};
    QList<QWizard::WizardButton> layout = leading;
    layout << QWizard::Stretch;
    for (unsigned kind = 0; kind < 5; ++kind)
        if (mask & (1u << kind))
            layout << kinds[kind];
    // The wizard hides every button the layout leaves out.
    setButtonLayout(layout);
}

} // namespace brenvik
