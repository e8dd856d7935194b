/*
 * The running single-shot timer is the mark of a pending action, so further requests neither
 * restart it nor put the action off.
 */
#include "views/inspector/blocks/CoalescedRefresh.h"

CoalescedRefresh::CoalescedRefresh(std::function<void()> action, int delayMs, QObject* parent)
    : QObject(parent), action_(std::move(action))
{
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { action_(); });
}

void CoalescedRefresh::request()
{
    if (!timer_.isActive())
        timer_.start();
}

void CoalescedRefresh::flush()
{
    if (!timer_.isActive())
        return;
    // Stopped before the action runs, so that a request made by the action itself starts a new
    // wait instead of being lost.
    timer_.stop();
    action_();
}
