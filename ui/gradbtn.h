#pragma once
// The program's own push button: a colour gradient in one of six shapes, a 3-D frame that
// inverts while pressed, an optional engraved outer frame, a shaded caption and a glyph with
// hovered, pressed and disabled variants. Every button is made in the house style: a vertical
// white-to-silver gradient, plain black Arial text, the engraved frame, no focus rectangle.

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace vb {

enum class TGradientStyle { gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter };
enum class TFrameStyle { fsDefault, fsInset };
enum class TTextStyle { tsNormal, tsRaised, tsInset };
enum class TShadeType { stLight, stHeavy };
enum class TJustification { jLeft, jCenter, jRight };

// Step i of n between two colours, per channel begin + i * (end - begin) / n, truncated.
QColor gradientStep(const QColor &begin, const QColor &end, int i, int n);
// The caption as measured: single "&" dropped, "&&" kept as one "&", the last character kept.
QString stripAccelerators(const QString &caption);

class TGradBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit TGradBtn(QWidget *parent = nullptr);
    explicit TGradBtn(const QString &caption, QWidget *parent = nullptr);

    QColor BeginColor() const { return begin_; }
    void setBeginColor(const QColor &c) { begin_ = c; update(); }
    QColor EndColor() const { return end_; }
    void setEndColor(const QColor &c) { end_ = c; update(); }
    TGradientStyle GradientStyle() const { return gradient_; }
    void setGradientStyle(TGradientStyle s) { gradient_ = s; update(); }
    bool SwapColors() const { return swapColors_; }
    void setSwapColors(bool on) { swapColors_ = on; }
    int BtnFrameSize() const { return frameSize_; }
    // Refused (false, nothing changes) unless it leaves at least 5 pixels of face on each half.
    bool setBtnFrameSize(int size);
    TFrameStyle FrameStyle() const { return frameStyle_; }
    void setFrameStyle(TFrameStyle s) { frameStyle_ = s; update(); }
    TTextStyle TextStyle() const { return textStyle_; }
    void setTextStyle(TTextStyle s) { textStyle_ = s; update(); }
    TShadeType TextShadeType() const { return shade_; }
    void setTextShadeType(TShadeType s) { shade_ = s; update(); }
    TJustification Justification() const { return justification_; }
    void setJustification(TJustification j) { justification_ = j; update(); }
    bool ShowFocus() const { return showFocus_; }
    void setShowFocus(bool on) { showFocus_ = on; update(); }
    bool HotTrack() const { return hotTrack_; }
    void setHotTrack(bool on) { hotTrack_ = on; update(); }
    QColor DisabledColor() const { return disabled_; }
    void setDisabledColor(const QColor &c) { disabled_ = c; update(); }
    void setFrameColors(const QColor &hilite, const QColor &shadow) { btnHilite_ = hilite; btnShadow_ = shadow; update(); }
    void setTextColors(const QColor &hilite, const QColor &shadow) { txtHilite_ = hilite; txtShadow_ = shadow; update(); }

    void setPicture(const QPixmap &p) { picture_ = p; update(); }
    void setPictureOver(const QPixmap &p) { pictureOver_ = p; update(); }
    void setPictureDown(const QPixmap &p) { pictureDown_ = p; update(); }
    void setPictureDisabled(const QPixmap &p) { pictureDisabled_ = p; update(); }

    // Where the caption's face is drawn (left edge), for the current size, glyph and state.
    int captionX() const;
    int captionY() const;
    // The two gradient colours as painted now (swapped while held down with SwapColors).
    QPair<QColor, QColor> paintedColors() const;
    // The glyph as it would be drawn now (empty without a picture).
    QPixmap currentGlyph() const;
    bool isMouseOver() const { return mouseOver_; }

    QSize sizeHint() const override { return {75, 25}; }

signals:
    void OnMouseEnter();
    void OnMouseLeave();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void init();
    void paintGradient(QPainter &p, const QColor &b, const QColor &e) const;
    void paintCaption(QPainter &p) const;
    void paintInsetFrame(QPainter &p) const;

    QColor begin_, end_;
    TGradientStyle gradient_ = TGradientStyle::gsVertical;
    bool swapColors_ = true;
    bool swapHeld_ = false;
    int frameSize_ = 1;
    TFrameStyle frameStyle_ = TFrameStyle::fsInset;
    TTextStyle textStyle_ = TTextStyle::tsNormal;
    TShadeType shade_ = TShadeType::stLight;
    TJustification justification_ = TJustification::jCenter;
    bool showFocus_ = false;
    bool hotTrack_ = false;
    bool mouseOver_ = false;
    QColor disabled_, btnHilite_, btnShadow_, txtHilite_, txtShadow_;
    QPixmap picture_, pictureOver_, pictureDown_, pictureDisabled_;
};

} // namespace vb
