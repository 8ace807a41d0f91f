/*
 * Checks the gradient button's colour and caption helpers, its caption placement and its
 * frame-size limit. It also checks the colour swap under mouse and keyboard clicks, and the
 * painted house style with an embossed glyph when disabled. The fixture constructor calls
 * test::application() before each test makes its widgets.
 */
#include "ui/gradbtn.h"
#include "ui/uitestsupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace vb;

namespace {

class GradientButton : public ::testing::Test {
protected:
    GradientButton() { test::application(); }
};

TEST_F(GradientButton, ColourStepsAndMeasuredCaption)
{
    struct Step { QColor b, e; int i, n; QColor want; };
    const Step steps[] = {
        {QColor(255, 255, 255), QColor(192, 192, 192), 0, 255, QColor(255, 255, 255)},
        {QColor(255, 255, 255), QColor(192, 192, 192), 255, 255, QColor(192, 192, 192)},
        {QColor(255, 255, 255), QColor(192, 192, 192), 128, 255, QColor(224, 224, 224)}, // 255 - 31.6 truncated
        {QColor(0, 0, 128), QColor(0, 255, 255), 1, 2, QColor(0, 127, 191)},
    };
    // In the last case green is 0 + 255 / 2 = 127 and blue is 128 + 127 / 2 = 191, both truncated.
    for (const Step &s : steps)
        EXPECT_EQ(gradientStep(s.b, s.e, s.i, s.n), s.want) << s.i << "/" << s.n;

    struct Caption { const char *in, *out; };
    for (Caption c : {Caption{"&Tovább", "Tovább"}, Caption{"Mentés && kilépés", "Mentés & kilépés"},
                      Caption{"Vissza&", "Vissza&"}, Caption{"Meg&szakít", "Megszakít"}})
        EXPECT_EQ(stripAccelerators(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
}

TEST_F(GradientButton, CaptionIsCentredByItsVisibleWidth)
{
    TGradBtn btn("&Tovább");
    btn.resize(75, 25);
    const int tw = btn.fontMetrics().horizontalAdvance("Tovább");
    // Without a glyph, the centred caption starts at (75 - text width) / 2, with the text measured
    // without its "&"; left justification gives 0 + 2.
    EXPECT_EQ(btn.captionX(), (75 - tw) / 2);
    EXPECT_EQ(btn.captionY(), (25 - btn.fontMetrics().height()) / 2);
    btn.setJustification(TJustification::jLeft);
    EXPECT_EQ(btn.captionX(), 2);
}

TEST_F(GradientButton, FrameSizeMustLeaveAFace)
{
    TGradBtn btn;
    btn.resize(75, 25);
    // At 25 pixels high the limit is 25 / 2 - 5 = 7, so 20 is refused and the size stays at its
    // default of 1.
    EXPECT_FALSE(btn.setBtnFrameSize(20));
    EXPECT_EQ(btn.BtnFrameSize(), 1);
    EXPECT_TRUE(btn.setBtnFrameSize(7));
    EXPECT_EQ(btn.BtnFrameSize(), 7);
}

TEST_F(GradientButton, PressingSwapsReleasingOutsideRestoresWithoutAClick)
{
    TGradBtn btn("Ok");
    btn.resize(75, 25);
    btn.show();
    QSignalSpy clicks(&btn, &QAbstractButton::clicked);
    const auto normal = btn.paintedColors();

    // A right-button press does not press the button, so the colours stay as they were.
    QTest::mousePress(&btn, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FALSE(btn.isDown());
    EXPECT_EQ(btn.paintedColors(), normal);
    QTest::mouseRelease(&btn, Qt::RightButton, {}, QPoint(10, 10));

    QTest::mousePress(&btn, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(btn.isDown());
    EXPECT_EQ(btn.paintedColors(), qMakePair(normal.second, normal.first));
    // Releasing outside the button cancels the press: there is no click and the colours return to
    // normal.
    QTest::mouseMove(&btn, QPoint(200, 200));
    QTest::mouseRelease(&btn, Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(btn.paintedColors(), normal);

    QTest::mouseClick(&btn, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(GradientButton, EnterClicksWithoutAColourFlash)
{
    TGradBtn btn("Ok");
    btn.show();
    QList<QPair<QColor, QColor>> whilePressed;
    // The pressed signal records the colours while the Return click is under way; they must be the
    // unswapped pair.
    QObject::connect(&btn, &QAbstractButton::pressed, [&] { whilePressed << btn.paintedColors(); });
    QSignalSpy clicks(&btn, &QAbstractButton::clicked);
    QTest::keyClick(&btn, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(whilePressed.size(), 1);
    EXPECT_EQ(whilePressed[0], qMakePair(btn.BeginColor(), btn.EndColor()));
}

TEST_F(GradientButton, PaintsTheHouseGradientAndAnEmbossedGlyphWhenDisabled)
{
    TGradBtn btn("Ok");
    btn.resize(75, 25);
    const QImage face = btn.grab().toImage();
    // The vertical house gradient runs from white at the top toward silver (192) at the bottom, so
    // the upper pixel is redder than the lower one.
    const QColor top = face.pixelColor(5, 4);
    const QColor bottom = face.pixelColor(5, 20);
    EXPECT_GT(top.red(), bottom.red());
    EXPECT_GE(bottom.red(), 192);
    // The engraved frame: grey, black, white rings from the outside in.
    EXPECT_EQ(face.pixelColor(10, 0), QColor(Qt::gray));
    EXPECT_EQ(face.pixelColor(10, 1), QColor(Qt::black));
    EXPECT_EQ(face.pixelColor(10, 2), QColor(Qt::white));

    QPixmap glyph(16, 16);
    glyph.fill(Qt::red);
    btn.setPicture(glyph);
    // A solid red glyph comes back unchanged while the button is enabled; once disabled, with no
    // disabled picture set, the embossed copy replaces it.
    EXPECT_EQ(btn.currentGlyph().toImage(), glyph.toImage());
    btn.setEnabled(false);
    const QImage embossed = btn.currentGlyph().toImage();
    EXPECT_NE(embossed, glyph.toImage());
    EXPECT_NE(embossed.pixelColor(8, 8), QColor(Qt::red));
}

} // namespace
