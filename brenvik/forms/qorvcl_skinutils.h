#pragma once
// The program's skins: a small table of themes, each a set of named colours, colour palettes
// and groups of element colours and properties. Activating one puts its colours into the
// application as a Qt palette over the Fusion style (the one Qt style that follows a palette
// throughout); the lookups read the active skin, and a window takes its accent colours from it.

#include <QColor>
#include <QList>
#include <QMap>
#include <QPalette>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace brenvik {

namespace qortexts {
inline constexpr const char *SSkinNotSet = "Skin not set";
inline constexpr const char *SPropertyIsNotColor = "Property is not color";
inline constexpr const char *SColorNameExists = "Color name \"%1\" already exists!";
inline constexpr const char *SSkinNotFound = "Skin \"%1\" not found";
} // namespace qortexts

struct TqorSkinElement {
    QColor Color;
    QColor TextColor;
};

struct TqorSkinGroup {
    QMap<QString, TqorSkinElement> Elements;
    QMap<QString, QVariant> Properties;   // a colour property holds a QColor
};

struct TqorSkin {
    QString Name;
    QString StyleName = QStringLiteral("Fusion");
    QList<std::pair<QString, QColor>> Colors;   // by name and by index
    QString ActivePalette;
    QMap<QString, QMap<QString, QColor>> Palettes;
    QMap<QString, TqorSkinGroup> Groups;

    std::optional<QColor> PaletteColor(const QString &name) const;
    // The Qt palette the skin's colours make.
    QPalette ToPalette() const;
};

// The skins the program knows ("TheBezier"); none when the name is unknown.
const TqorSkin *FindSkin(const QString &name);

enum class TcxEditStateColorKind { esckNormal, esckDisabled, esckInactive, esckReadOnly };

// Where the editors' colours come from: the skin when one is active, else the style's palette.
class TqorPainter {
public:
    TqorPainter(QString name, QPalette palette, bool isSkin) : FName(std::move(name)), FPalette(std::move(palette)), FIsSkin(isSkin) {}
    const QString &Name() const { return FName; }
    bool IsSkin() const { return FIsSkin; }
    QColor DefaultEditorBackgroundColor(TcxEditStateColorKind kind) const;
    QColor DefaultEditorTextColor(TcxEditStateColorKind kind) const;

private:
    QString FName;
    QPalette FPalette;
    bool FIsSkin;
};

struct TqorPainterInfo {
    QString Name;
    bool IsSkin = false;
};

class TqorLookAndFeelUtils {
public:
    // The skin controller's work: activates the named skin (an unknown name raises); an empty
    // name returns the application to the style and palette it had before the first skin.
    static void SetSkin(const QString &name);

    static bool IsSkinActive();
    static TqorPainter Painter();
    static TqorPainterInfo PainterInfo();

    // These need an active skin ("Skin not set" otherwise); a missing colour yields nothing.
    static std::optional<QColor> GetSkinColor(const QString &colorName);
    static std::optional<QColor> GetSkinColor(int colorIndex);
    static std::optional<QColor> GetSkinColor(const QString &groupName, const QString &elementName);
    static std::optional<QColor> GetSkinTextColor(const QString &groupName, const QString &elementName);
    // The property must be a colour property ("Property is not color").
    static QColor GetSkinPropertyColor(const QString &groupName, const QString &propertyName);
    static void SetSkinPropertyColor(const QString &groupName, const QString &propertyName, const QColor &color);
    static std::optional<QColor> GetSkinColorPaletteColor(const QString &colorName);
    // Refuses a name the skin has already.
    static void AddColor(const QString &name, const QColor &color);

    static QColor GetEditorBackgroundColor(bool disabled);
    static QColor GetEditorBackgroundColor(TcxEditStateColorKind kind);
    static QColor GetEditorTextColor(bool disabled);
    static QColor GetEditorTextColor(TcxEditStateColorKind kind);
};

} // namespace brenvik
