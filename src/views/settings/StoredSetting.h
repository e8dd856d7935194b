#pragma once

#include "platform/Preferences.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QWidget;

// Controls bound to a value in the user defaults: the default shows while the key is absent,
// and every change the user makes is written under the key at once.
namespace StoredSetting {

// A switch without a visible label; its object name is the key.
QCheckBox* toggle(const Preferences::Setting<bool>& setting, QWidget* parent = nullptr);

// A radio group writing the chosen choice's value; choices are (shown text, symbol). The
// selection is the choice whose value equals the stored text, else fallbackValue; onChange
// runs after every choice with the value chosen.
struct Choice {
    QString value;
    QString symbol;
};
QWidget* radioGroup(const QString& key, const QList<Choice>& choices, const QString& selectedValue,
                    const std::function<void(const QString&)>& onChange, QWidget* parent = nullptr);

} // namespace StoredSetting
