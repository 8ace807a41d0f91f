#pragma once
// The message boxes on the screen: the library's own dialog, with its Hungarian button captions.

#include "brenvik/qor/qor_messagebox.h"

class QWidget;

namespace brenvik {

class TqorQtMessagePresenter : public IqorMessagePresenter {
public:
    explicit TqorQtMessagePresenter(QWidget *parent = nullptr) : FParent(parent) {}
    int Present(TqorMessageRequest &request) override;
    QString AskSaveFileName(const QString &title, const QString &defaultName, const QString &filter) override;

private:
    QWidget *FParent;
};

} // namespace brenvik
