/*
 * Keeps one active skin per process and turns it into the application's Qt style and palette. The
 * built-in table is built once; SetSkin copies the chosen skin into a shared state. Before the
 * first activation it also saves the application's style and palette, so an empty name can restore
 * them. Every colour lookup, AddColor and SetSkinPropertyColor reads or edits that copy. Those
 * that need a skin raise when none is active. The editor colour queries go through a TqorPainter,
 * built from the active skin's palette or, with no skin, from the application's own palette.
 */
#include "brenvik/forms/qorvcl_skinutils.h"

#include "brenvik/qor/qor_core.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace brenvik {

namespace {

// Palette entries are written first, and the named colours and element groups are then picked out
// of them by name. With this skin, FormContent is "Paint Shadow", #F3F3F3.
TqorSkin MakeTheBezier()
{
    TqorSkin s;
    s.Name = QStringLiteral("TheBezier");
    s.ActivePalette = QStringLiteral("Default");
    const auto c = [](const char *hex) { return QColor(QLatin1String(hex)); };
    s.Palettes[s.ActivePalette] = {
        {"Paint", c("#FFFFFF")},        {"Paint High", c("#FFFFFF")},        {"Paint Shadow", c("#F3F3F3")},
        {"Paint Deep Shadow", c("#E3E3E3")}, {"Brush", c("#404040")},        {"Brush Light", c("#8A8A8A")},
        {"Brush High", c("#202020")},   {"Brush Major", c("#C8C8C8")},       {"Brush Minor", c("#E0E0E0")},
        {"Accent Paint", c("#2F6FBF")}, {"Accent Paint Light", c("#DCE8F7")}, {"Accent Brush", c("#FFFFFF")},
        {"Key Paint", c("#2B579A")},    {"Key Brush", c("#FFFFFF")},         {"Key Brush Light", c("#C5D4EA")},
        {"Red", c("#D04545")},          {"Green", c("#4E9A4E")},             {"Blue", c("#3874C2")},
        {"Yellow", c("#D99A00")},       {"Black", c("#202020")},             {"Gray", c("#9A9A9A")},
        {"White", c("#FFFFFF")},
    };
    // A const QMap's operator[] returns a default, invalid QColor for a name it lacks, so a
    // misspelt palette name below gives an invalid colour and raises no error.
    const auto &p = s.Palettes[s.ActivePalette];
    s.Colors = {
        {"FormContent", p["Paint Shadow"]},
        {"FormTextColor", p["Brush"]},
        {"ContentColor", p["Paint"]},
        {"HighlightColor", p["Key Paint"]},
        {"HyperLinkTextColor", p["Accent Paint"]},
    };
    TqorSkinGroup &form = s.Groups[QStringLiteral("Form")];
    form.Elements[QStringLiteral("FormContent")] = {p["Paint Shadow"], p["Brush"]};
    form.Elements[QStringLiteral("FormCaption")] = {p["Paint"], p["Brush High"]};
    TqorSkinGroup &editors = s.Groups[QStringLiteral("Editors")];
    editors.Elements[QStringLiteral("EditorButton")] = {p["Paint Deep Shadow"], p["Brush"]};
    editors.Properties[QStringLiteral("EditorBackground")] = p["Paint"];
    editors.Properties[QStringLiteral("EditorBackgroundDisabled")] = p["Paint Shadow"];
    editors.Properties[QStringLiteral("EditorBackgroundReadOnly")] = p["Paint Shadow"];
    editors.Properties[QStringLiteral("EditorTextColor")] = p["Brush"];
    editors.Properties[QStringLiteral("EditorTextColorDisabled")] = p["Brush Light"];
    editors.Properties[QStringLiteral("BorderWidth")] = 1;
    TqorSkinGroup &grid = s.Groups[QStringLiteral("VerticalGrid")];
    grid.Elements[QStringLiteral("Category")] = {p["Paint Deep Shadow"], p["Brush High"]};
    grid.Elements[QStringLiteral("Header")] = {p["Paint Shadow"], p["Brush"]};
    return s;
}

const QList<TqorSkin> &SkinTable()
{
    // Built on first use and never changed afterwards; skins handed out by FindSkin point into it.
    static const QList<TqorSkin> table = {MakeTheBezier()};
    return table;
}

struct TSkinState {
    std::optional<TqorSkin> Active;   // a copy: colours added or changed stay with this run
    // Set on the first activation that has a QApplication. The original style and palette are
    // captured only once, however many skins are activated later.
    bool Saved = false;
    QString OriginalStyle;
    QPalette OriginalPalette;
};

TSkinState &State()
{
    static TSkinState state;
    return state;
}

TqorSkin &ActiveSkin()
{
    if (!State().Active)
        throw EqorException(QLatin1String(qortexts::SSkinNotSet));
    return *State().Active;
}

// The pointer is into the active copy and becomes invalid when SetSkin replaces or clears that
// copy.
TqorSkinGroup *Group(const QString &name)
{
    TqorSkin &s = ActiveSkin();
    const auto it = s.Groups.find(name);
    return it == s.Groups.end() ? nullptr : &it.value();
}

const TqorSkinElement *Element(const QString &group, const QString &element)
{
    const TqorSkinGroup *g = Group(group);
    if (!g)
        return nullptr;
    const auto it = g->Elements.find(element);
    return it == g->Elements.end() ? nullptr : &it.value();
}

// Returns a writable reference only when the group exists and the property already holds a QColor.
// A missing group, a missing property or a non-colour value all raise the same error. For example,
// Editors/BorderWidth holds an int and raises.
QVariant &ColorProperty(const QString &group, const QString &property)
{
    TqorSkinGroup *g = Group(group);
    if (g) {
        const auto it = g->Properties.find(property);
        if (it != g->Properties.end() && it.value().metaType() == QMetaType::fromType<QColor>())
            return it.value();
    }
    throw EqorException(QLatin1String(qortexts::SPropertyIsNotColor));
}

} // namespace

std::optional<QColor> TqorSkin::PaletteColor(const QString &name) const
{
    // Nothing when the palette named by ActivePalette is absent, as well as when the colour is
    // absent.
    const auto palette = Palettes.find(ActivePalette);
    if (palette == Palettes.end())
        return std::nullopt;
    const auto it = palette->find(name);
    return it == palette->end() ? std::nullopt : std::optional<QColor>(it.value());
}

QPalette TqorSkin::ToPalette() const
{
    // Each role falls back to a fixed colour when the skin's palette lacks that name, so a skin
    // with an empty palette still gives a complete QPalette.
    const auto c = [this](const char *name, const QColor &fallback) { return PaletteColor(QLatin1String(name)).value_or(fallback); };
    const QColor paint = c("Paint", Qt::white), shadow = c("Paint Shadow", QColor(0xF0, 0xF0, 0xF0));
    const QColor brush = c("Brush", Qt::black), light = c("Brush Light", Qt::gray);
    // The two-colour constructor derives the 3D shades from the button and window colours. The
    // explicit roles below then override the ones that matter.
    QPalette p(c("Paint Deep Shadow", shadow), shadow);
    p.setColor(QPalette::Window, shadow);
    p.setColor(QPalette::WindowText, brush);
    p.setColor(QPalette::Base, paint);
    p.setColor(QPalette::AlternateBase, shadow);
    p.setColor(QPalette::Text, brush);
    p.setColor(QPalette::Button, shadow);
    p.setColor(QPalette::ButtonText, brush);
    p.setColor(QPalette::BrightText, c("Red", Qt::red));
    p.setColor(QPalette::Highlight, c("Key Paint", Qt::darkBlue));
    p.setColor(QPalette::HighlightedText, c("Key Brush", Qt::white));
    p.setColor(QPalette::Link, c("Accent Paint", Qt::blue));
    p.setColor(QPalette::ToolTipBase, paint);
    p.setColor(QPalette::ToolTipText, brush);
    p.setColor(QPalette::PlaceholderText, light);
    // With TheBezier, disabled text of every kind becomes "Brush Light" (#8A8A8A), and a disabled
    // editor's base becomes "Paint Shadow" (#F3F3F3).
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, light);
    p.setColor(QPalette::Disabled, QPalette::Base, shadow);
    return p;
}

const TqorSkin *FindSkin(const QString &name)
{
    // The name is matched case-insensitively, so "thebezier" finds the built-in skin.
    for (const TqorSkin &s : SkinTable())
        if (s.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

QColor TqorPainter::DefaultEditorBackgroundColor(TcxEditStateColorKind kind) const
{
    switch (kind) {
    case TcxEditStateColorKind::esckDisabled: return FPalette.color(QPalette::Disabled, QPalette::Base);
    // A read-only editor uses the window colour, not a base colour; under TheBezier that is "Paint
    // Shadow".
    case TcxEditStateColorKind::esckReadOnly: return FPalette.color(QPalette::Active, QPalette::Window);
    case TcxEditStateColorKind::esckInactive: return FPalette.color(QPalette::Inactive, QPalette::Base);
    case TcxEditStateColorKind::esckNormal:
    default: return FPalette.color(QPalette::Active, QPalette::Base);
    }
}

QColor TqorPainter::DefaultEditorTextColor(TcxEditStateColorKind kind) const
{
    return FPalette.color(kind == TcxEditStateColorKind::esckDisabled ? QPalette::Disabled : QPalette::Active, QPalette::Text);
}

void TqorLookAndFeelUtils::SetSkin(const QString &name)
{
    TSkinState &state = State();
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Clearing happens even without a QApplication. The style and palette are restored only if
    // they were saved, so clearing before any activation changes nothing visible.
    if (name.isEmpty()) {
        state.Active.reset();
        if (app && state.Saved) {
            QApplication::setStyle(state.OriginalStyle);
            QApplication::setPalette(state.OriginalPalette);
        }
        return;
    }
    const TqorSkin *skin = FindSkin(name);
    // An unknown name raises before anything is saved or changed, so the previous skin stays
    // active.
    if (!skin)
        throw EqorException(QString::fromLatin1(qortexts::SSkinNotFound).arg(name));
    if (app && !state.Saved) {
        state.OriginalStyle = QApplication::style()->name();
        state.OriginalPalette = QApplication::palette();
        state.Saved = true;
    }
    // A copy is taken, so added colours and changed properties last only until the next SetSkin,
    // even one that names the same skin again.
    state.Active = *skin;
    if (app) {
        // If the factory does not know the style name it returns null, and the current style is
        // kept; the palette is still applied.
        if (QStyle *style = QStyleFactory::create(skin->StyleName))
            QApplication::setStyle(style);
        QApplication::setPalette(skin->ToPalette());
    }
}

bool TqorLookAndFeelUtils::IsSkinActive() { return State().Active.has_value(); }

TqorPainter TqorLookAndFeelUtils::Painter()
{
    if (const auto &skin = State().Active)
        return TqorPainter(skin->Name, skin->ToPalette(), true);
    // With only a QCoreApplication, or none, there is no style to ask, so the name is empty.
    const QString style = qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::style()->name() : QString();
    return TqorPainter(style, QGuiApplication::palette(), false);
}

TqorPainterInfo TqorLookAndFeelUtils::PainterInfo()
{
    const TqorPainter p = Painter();
    return {p.Name(), p.IsSkin()};
}

std::optional<QColor> TqorLookAndFeelUtils::GetSkinColor(const QString &colorName)
{
    // The first entry with an exactly equal, case-sensitive name wins.
    for (const auto &[name, color] : ActiveSkin().Colors)
        if (name == colorName)
            return color;
    return std::nullopt;
}

// The index counts in Colors' order, so a colour added by AddColor gets the index equal to the
// former size; for TheBezier the first added one is 5.
std::optional<QColor> TqorLookAndFeelUtils::GetSkinColor(int colorIndex)
{
    const auto &colors = ActiveSkin().Colors;
    if (colorIndex < 0 || colorIndex >= colors.size())
        return std::nullopt;
    return colors[colorIndex].second;
}

std::optional<QColor> TqorLookAndFeelUtils::GetSkinColor(const QString &groupName, const QString &elementName)
{
    const TqorSkinElement *e = Element(groupName, elementName);
    return e ? std::optional<QColor>(e->Color) : std::nullopt;
}

std::optional<QColor> TqorLookAndFeelUtils::GetSkinTextColor(const QString &groupName, const QString &elementName)
{
    const TqorSkinElement *e = Element(groupName, elementName);
    return e ? std::optional<QColor>(e->TextColor) : std::nullopt;
}

QColor TqorLookAndFeelUtils::GetSkinPropertyColor(const QString &groupName, const QString &propertyName)
{
    return ColorProperty(groupName, propertyName).value<QColor>();
}

void TqorLookAndFeelUtils::SetSkinPropertyColor(const QString &groupName, const QString &propertyName, const QColor &color)
{
    ColorProperty(groupName, propertyName) = color;
}

std::optional<QColor> TqorLookAndFeelUtils::GetSkinColorPaletteColor(const QString &colorName)
{
    return ActiveSkin().PaletteColor(colorName);
}

void TqorLookAndFeelUtils::AddColor(const QString &name, const QColor &color)
{
    TqorSkin &s = ActiveSkin();
    for (const auto &entry : s.Colors)
        if (entry.first == name)
            throw EqorException(QString::fromLatin1(qortexts::SColorNameExists).arg(name));
    // The uniqueness check above keeps the by-name lookup unambiguous.
    s.Colors.append({name, color});
}

QColor TqorLookAndFeelUtils::GetEditorBackgroundColor(bool disabled)
{
    return GetEditorBackgroundColor(disabled ? TcxEditStateColorKind::esckDisabled : TcxEditStateColorKind::esckNormal);
}

// Each call builds a fresh painter and converts the skin to a palette again, so it always reflects
// the current skin.
QColor TqorLookAndFeelUtils::GetEditorBackgroundColor(TcxEditStateColorKind kind) { return Painter().DefaultEditorBackgroundColor(kind); }

QColor TqorLookAndFeelUtils::GetEditorTextColor(bool disabled)
{
    return GetEditorTextColor(disabled ? TcxEditStateColorKind::esckDisabled : TcxEditStateColorKind::esckNormal);
}

QColor TqorLookAndFeelUtils::GetEditorTextColor(TcxEditStateColorKind kind) { return Painter().DefaultEditorTextColor(kind); }

} // namespace brenvik
