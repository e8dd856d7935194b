/*
 * Tests how FileManager shows items and folders and how DesktopServices opens a file, on a D-Bus
 * daemon started for each test. PrivateBus runs the daemon; the fixture connects a caller to it
 * and, on request, a second connection that serves the recording FakeFileManager. Whatever is
 * opened as a document instead reaches OpenedUrls through the QDesktopServices handler, and what
 * the user would be told is taken from UserMessages. Handler, connection names and messages are
 * shared by the whole process, so they are reset around each test. Bus calls and answers need the
 * event loop, hence the waits.
 */
#include "DesktopStandIns.h"

#include "platform/UserMessages.h"
#include "views/browser/DesktopServices.h"
#include "views/common/FileManager.h"

#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace filemanagertest {

// Blocks for up to ten seconds for the daemon. When the configuration cannot be opened, or the
// daemon does not start or prints nothing in time, the address stays empty, and SetUp checks for
// that.
PrivateBus::PrivateBus()
{
    const QString config = folder_.filePath("bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // No service folders: a file manager installed here must never be started by the test.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n"
                              "</busconfig>\n")
                   .arg(folder_.path())
                   .toUtf8());
    // Closing flushes the text to disk, so the daemon reads a complete configuration.
    file.close();
    daemon_ = std::make_unique<QProcess>();
    // Its warnings (an fd limit it may not raise here) are not the test's.
    daemon_->setStandardErrorFile(QProcess::nullDevice());
    // Without forking, the daemon stays the child process that the destructor can terminate. It
    // prints its address on standard output, where the first line is read.
    daemon_->start(QStringLiteral("dbus-daemon"), {"--config-file=" + config, "--nofork", "--print-address"});
    if (daemon_->waitForReadyRead(10000))
        address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // There is no process if the constructor returned early. The folder is declared before the
    // process and so is removed after it, together with the socket inside.
    if (daemon_) {
        daemon_->terminate();
        daemon_->waitForFinished(5000);
    }
}

bool FakeFileManager::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    const QList<QVariant> arguments = message.arguments();
    calls.append({message.member(), arguments.value(0).toStringList(),
                  arguments.size() == 2 && arguments[1].userType() == QMetaType::QString ? arguments[1].toString()
                                                                                        : QStringLiteral("<none>")});
    // Any method gets an empty reply, so the caller sees success. Returning true tells Qt the
    // message was handled; otherwise it would answer with an error.
    connection.send(message.createReply());
    return true;
}

namespace {

const QString fileManagerService = "org.freedesktop.FileManager1";

class FileManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
        // Qt keeps connections by name and would hand back an existing one, so TearDown has to
        // drop this name or the next test would get a connection to a daemon that is gone.
        caller = QDBusConnection::connectToBus(bus.address(), "file-manager-test-caller");
        ASSERT_TRUE(caller.isConnected());
        ASSERT_TRUE(QDir(folder.path()).mkpath("Kicks & Snares"));
        // Drops messages left over from earlier tests.
        UserMessages::shared().take();
    }

    void TearDown() override
    {
        // The handler and the named connections would otherwise outlive the fixture members they
        // refer to.
        QDesktopServices::unsetUrlHandler("file");
        QDBusConnection::disconnectFromBus("file-manager-test-caller");
        QDBusConnection::disconnectFromBus("file-manager-test-fake");
        UserMessages::shared().take();
    }

    // Puts a stand-in file manager on the bus.
    void serveFileManager()
    {
        // A connection of its own, so that calls really travel through the daemon. The object is
        // registered before the service name, and can therefore answer as soon as the name is
        // visible.
        QDBusConnection served = QDBusConnection::connectToBus(bus.address(), "file-manager-test-fake");
        ASSERT_TRUE(served.registerVirtualObject("/org/freedesktop/FileManager1", &fake));
        ASSERT_TRUE(served.registerService(fileManagerService));
    }

    // Lets every answer that is on its way reach the caller.
    void settle()
    {
        // The result does not matter: this blocking question returns after the messages the daemon
        // had already sent to the caller, and the event passes then deliver them. The second pass
        // takes care of events queued during the first.
        caller.interface()->isServiceRegistered(fileManagerService);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QString uri(const QString& path) const { return QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()); }

    QTemporaryDir folder;
    PrivateBus bus;
    // QDBusConnection has no default constructor, so this begins unconnected until SetUp assigns
    // it.
    QDBusConnection caller{QString()};
    FakeFileManager fake;
    OpenedUrls opened;
};

TEST_F(FileManagerTest, TheFileManagerIsAskedToShowTheItemSelectedOrTheFolderByEncodedUri)
{
    serveFileManager();
    // Installed here to catch a folder being opened in addition to the bus call.
    QDesktopServices::setUrlHandler("file", &opened, "open");
    const QString item = folder.filePath("Kicks & Snares/My Kick #2.wav");
    const QString kicks = folder.filePath("Kicks & Snares");

    FileManager(caller).showItem(item);
    // Waiting for each call before making the next fixes their order in the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.calls.size() == 1; }));
    FileManager(caller).showFolder(kicks);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.calls.size() == 2; }));
    // The answers must have reached the caller before the checks that nothing else was opened or
    // told mean anything.
    settle();

    EXPECT_EQ(fake.calls[0].method, "ShowItems");
    EXPECT_EQ(fake.calls[0].uris, QStringList{uri(item)});
    // The "#" has to become %23, or the rest of the file name would be read as the URI's fragment.
    EXPECT_TRUE(fake.calls[0].uris.value(0).endsWith("/Kicks%20&%20Snares/My%20Kick%20%232.wav"))
        << fake.calls[0].uris.value(0).toStdString();
    EXPECT_EQ(fake.calls[0].startupId, "");
    EXPECT_EQ(fake.calls[1].method, "ShowFolders");
    EXPECT_EQ(fake.calls[1].uris, QStringList{uri(kicks)});
    EXPECT_TRUE(opened.urls.isEmpty()) << "the folder was opened as well";
    EXPECT_TRUE(UserMessages::shared().take().isEmpty());
}

// Without a file manager on the bus, or without a bus, the folder is opened as a document;
// where nothing opens it either, the window says so.
TEST_F(FileManagerTest, WithoutOneTheFolderIsOpenedAndWhereNothingOpensTheWindowSaysSo)
{
    const QString item = folder.filePath("Kicks & Snares/kick.wav");
    const QString kicks = folder.filePath("Kicks & Snares");
    const QDBusConnection noBus(QStringLiteral("file-manager-test-none"));
    ASSERT_FALSE(noBus.isConnected());

    const struct {
        const char* name;
        bool folderOnly;
        bool viaBus;
    } cases[] = {
        {"item, bus without a file manager", false, true},
        {"folder, bus without a file manager", true, true},
        {"item, no bus", false, false},
        {"folder, no bus", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FileManager fileManager(c.viaBus ? caller : noBus);
        const auto show = [&] { c.folderOnly ? fileManager.showFolder(kicks) : fileManager.showItem(item); };

        opened.urls.clear();
        QDesktopServices::setUrlHandler("file", &opened, "open");
        show();
        // On the bus, the fallback can only follow once the failed call has been answered, so it
        // may come after the call to show has returned.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }));
        // For an item, too, it is the folder holding it that gets opened, not the file itself.
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(kicks)});
        EXPECT_TRUE(UserMessages::shared().take().isEmpty());

        // The test platform opens no documents.
        QDesktopServices::unsetUrlHandler("file");
        show();
        QList<UserMessages::Message> told;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // Taking empties the shared store, so the messages are gathered here across the polls.
            told += UserMessages::shared().take();
            return !told.isEmpty();
        }));
        // The message names what was asked for, not the folder tried in its place: for the item
        // the title says "kick.wav" and the text gives its full path.
        const QString shown = c.folderOnly ? kicks : item;
        EXPECT_EQ(told, (QList<UserMessages::Message>{{"Cannot show \"" + QFileInfo(shown).fileName() + "\" in a file manager",
                                                       "No file manager could be started to show:\n" + shown}}));
    }
    EXPECT_TRUE(fake.calls.isEmpty());
}

// "Open in Editor" on a row: the file goes to its default application, or the window says that
// none could be started.
TEST_F(FileManagerTest, AFileThatNoApplicationOpensIsSaidInTheWindow)
{
    // This file is never created; the test is about the URL handed over.
    const QString notes = folder.filePath("Kicks & Snares/info.txt");
    const DesktopServices services = DesktopServices::system();
    QDesktopServices::setUrlHandler("file", &opened, "open");
    services.open(notes);
    // No wait is needed: the handler lives in this thread and is called before open returns.
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(notes)});
    EXPECT_TRUE(UserMessages::shared().take().isEmpty());

    QDesktopServices::unsetUrlHandler("file");
    services.open(notes);
    EXPECT_EQ(UserMessages::shared().take(),
              (QList<UserMessages::Message>{{"Cannot open \"info.txt\"", "No application could be started to open it."}}));
}

} // namespace

} // namespace filemanagertest
