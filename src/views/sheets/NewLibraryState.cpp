/*
 * Works out what the New Library sheet offers and starts the creation. A selected type is either a
 * built-in module, described by the table in rulesOf(), or a template looked up in the
 * PresetManager at each query, and most getters branch on that. The count is kept as the text the
 * user typed and becomes a number only through parseFolderCount(), so preview and creation agree.
 * create() copies what it needs, dismisses the sheet, and after a delay asks for a location and
 * hands over to a coroutine that no longer uses this object.
 */
#include "views/sheets/NewLibraryState.h"

#include "library/manager/LibraryManager.h"
#include "model/rules/CollectionRules.h"
#include "model/templates/PresetManager.h"
#include "platform/Printf.h"

#include <QTimer>

#include <limits>

namespace {

using StructureType = CustomPreset::FolderStructure::StructureType;

// The count row and preview of one built-in module. `many` is split around the count (or the
// last kit folder); modules whose count is always 1 leave it empty.
struct ModuleRules {
    // When false, the preview stays with `one` whatever the count is.
    bool showsCount;
    const char* label;
    int maximum;
    const char* defaultText;
    // The complete sentence for a count of 1.
    const char* one;
    const char* manyBefore;
    const char* manyAfter;
};

ModuleRules rulesOf(BuiltInModule module)
{
    switch (module.value()) {
    case BuiltInModule::multigrain:
        return {true, "Project folders", 48, "48", "Creates /Wavs/, /Recs/, and /Project01/ folders",
                "Creates /Wavs/, /Recs/, and /Project01-", "/ folders"};
    case BuiltInModule::morphagene:
        return {false, "Folders", 1, "1", "Creates empty folder for reels (mg1.wav - mgw.wav)", "", ""};
    case BuiltInModule::squidSalmple:
        return {true, "Bank folders", 99, "99",
                "Creates /ALM022/Bank01/ with channel folders 1-8, and /ALM022/Pool/", "Creates /ALM022/Bank01-",
                "/ each with channel folders 1-8, and /ALM022/Pool/"};
    case BuiltInModule::ericaSampleDrum:
        return {false, "Folders", 1, "1", "Creates /SAMPLES/ folder (required by module)", "", ""};
    case BuiltInModule::radioMusic:
        return {true, "Station folders", 16, "16", "Creates /01/ folder (first station)", "Creates /01-",
                "/ folders (stations)"};
    case BuiltInModule::rample:
        // 2600 is 26 letters times 100 numbers, the range kitName() can name. The default of 10 is
        // far below the maximum, unlike the other modules with a count row, which start at theirs.
        return {true, "Kit folders", 2600, "10", "Creates /A0/ kit folder", "Creates /A0-", "/ kit folders"};
    case BuiltInModule::blackbox:
        return {false, "Folders", 1, "1", "Creates /Presets/ and /Samples/ folders", "", ""};
    case BuiltInModule::octatrack:
        return {false, "Folders", 1, "1", "Creates /AUDIO/Project01/ folder", "", ""};
    case BuiltInModule::digitakt:
        return {false, "Folders", 1, "1", "Creates /Samples/ folder", "", ""};
    // Leaves the switch for the return below, which gives every path a value.
    case BuiltInModule::generic:
        break;
    }
    return {false, "Folders", 1, "1", "Creates empty folder", "", ""};
}

std::optional<CustomPreset> presetOf(const CollectionType& type)
{
    // Empty both when the type has no preset id and when the manager no longer has that preset, so
    // callers must handle a missing template.
    const auto id = type.presetId();
    return id ? PresetManager::shared().preset(*id) : std::nullopt;
}

// The kit folder at a zero-based index, as the library manager names them: A0…A99, B0…, Z99.
QString kitName(int index)
{
    // Index 0 gives A0, 105 gives B5 (105 / 100 = 1, 105 % 100 = 5) and 2599 gives Z99. A larger
    // index would run past Z, which the maximum of 2600 prevents.
    return QChar(QLatin1Char('A').unicode() + index / 100) + QString::number(index % 100);
}

} // namespace

NewLibraryState::NewLibraryState(LibraryManager& libraryManager, PresentedBinding isPresented, SheetDialogs dialogs,
                                 QObject* parent)
    : QObject(parent), libraryManager_(&libraryManager), isPresented_(std::move(isPresented)),
      dialogs_(std::move(dialogs))
{
    // Editing or removing a template can change the entries, the count row and the preview, so
    // listeners must read them again.
    connect(&PresetManager::shared(), &PresetManager::customPresetsChanged, this, &NewLibraryState::changed);
}

QList<NewLibraryState::ModuleEntry> NewLibraryState::moduleEntries() const
{
    QList<ModuleEntry> entries;
    for (BuiltInModule module : BuiltInModule::allCases()) {
        // The generic type isn't offered in the picker, though the rules above still answer for
        // it.
        if (module.value() == BuiltInModule::generic)
            continue;
        entries << ModuleEntry{module, module.spec().displayName(), module.spec().iconName()};
    }
    for (const CustomPreset& preset : PresetManager::shared().customPresets())
        entries << ModuleEntry{CollectionType::custom(preset.id), preset.name, preset.icon};
    return entries;
}

bool NewLibraryState::showsFolderCount() const
{
    if (const auto module = selectedCollectionType_.builtInModule())
        return rulesOf(*module).showsCount;
    const auto preset = presetOf(selectedCollectionType_);
    // Other structure types have no count to choose, so the row stays hidden for them.
    return preset && preset->structure
        && (preset->structure->type == StructureType::numberedFolders
            || preset->structure->type == StructureType::namedFolders);
}

int NewLibraryState::maxFolderCount() const
{
    if (const auto module = selectedCollectionType_.builtInModule())
        return rulesOf(*module).maximum;
    const auto preset = presetOf(selectedCollectionType_);
    if (!preset || !preset->structure)
        return 1;
    // A template's maximum below 1 would leave no count to choose; at least one folder is made.
    return std::max(1, preset->structure->maxFolders.value_or(99));
}

QString NewLibraryState::folderCountLabel() const
{
    if (const auto module = selectedCollectionType_.builtInModule())
        return QLatin1String(rulesOf(*module).label);
    return QStringLiteral("Folders");
}

int NewLibraryState::folderCount() const { return parseFolderCount(folderCountText_, maxFolderCount()); }

QString NewLibraryState::structureDescription() const
{
    const auto module = selectedCollectionType_.builtInModule();
    if (!module) {
        const auto preset = presetOf(selectedCollectionType_);
        // The fallback covers a template that was removed while it was selected.
        return preset ? preset->structureSummary() : QStringLiteral("Creates empty folder");
    }
    const ModuleRules rules = rulesOf(*module);
    const int count = folderCount();
    if (count <= 1 || !rules.showsCount)
        return QLatin1String(rules.one);
    // Kits are counted from zero and the other folders from one. A count of 10 ends at kitName(9),
    // giving "/A0-A9/", while 5 stations end at "05", giving "/01-05/".
    const QString last = module->value() == BuiltInModule::rample ? kitName(count - 1) : cformat("%02d", count);
    return QLatin1String(rules.manyBefore) + last + QLatin1String(rules.manyAfter);
}

QString NewLibraryState::defaultCountText(const CollectionType& type)
{
    if (const auto module = type.builtInModule())
        return QLatin1String(rulesOf(*module).defaultText);
    const auto preset = presetOf(type);
    // A template without a maximum starts at 1, although maxFolderCount() then allows up to 99.
    if (!preset || !preset->structure || !preset->structure->maxFolders)
        return QStringLiteral("1");
    return QString::number(std::max(1, *preset->structure->maxFolders));
}

QString NewLibraryState::filteredCountText(const QString& text)
{
    QList<char32_t> kept;
    // Goes by whole code points, so a character stored as two UTF-16 units is kept or dropped as
    // one.
    for (const uint c : text.toUcs4())
        if (QChar::isNumber(char32_t(c)))
            kept << char32_t(c);
    return QString::fromUcs4(kept.constData(), kept.size());
}

// Text that can't be read as a number, including empty text, counts as the maximum. With a maximum
// of 48, "" gives 48, "0" gives 1, "7" gives 7 and "500" gives 48.
int NewLibraryState::parseFolderCount(const QString& text, int maximum)
{
    // std::clamp requires its lower bound not to exceed the upper one, so a maximum below 1 has to
    // be raised first.
    maximum = std::max(1, maximum);
    long long value = maximum;
    bool parsed = !text.isEmpty();
    long long number = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            parsed = false;
            break;
        }
        const int digit = c.unicode() - '0';
        // Tested before multiplying, because signed overflow is undefined. With 922337203685477580
        // read so far, a further 7 just fits the largest long long and an 8 stops the loop.
        if (number > (std::numeric_limits<long long>::max() - digit) / 10) {
            parsed = false;
            break;
        }
        number = number * 10 + digit;
    }
    if (parsed)
        value = number;
    return int(std::clamp<long long>(value, 1, maximum));
}

void NewLibraryState::selectCollectionType(const CollectionType& type)
{
    // Choosing the same type again keeps the count the user typed; a different type replaces it
    // with that type's default.
    if (type == selectedCollectionType_)
        return;
    selectedCollectionType_ = type;
    folderCountText_ = defaultCountText(type);
    emit changed();
}

void NewLibraryState::setFolderCountText(const QString& text)
{
    const QString filtered = filteredCountText(text);
    if (filtered == folderCountText_)
        return;
    folderCountText_ = filtered;
    emit changed();
}

void NewLibraryState::dismiss()
{
    if (isPresented_)
        isPresented_(false);
}

void NewLibraryState::create()
{
    // The sheet is gone by the time the panel shows: everything after this line works on copies.
    const CollectionType type = selectedCollectionType_;
    // Read before dismiss(), like the other copies, since dismissing may lead to this object's
    // destruction.
    const int count = folderCount();
    const QPointer<LibraryManager> manager = libraryManager_;
    const SheetDialogs dialogs = dialogs_;
    dismiss();
    if (!manager)
        return;
    // The manager is the timer's context object, so the callback is dropped if the manager is
    // destroyed during the delay. The lambda doesn't capture `this`, which may be gone by then.
    QTimer::singleShot(savePanelDelayMs, manager.data(), [manager, dialogs, type, count] {
        if (!dialogs.chooseSaveLocation)
            return;
        const QString name = type.displayName();
        const SheetDialogs::SaveRequest request{
            QStringLiteral("Choose location and name for the new ") + name + QStringLiteral(" library"),
            QStringLiteral("Create"), QStringLiteral("Library Name:"), name + QStringLiteral(" Library")};
        const std::optional<QString> location = dialogs.chooseSaveLocation(request);
        if (!location || location->isEmpty())
            return;
        // The returned task is dropped on purpose: a QCoro coroutine runs on to its end without
        // its task object.
        createCollection(manager, dialogs, *location, type, count);
    });
}

// Everything is passed by value, because the coroutine can outlive the timer callback that called
// it.
QCoro::Task<> NewLibraryState::createCollection(QPointer<LibraryManager> manager, SheetDialogs dialogs,
                                                QString location, CollectionType type, int folderCount)
{
    // The manager may have been destroyed while the save panel was open.
    if (!manager)
        co_return;
    QCoro::Task<std::optional<QString>> creating = manager->createCollection(location, type, folderCount);
    const std::optional<QString> failure = co_await creating;
    // An empty result means success and shows nothing. From here on only the copied dialogs are
    // used, so the manager need not have survived the wait.
    if (failure && dialogs.warn)
        dialogs.warn(QStringLiteral("Failed to create library"), *failure);
}
