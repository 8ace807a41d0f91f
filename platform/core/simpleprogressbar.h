#pragma once
// What the database update needs of a progress window: the update logic lives below the
// windows and drives whichever window (or test double) it is given through this interface.

#include <QObject>
#include <QString>
#include <functional>

namespace vb {

class ISimpleProgressbar {
public:
    virtual QString GetCaption() const = 0;
    virtual void SetCaption(const QString &caption) = 0;
    virtual bool GetShowCancel() const = 0;
    virtual void SetShowCancel(bool show) = 0;
    virtual std::function<void(QObject *sender)> GetOnCancel() const = 0;
    virtual void SetOnCancel(std::function<void(QObject *sender)> handler) = 0;
    virtual bool GetLocked() const = 0;
    virtual void SetLocked(bool locked) = 0;
    virtual void SetPosition(int percent) = 0;
    virtual void SetText(const QString &text) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;

protected:
    ~ISimpleProgressbar() = default;
};

} // namespace vb
