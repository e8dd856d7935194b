/*
 * Fills the menu in one pass from the library's state at the time of the call: items, check marks
 * and icon colours are set then and not updated afterwards. Nothing is cleared first, so the
 * entries are added after whatever the menu already holds. Each action carries its own copy of the
 * library pointer and, when triggered, calls one command on LibraryRowCommands, which does the
 * work; the helpers above only make labels, icons and checkable items.
 */
#include "views/main/sidebar/LibraryRowMenu.h"

#include "model/rules/CollectionRules.h"
#include "model/templates/PresetManager.h"
#include "views/common/FileManagerCommand.h"
#include "views/common/icons/SymbolIcons.h"
#include "views/common/style/ColorNames.h"
#include "views/main/sidebar/LibraryRowCommands.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPalette>

namespace {

// "blue" shows as "Blue"; every word is capitalised.
QString capitalised(const QString& name)
{
    QString text = name;
    bool wordStart = true;
    for (QChar& c : text) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        // Only white space starts a new word: "dark blue" gives "Dark Blue", while "blue-green"
        // gives "Blue-green".
        wordStart = c.isSpace();
    }
    return text;
}

// The symbol at `side` points, centred in a menu icon.
QIcon framedIcon(const QString& name, int side)
{
    const QColor color = QGuiApplication::palette().color(QPalette::WindowText);
    QPixmap canvas(16, 16);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // A side of 10 leaves a margin of 3, one of 12 a margin of 2.
    const int offset = (16 - side) / 2;
    painter.drawPixmap(offset, offset, SymbolIcons::pixmap(name, QSize(side, side), color));
    return QIcon(canvas);
}

// A filled circle 12 across in the middle of a 16 by 16 icon, drawn without an outline, which
// would widen it.
QIcon colorDot(const QColor& color)
{
    QPixmap canvas(16, 16);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(2, 2, 12, 12));
    return QIcon(canvas);
}

// The choices share no action group, so `current` alone decides what is checked and callers must
// pass true for at most one.
QAction* addChoice(QMenu* menu, const QIcon& icon, const QString& text, bool current)
{
    QAction* action = menu->addAction(icon, text);
    action->setCheckable(true);
    action->setChecked(current);
    return action;
}

} // namespace

void populateLibraryMenu(QMenu& menu, LibraryRowCommands& commands, const SampleLibraryPtr& library)
{
    LibraryRowCommands* model = &commands;
    // The commands object is the connection's context: if it is destroyed first, the action stays
    // but does nothing.
    const auto add = [model](QMenu* into, const QIcon& icon, const QString& text, auto action) {
        QObject::connect(into->addAction(icon, text), &QAction::triggered, model, std::move(action));
    };
    if (library->isMasterLibrary()) {
        add(&menu, SymbolIcons::icon(QStringLiteral("star.slash")), QStringLiteral("Unset as Sample Library"),
            [model, library] { model->unsetAsSampleLibrary(library); });
    } else {
        add(&menu, SymbolIcons::icon(QStringLiteral("waveform")), QStringLiteral("Set as Sample Library"),
            [model, library] { model->setAsSampleLibrary(library); });
    }
    menu.addSeparator();

    // A sample library is listed under "Samples" whatever its collection type, so it gets no type
    // choice.
    if (!library->isMasterLibrary()) {
        QMenu* types = menu.addMenu(QStringLiteral("Set Collection Type"));
        for (const BuiltInModule module : BuiltInModule::allCases()) {
            // The generic type is not offered, so a library that has it opens this submenu with no
            // built-in type checked.
            if (module.value() == BuiltInModule::generic)
                continue;
            const CollectionSpec& spec = module.spec();
            QAction* action = addChoice(types, framedIcon(spec.iconName(), 10), spec.displayName(),
                                        library->collectionType() == CollectionType(module));
            QObject::connect(action, &QAction::triggered, model,
                             [model, library, module] { model->chooseCollectionType(library, module); });
        }
        types->addSeparator();
        for (const CustomPreset& preset : PresetManager::shared().customPresets()) {
            // The check compares types built from the preset's id, so its name and icon play no
            // part.
            const CollectionType type = CollectionType::custom(preset.id);
            QAction* action =
                addChoice(types, framedIcon(preset.icon, 12), preset.name, library->collectionType() == type);
            QObject::connect(action, &QAction::triggered, model,
                             [model, library, type] { model->chooseCollectionType(library, type); });
        }
        menu.addSeparator();
    }

    QMenu* colors = menu.addMenu(QStringLiteral("Set Color"));
    const std::optional<QString>& current = library->customColorOverride();
    // Without an override only "Default" is checked, since an empty optional equals none of the
    // names below.
    QAction* byDefault = addChoice(colors, QIcon(), QStringLiteral("Default"), !current);
    QObject::connect(byDefault, &QAction::triggered, model, [model, library] { model->chooseColor(library, std::nullopt); });
    colors->addSeparator();
    for (const QString& name : libraryColorNames()) {
        // Only the label is capitalised: "blue" shows as "Blue", but the comparison and the
        // command use "blue".
        QAction* action = addChoice(colors, colorDot(colorForName(name)), capitalised(name), current == name);
        QObject::connect(action, &QAction::triggered, model, [model, library, name] { model->chooseColor(library, name); });
    }
    menu.addSeparator();

    add(&menu, QIcon(), QStringLiteral("Remove"), [model, library] { model->removeLibrary(library); });
    add(&menu, QIcon(), showInFileManagerTitle, [model, library] { model->revealInFileBrowser(*library); });
}
