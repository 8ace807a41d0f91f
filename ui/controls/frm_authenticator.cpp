/*
 * Shows a TAuthenticator's code in a tool dialog. The donut's single item counts the step's
 * seconds against a maximum of kStepSeconds, while OnFormatValue puts the code in the ring's
 * centre instead of the seconds. Start builds the authenticator from the stored code source and
 * clock, refreshes it, shows the code and starts a one-second timer. Each Tick advances the
 * authenticator and shows the code again, and CopyToClipboard copies the ungrouped digits.
 * CreateAuthenticator loads the library before making the window and uses the library's Calculate
 * with -1 as the code source, and ShowAuthenticator runs the window modally.
 */
#include "ui/controls/frm_authenticator.h"

#include "ui/controls/qor_chart.h"
#include "ui/controls/qor_chartdonut.h"
#include "ui/controls/quelric.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vb {

Tfrm_AUTHENTICATOR::Tfrm_AUTHENTICATOR(TAuthenticator::CodeSource codes,
                                       TAuthenticator::Clock clock, QWidget* parent)
    : QDialog(parent, Qt::Tool), codes_(std::move(codes)), clock_(std::move(clock)) {
  setObjectName(QStringLiteral("frm_AUTHENTICATOR"));
  setWindowTitle(QStringLiteral("VelmoraBÉR authenticator"));

  lb_COMPANY = new QLabel(this);
  lb_COMPANY->setObjectName(QStringLiteral("lb_COMPANY"));
  QFont big = lb_COMPANY->font();
  big.setPointSize(14);
  big.setBold(true);
  lb_COMPANY->setFont(big);
  lb_COMPANY->setAlignment(Qt::AlignCenter);

  lb_SUBTITLE = new QLabel(this);
  lb_SUBTITLE->setObjectName(QStringLiteral("lb_SUBTITLE"));
  lb_SUBTITLE->setAlignment(Qt::AlignCenter);

  chr_AUTH = new TqorChart(this);
  chr_AUTH->setObjectName(QStringLiteral("chr_AUTH"));
  chr_AUTH->setFixedSize(200, 200);
  // The setup is bracketed by BeginUpdate and EndUpdate so the chart does not render for each
  // step.
  chr_AUTH->BeginUpdate();
  serie_ = &chr_AUTH->AddSerie();
  serie_->SetPropertiesClassName(QString::fromLatin1(TqorDonutProperties::kClassName));
  auto* donut = static_cast<TqorDonutProperties*>(serie_->Properties());
  donut->SetDonutStyle(TqorDonutStyle::dsRegualar);
  // With the maximum at 30, an age of 15 fills half the ring, and 29 fills all but the last
  // thirtieth.
  donut->SetMaxValue(TAuthenticator::kStepSeconds);
  donut->DonutValueText().SetSize(30);
  // The only item's value is the age: it starts at 0 and ShowCode sets it on each tick.
  serie_->AddData(QString(), QColor(215, 215, 215), 0);
  // The ring's centre shows the code, not the seconds the ring counts.
  serie_->OnFormatValue = [this](const TqorCustomChartSerie&, double, bool legend, QString& text) {
    // Only the centre text is replaced, and legend text stays as the serie formats it.
    if (!legend) text = serie_->Caption().Text();
  };
  serie_->SetVisible(true);
  chr_AUTH->EndUpdate();

  btn_COPY = new QToolButton(this);
  btn_COPY->setObjectName(QStringLiteral("btn_COPY"));
  btn_COPY->setAutoRaise(true);
  btn_COPY->setText(QStringLiteral("Másolás"));
  btn_COPY->setToolTip(QStringLiteral("Másolás a vágólapra"));
  connect(btn_COPY, &QToolButton::clicked, this, &Tfrm_AUTHENTICATOR::CopyToClipboard);

  auto* footer = new QLabel(
      QStringLiteral("Az autentikációs token felhasználására jutó időkeret lejárta után a token "
                     "újra generálódik"),
      this);
  footer->setObjectName(QStringLiteral("lb_FOOTER"));
  footer->setWordWrap(true);
  footer->setAlignment(Qt::AlignCenter);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lb_COMPANY);
  layout->addWidget(lb_SUBTITLE);
  layout->addWidget(chr_AUTH, 0, Qt::AlignHCenter);
  layout->addWidget(btn_COPY, 0, Qt::AlignHCenter);
  layout->addWidget(footer);

  tmr_AUTH = new QTimer(this);
  tmr_AUTH->setObjectName(QStringLiteral("tmr_AUTH"));
  tmr_AUTH->setInterval(1000);
  // A precise timer keeps ticks close to whole seconds. A late tick still changes the code,
  // because TAuthenticator::Tick compares step numbers, not tick counts.
  tmr_AUTH->setTimerType(Qt::PreciseTimer);
  connect(tmr_AUTH, &QTimer::timeout, this, &Tfrm_AUTHENTICATOR::Tick);
}

Tfrm_AUTHENTICATOR::~Tfrm_AUTHENTICATOR() { tmr_AUTH->stop(); }

void Tfrm_AUTHENTICATOR::Start(const QString& companyName, const QString& subtitle,
                               const QString& seed) {
  lb_COMPANY->setText(companyName);
  lb_SUBTITLE->setText(subtitle);
  // A new Start replaces any earlier authenticator. If Refresh throws QuelricError, ShowCode and
  // the timer are not reached and the error goes to the caller.
  authenticator_ = std::make_unique<TAuthenticator>(seed, codes_, clock_);
  authenticator_->Refresh();
  ShowCode();
  // Calling Start again keeps an already running timer as it is.
  if (!tmr_AUTH->isActive()) tmr_AUTH->start();
}

void Tfrm_AUTHENTICATOR::Tick() {
  // Before the first Start there is no authenticator, so a tick does nothing.
  if (!authenticator_) return;
  try {
    // Tick's answer is not needed, because ShowCode sets both the caption and the age on every
    // tick.
    authenticator_->Tick();
  } catch (const QuelricError& error) {
    // The seed read well a moment ago; should the library fail now, stop rather than show a
    // code that is no longer valid.
    tmr_AUTH->stop();
    serie_->Caption().SetText(QStringLiteral("--- ---"));
    lb_SUBTITLE->setText(error.Message());
    return;
  }
  ShowCode();
}

void Tfrm_AUTHENTICATOR::ShowCode() {
  chr_AUTH->BeginUpdate();
  // The caption and the age change inside one update, so the centre text and the ring repaint
  // together.
  serie_->Caption().SetText(authenticator_->DisplayText());
  serie_->SetDataValue(0, authenticator_->Age());
  chr_AUTH->EndUpdate();
}

void Tfrm_AUTHENTICATOR::CopyToClipboard() {
  if (!authenticator_) return;
  QGuiApplication::clipboard()->setText(authenticator_->ClipboardText());
}

std::unique_ptr<Tfrm_AUTHENTICATOR> CreateAuthenticator(Quelric& quelric,
                                                        const QString& libraryFolder,
                                                        const QString& seed,
                                                        const QString& subtitle,
                                                        const QString& companyName,
                                                        QWidget* parent) {
  quelric.LoadQuelric(libraryFolder);
  // The lambda holds quelric by reference, so the Quelric must outlive the window and its timer.
  auto window = std::make_unique<Tfrm_AUTHENTICATOR>(
      [&quelric](const QString& text) { return quelric.Calculate(text, -1); },
      &TAuthenticator::SystemClock, parent);
  // Start refreshes at once, so an error from the first code leaves this function before any
  // window is returned.
  window->Start(companyName, subtitle, seed);
  return window;
}

void ShowAuthenticator(const QString& seed, const QString& subtitle, const QString& companyName,
                       QWidget* parent) {
  // Uses the program's own Quelric and folder, and the window lives until exec returns.
  auto window = CreateAuthenticator(ProgramQuelric(), ProgramFolder(), seed, subtitle,
                                    companyName, parent);
  window->exec();
}

}  // namespace vb
