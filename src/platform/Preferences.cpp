#include "platform/Preferences.h"

#include "platform/UserDefaults.h"

namespace Preferences {

bool value(const Setting<bool>& setting)
{
    return UserDefaults::standard().boolean(setting.key).value_or(setting.fallback);
}

double value(const Setting<double>& setting)
{
    return UserDefaults::standard().number(setting.key).value_or(setting.fallback);
}

QString value(const Setting<QString>& setting)
{
    return UserDefaults::standard().string(setting.key).value_or(setting.fallback);
}

void setValue(const Setting<bool>& setting, bool value)
{
    UserDefaults::standard().setBoolean(setting.key, value);
}

void setValue(const Setting<double>& setting, double value)
{
    UserDefaults::standard().setNumber(setting.key, value);
}

void setValue(const Setting<QString>& setting, const QString& value)
{
    UserDefaults::standard().setString(setting.key, value);
}

} // namespace Preferences
