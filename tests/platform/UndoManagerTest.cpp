#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Ends the current event-loop turn, which closes the step of fresh registrations.
void nextTurn() { QCoreApplication::processEvents(); }

// A toggle whose inverse runs "later" (when the test calls runPending) and registers its own
// inverse with the origin it was handed, as the library manager's operations do.
struct Toggle {
    explicit Toggle(UndoManager& manager) : undo(manager) {}
    UndoManager& undo;
    QObject target;
    QStringList log;
    QList<std::function<void()>> pending;

    void perform(const QString& name, UndoManager::Origin origin)
    {
        log << name;
        undo.registerUndo(&target, [this, name](QObject*) {
            const UndoManager::Origin replayed = undo.currentOrigin();
            pending << [this, name, replayed] { perform("inverse of " + name, replayed); };
        }, origin);
        undo.setActionName(name);
    }
    void runPending()
    {
        const auto work = std::exchange(pending, {});
        for (const auto& run : work)
            run();
    }
};

} // namespace

TEST(UndoManager, AsynchronousInversesAlternateBetweenTheStacks)
{
    UndoManager undo;
    Toggle toggle(undo);
    toggle.perform("Rename", {});
    nextTurn();
    EXPECT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), "Rename");

    undo.undo();
    // The inverse has not finished: nothing to redo yet.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    toggle.runPending();
    EXPECT_TRUE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), "inverse of Rename");
    EXPECT_FALSE(undo.canUndo());

    undo.redo();
    toggle.runPending();
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoActionName(), "inverse of inverse of Rename");
}

TEST(UndoManager, GroupsOneTurnOfFreshRegistrationsAndOneReplayedStep)
{
    UndoManager undo;
    Toggle toggle(undo);
    toggle.perform("a", {});
    toggle.perform("b", {});
    nextTurn();
    toggle.perform("c", {});
    nextTurn();

    undo.undo(); // c alone
    toggle.runPending();
    undo.undo(); // a and b together, handlers in reverse order
    EXPECT_EQ(toggle.pending.size(), 2);
    toggle.runPending();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(toggle.log.mid(3), (QStringList{"inverse of c", "inverse of b", "inverse of a"}));

    // The two late registrations of the replayed step land in one redo step, not two.
    undo.redo();
    EXPECT_EQ(toggle.pending.size(), 2);
    toggle.runPending();
    EXPECT_TRUE(undo.canRedo()); // the redo of c is still there
    undo.redo();
    toggle.runPending();
    EXPECT_FALSE(undo.canRedo());
}

TEST(UndoManager, FreshActionClearsRedoAndDeadTargetsAreSkipped)
{
    UndoManager undo;
    Toggle toggle(undo);
    toggle.perform("a", {});
    nextTurn();
    undo.undo();
    toggle.runPending();
    ASSERT_TRUE(undo.canRedo());
    toggle.perform("b", {});
    EXPECT_FALSE(undo.canRedo());
    nextTurn();

    int calls = 0;
    {
        QObject gone;
        undo.registerUndo(&gone, [&](QObject*) { ++calls; });
    }
    nextTurn();
    undo.undo();
    EXPECT_EQ(calls, 0);
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), "");
}
