#pragma once
// The company's sites: the list window "Telephelyek" over the sites of the open company data
// module and the site dialog "Telephely adatok".

#include "ui/basedbdialog.h"
#include "ui/custombase.h"

namespace vb {

class Tdm_CEG;
class TFieldBinder;
class TVelmoraDBGrid;

class Tfrm_TELEPHELYMOD : public Tfrm_BASEDBDIALOG_SIMPLE {
    Q_OBJECT
public:
    explicit Tfrm_TELEPHELYMOD(Tdm_CEG &dm, QWidget *parent = nullptr);
    // The fund can be chosen only for a site with a contribution account.
    void RefreshFund();

private:
    Tdm_CEG &dm_;
    TFieldBinder *binder_;
};

class Tfrm_TELEPHELY : public Tfrm_CUSTOM_BASE {
    Q_OBJECT
public:
    explicit Tfrm_TELEPHELY(Tdm_CEG &dm, QWidget *parent = nullptr);

    void NewSite();
    void EditSite();
    void DeleteSite();
    TVelmoraDBGrid *gr_TELEPHELY() const { return grid_; }

    void DoChildKey(int key, Qt::KeyboardModifiers shift, bool &handled) override;

private:
    void editModal();
    Tdm_CEG &dm_;
    TVelmoraDBGrid *grid_;
};

} // namespace vb
