#pragma once

// The authenticator window: the company's current one-time code for the tax authority's portal,
// in a ring that fills while the code ages, and a button that copies the code.

#include "ui/controls/authenticator.h"

#include <QDialog>

#include <memory>

class QLabel;
class QTimer;
class QToolButton;

namespace vb {

class Quelric;
class TqorChart;
class TqorChartSerie;

class Tfrm_AUTHENTICATOR : public QDialog {
  Q_OBJECT
public:
  Tfrm_AUTHENTICATOR(TAuthenticator::CodeSource codes,
                     TAuthenticator::Clock clock = &TAuthenticator::SystemClock,
                     QWidget* parent = nullptr);
  ~Tfrm_AUTHENTICATOR() override;

  // Shows the company and the first code and starts the clock.
  void Start(const QString& companyName, const QString& subtitle, const QString& seed);

  const TAuthenticator& Authenticator() const { return *authenticator_; }
  TqorChartSerie& CodeSerie() const { return *serie_; }

public slots:
  void Tick();
  void CopyToClipboard();

private:
  void ShowCode();

  TAuthenticator::CodeSource codes_;
  TAuthenticator::Clock clock_;
  std::unique_ptr<TAuthenticator> authenticator_;
  QLabel* lb_COMPANY;
  QLabel* lb_SUBTITLE;
  TqorChart* chr_AUTH;
  TqorChartSerie* serie_;
  QToolButton* btn_COPY;
  QTimer* tmr_AUTH;
};

// The window for the company's seed with its first code, codes computed by the library. The
// library is loaded from the folder unless it is loaded already; one that cannot be used is
// refused here, before anything is shown.
std::unique_ptr<Tfrm_AUTHENTICATOR> CreateAuthenticator(Quelric& quelric,
                                                        const QString& libraryFolder,
                                                        const QString& seed,
                                                        const QString& subtitle,
                                                        const QString& companyName,
                                                        QWidget* parent = nullptr);

// Opens the window for the company's seed, modally; frees it when it closes.
void ShowAuthenticator(const QString& seed, const QString& subtitle, const QString& companyName,
                       QWidget* parent = nullptr);

}  // namespace vb
