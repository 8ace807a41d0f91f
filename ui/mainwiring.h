#pragma once
// Connects the main window to the entries of the application core it starts: the company
// chooser, the creation of a company, the year change, backup and restore, the background and
// the on-demand update check, and the updater's start at the end of the run. The program's
// start-up calls WireMainWindow once, before the window is first shown.

#include "app/webupdate.h"

#include <functional>
#include <optional>

namespace vb {

class Tdm_MAIN;
class Tfrm_MAIN;

struct MainWiringOptions {
    // The program's first command-line argument ("/CEGVALASZT" always shows the chooser).
    QString FirstArgument;
    // The company data dialog of a new company (true: saved). Empty: only the company's name is
    // asked, so a first start still ends with a usable company.
    std::function<bool()> EditCompanyData;
    // Where the updates come from; read from the settings when not given.
    std::optional<TUpdateServerSettings> UpdateServer;
};

void WireMainWindow(Tfrm_MAIN &main, Tdm_MAIN &dm, const MainWiringOptions &options = {});

// The update dialog over a release the check found; true when it was downloaded and is to be
// installed now.
bool ShowUpdateDialog(QWidget *parent, const TUpdateServerSettings &settings, const TUpdateInfoRecord &info);

// The user who created a company may open it: without this the first company of a fresh system
// would be listed for nobody.
void AssignCompanyToUser(Tdm_MAIN &dm, int userId, int companyId);

// The interim company data step: the name, written to the company row and the company list.
bool AskNewCompanyName(Tdm_MAIN &dm);

} // namespace vb
