#pragma once
// The busy overlay of a window whose worker thread runs: the window is covered by a darkened
// picture of itself with a running marquee bar in the middle. Main thread only.

#include <QObject>
#include <QPointer>
#include <QProgressBar>

class QLabel;
class QTimer;

namespace vb {

// A progress bar that only shows that something runs.
class TMarqueeProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TMarqueeProgressBar(QWidget *parent = nullptr);
    bool Active() const { return active_; }
    void setActive(bool on);
    int AnimationSpeed() const { return speed_; }
    void setAnimationSpeed(int milliseconds) { speed_ = milliseconds; }

private:
    bool active_ = false;
    int speed_ = 60;
};

// Every colour channel times alpha/255, rounded.
QImage darkened(const QImage &image, int alpha);

class TThreadProgress : public QObject {
    Q_OBJECT
public:
    explicit TThreadProgress(QObject *parent = nullptr);
    ~TThreadProgress() override;

    QWidget *FadedControl() const { return faded_; }
    void setFadedControl(QWidget *w) { faded_ = w; }
    int AlphaBlend() const { return alpha_; }
    void setAlphaBlend(int a) { alpha_ = qBound(0, a, 255); }
    int ProgressWidth() const { return width_; }
    void setProgressWidth(int w) { width_ = w; }
    bool Activated() const { return activated_; }
    void SetActivated(bool on);

    QWidget *overlay() const { return panel_; }
    TMarqueeProgressBar *marquee() const { return bar_; }

private:
    void build();
    void remove(bool destroying);

    QPointer<QWidget> faded_;
    int alpha_ = 204;
    int width_ = 200;
    bool activated_ = false;
    QPointer<QWidget> panel_;
    QPointer<TMarqueeProgressBar> bar_;
};

} // namespace vb
