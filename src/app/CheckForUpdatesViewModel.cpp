/*
 * Copies the updater's flag at construction and again on each canCheckForUpdatesChanged.
 */
#include "app/CheckForUpdatesViewModel.h"

#include "platform/Updater.h"

CheckForUpdatesViewModel::CheckForUpdatesViewModel(Updater& updater, QObject* parent) : QObject(parent)
{
    connect(&updater, &Updater::canCheckForUpdatesChanged, this,
            [this, &updater] { assign(updater.canCheckForUpdates()); });
    // Nobody can be connected yet, so this first signal goes unheard.
    assign(updater.canCheckForUpdates());
}

void CheckForUpdatesViewModel::assign(bool value)
{
    canCheckForUpdates_ = value;
    emit canCheckForUpdatesChanged();
}
