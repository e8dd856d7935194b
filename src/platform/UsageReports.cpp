/*
 * Keeps one client for the whole process, which takes its first configuration and announces events
 * whether or not it has one.
 */
#include "platform/UsageReports.h"

UsageReports& UsageReports::shared()
{
    static UsageReports instance;
    return instance;
}

void UsageReports::initialize(const Configuration& configuration)
{
    if (initialized_)
        return;
    configuration_ = configuration;
    initialized_ = true;
}

void UsageReports::send(const QString& event, const QMap<QString, QString>& parameters)
{
    emit eventSent(event, parameters);
}
