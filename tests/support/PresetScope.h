#pragma once

#include "model/templates/PresetManager.h"

#include <QList>

// Puts templates in the shared store for one test, without files, and gives the store back
// its earlier templates afterwards: the store lives for the whole test process.
class PresetScope {
public:
    explicit PresetScope(const QList<CustomPreset>& presets) : saved_(PresetManager::shared().customPresets())
    {
        PresetManager::shared().setCustomPresets(presets);
    }
    ~PresetScope() { PresetManager::shared().setCustomPresets(saved_); }
    PresetScope(const PresetScope&) = delete;
    PresetScope& operator=(const PresetScope&) = delete;

private:
    QList<CustomPreset> saved_;
};
