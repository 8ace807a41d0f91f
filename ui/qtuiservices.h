/*
 * Declares QtUiServices, which overrides each UiServices hook listed here with a widget-based
 * version: notices, a yes/no question, typed input prompts, file and folder choosers and a
 * progress handle. Code that holds only a UiServices reference gets these widgets through virtual
 * calls.
 */
#pragma once
// The widget implementation of UiServices the program installs at start.

#include "platform/core/uiservices.h"

namespace vb {

class QtUiServices : public UiServices {
public:
    void information(const QString &text, const QString &caption) override;
    void warning(const QString &text, const QString &caption) override;
    void error(const QString &text, const QString &caption) override;
    // True only when the user answers with the Yes button.
    bool question(const QString &text, const QString &caption) override;
    bool inputText(const QString &caption, const QString &prompt, QString &value) override;
    bool inputMonth(int &month, int firstMonth, int lastMonth) override;
    bool inputMonthRange(const QString &caption, const QString &info, int &firstMonth, int &lastMonth) override;
    bool inputQuarter(int &quarter) override;
    bool inputDate(QDate &date, const QString &prompt) override;
    bool inputDateRange(QDate &from, QDate &to) override;
    bool inputTime(const QString &caption, const QString &prompt, int &hour, int &minute) override;
    // nullopt when the dialog is cancelled, otherwise the chosen path.
    std::optional<QString> chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) override;
    std::optional<QString> chooseSaveFile(const QString &caption, const QString &suggested, const QString &filter) override;
    std::optional<QString> chooseFolder(const QString &caption, const QString &folder) override;
    std::unique_ptr<Progress> beginProgress(const QString &caption, int steps) override;
};

} // namespace vb
