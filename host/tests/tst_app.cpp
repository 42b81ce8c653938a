// Start-up rules that need no desktop: window placement, stale profile locks, the hand-over
// of a second start.
#include "app/PageWindow.h"
#include "app/ProfileLock.h"
#include "app/SingleInstance.h"
#include "app/WindowSet.h"
#include "app/WindowTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace ruvo;

// Each private slot is one test; a slot with a _data twin runs once for each row added there, and
// QFETCH reads that row's columns by name.
class TestApp : public QObject {
    Q_OBJECT
private slots:
    void petCorner_data();
    void petCorner();
    void centred_data();
    void centred();
    void windowTableOrderAndAttributes();
    void staleProfileLocksRemoved();
    void secondStartIsAnswered();
    void secondStartFacingAStoppedInstance();
    void contextMenuKeepsEditing_data();
    void contextMenuKeepsEditing();
};

// Seven editing actions must stay in the page's context menu, and eleven navigation, saving,
// inspection, link and image actions must be dropped. Each row name carries the action's number so
// that rows stay distinct.
void TestApp::contextMenuKeepsEditing_data()
{
    // The action is stored as an int and is cast back to QWebEnginePage::WebAction in the test
    // body.
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("kept");
    for (auto a : {QWebEnginePage::Undo, QWebEnginePage::Redo, QWebEnginePage::Cut, QWebEnginePage::Copy, QWebEnginePage::Paste,
                   QWebEnginePage::PasteAndMatchStyle, QWebEnginePage::SelectAll})
        QTest::newRow(qPrintable(QStringLiteral("edit %1").arg(int(a)))) << int(a) << true;
    for (auto a : {QWebEnginePage::Reload, QWebEnginePage::ReloadAndBypassCache, QWebEnginePage::Back, QWebEnginePage::Forward,
                   QWebEnginePage::Stop, QWebEnginePage::SavePage, QWebEnginePage::ViewSource, QWebEnginePage::InspectElement,
                   QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::CopyLinkToClipboard, QWebEnginePage::DownloadImageToDisk})
        QTest::newRow(qPrintable(QStringLiteral("page %1").arg(int(a)))) << int(a) << false;
}

void TestApp::contextMenuKeepsEditing()
{
    QFETCH(int, action);
    QFETCH(bool, kept);
    QCOMPARE(app::keepInContextMenu(static_cast<QWebEnginePage::WebAction>(action)), kept);
}

void TestApp::petCorner_data()
{
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("expected");
    // At scale 1 a 140 px window lands 28 px from the right and 52 px from the bottom: 1920 − 28 −
    // 140 = 1752 and 1080 − 52 − 140 = 888.
    QTest::newRow("1080p at 1") << QRect(0, 0, 1920, 1080) << 1.0 << QSize(140, 140) << QPoint(1752, 888);
    // At scale 1.5 both margins grow with the factor, to 42 and 78: 1920 − 42 − 210 = 1668 and
    // 1080 − 78 − 210 = 792.
    QTest::newRow("1080p at 1.5") << QRect(0, 0, 1920, 1080) << 1.5 << QSize(210, 210) << QPoint(1668, 792);
    QTest::newRow("products truncate") << QRect(0, 0, 2560, 1440) << 1.25 << QSize(175, 175) << QPoint(2560 - 35 - 175, 1440 - 65 - 175);
    // The corner is taken from the monitor's own rectangle, so a monitor at x 1920 and y −200
    // shifts the result by its origin.
    QTest::newRow("second monitor offset") << QRect(1920, -200, 1280, 1024) << 1.0 << QSize(140, 140) << QPoint(1920 + 1280 - 28 - 140, -200 + 1024 - 52 - 140);
}

void TestApp::petCorner()
{
    QFETCH(QRect, monitor);
    QFETCH(qreal, scale);
    QFETCH(QSize, outer);
    QFETCH(QPoint, expected);
    QCOMPARE(app::petCornerPosition(monitor, scale, outer), expected);
}

void TestApp::centred_data()
{
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("fits") << QRect(0, 0, 1920, 1080) << QSize(1080, 700) << QPoint(420, 190);
    // (1920 − 1080) / 2 = 420 and (1080 − 700) / 2 = 190. The extra pixel leaves 420.5 and 190.5,
    // which drop to the same point. In the row below, (1000 − 1081) / 2 = −40.5 becomes −40.
    QTest::newRow("odd remainder") << QRect(0, 0, 1921, 1081) << QSize(1080, 700) << QPoint(420, 190);
    // Larger than the monitor: division toward zero, not floor.
    QTest::newRow("too large") << QRect(0, 0, 1000, 600) << QSize(1081, 701) << QPoint(-40, -50);
}

void TestApp::centred()
{
    QFETCH(QRect, monitor);
    QFETCH(QSize, outer);
    QFETCH(QPoint, expected);
    QCOMPARE(app::centredPosition(monitor, outer), expected);
}

void TestApp::windowTableOrderAndAttributes()
{
    // The table is read by reference in a fixed order: pet, pet-hud, settings, awakening. The
    // index checks at the end rely on that order.
    const auto &table = app::windowTable();
    QStringList order;
    for (const auto &w : table)
        order << w.label;
    QCOMPARE(order, (QStringList{"pet", "pet-hud", "settings", "awakening"}));
    // Only the control center is a normal, framed, resizable window with a minimum size.
    for (const auto &w : table) {
        // settings is the only label expected to differ, so every flag is checked against this one
        // boolean.
        const bool cc = w.label == "settings";
        QCOMPARE(w.decorations, cc);
        QCOMPARE(w.resizable, cc);
        QCOMPARE(w.alwaysOnTop, !cc);
        QCOMPARE(w.skipTaskbar, !cc);
        QCOMPARE(!w.minSize.isEmpty(), cc);
    }
    // Index 3 is awakening, which must not take focus. Index 1 is pet-hud, which starts hidden.
    QCOMPARE(table[3].focusable, false);
    QCOMPARE(table[1].visible, false);
}

void TestApp::staleProfileLocksRemoved()
{
    // Both profiles sit under one temporary root, which is removed when the test ends.
    QTemporaryDir root;
    const QString overrideProfile = root.filePath("data/webview");
    const QString defaultProfile = root.filePath("home/.local/share/com.ruvo.pet/QtWebEngine/ruvo");
    for (const QString &dir : {overrideProfile, defaultProfile}) {
        QVERIFY(QDir().mkpath(dir));
        // Two lock names must be removed, and one ordinary file, Cookies, must survive.
        for (const char *name : {"lockfile", "SingletonLock", "Cookies"}) {
            QFile f(QDir(dir).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    datadir::Environment env;
    env.dataDirVariable = root.filePath("data");
    // One call clears both the profile under the data-dir variable and the default profile passed
    // in.
    app::removeStaleProfileLocks(env, defaultProfile);
    for (const QString &dir : {overrideProfile, defaultProfile}) {
        QVERIFY(!QFile::exists(QDir(dir).filePath("lockfile")));
        QVERIFY(!QFile::exists(QDir(dir).filePath("SingletonLock")));
        QVERIFY(QFile::exists(QDir(dir).filePath("Cookies"))); // nothing else is touched
    }
    // Missing folders are no error.
    env.dataDirVariable = root.filePath("nowhere");
    // Neither folder exists here, and the call must return without failing.
    app::removeStaleProfileLocks(env, root.filePath("none"));
}

void TestApp::secondStartIsAnswered()
{
    QTemporaryDir folder;
    // The first instance runs its own event loop, as it does in its own process.
    QAtomicInt wakes = 0;
    // The semaphore is released only after the first instance has claimed and connected its
    // signal, so the second claim cannot run before the first one listens.
    QSemaphore listening;
    QThread *first = QThread::create([&] {
        app::SingleInstance instance(nullptr, folder.path());
        // qFatal ends the whole run, because a failed claim inside the thread cannot be reported
        // through QVERIFY.
        if (instance.claim() != app::SingleInstance::Claim::Primary)
            qFatal("the first instance could not claim: %s", qPrintable(instance.problem()));
        // The slot runs on the first instance's thread, which is why the counter is atomic.
        QObject::connect(&instance, &app::SingleInstance::secondLaunch, [&] { wakes.ref(); });
        listening.release();
        QEventLoop loop;
        QTimer stop;
        // The loop has no other exit: every 20 ms the timer checks whether the main thread has
        // asked the thread to stop.
        QObject::connect(&stop, &QTimer::timeout, &loop, [&] {
            if (QThread::currentThread()->isInterruptionRequested())
                loop.quit();
        });
        stop.start(20);
        loop.exec();
    });
    first->start();
    QVERIFY(listening.tryAcquire(1, 5000));

    app::SingleInstance second(nullptr, folder.path());
    QCOMPARE(second.claim(), app::SingleInstance::Claim::AlreadyRunning);
    // Answered means the running instance took the wake within 3000 ms. The next line shows the
    // counter is already at one when the call returns.
    QCOMPARE(second.signalRunningInstance(3000), app::SingleInstance::Wake::Answered);
    QCOMPARE(wakes.loadRelaxed(), 1);

    // The 20 ms timer picks up the interruption and quits the loop; only then can wait return and
    // the thread be deleted.
    first->requestInterruption();
    first->wait();
    delete first;
}

void TestApp::secondStartFacingAStoppedInstance()
{
    QTemporaryDir folder;
    // Both instances share the test's thread, so the first one handles a connection only while the
    // event loop runs.
    app::SingleInstance first(nullptr, folder.path());
    QCOMPARE(first.claim(), app::SingleInstance::Claim::Primary);
    int wakes = 0;
    connect(&first, &app::SingleInstance::secondLaunch, this, [&] { ++wakes; });

    // This thread does not run its event loop during the call, as a stopped process does not:
    // the system still accepts the connection and buffers the wake.
    app::SingleInstance second(nullptr, folder.path());
    QCOMPARE(second.claim(), app::SingleInstance::Claim::AlreadyRunning);
    QElapsedTimer waited;
    waited.start();
    // With no event loop running, the wake is never answered, so the call waits out its full 400
    // ms and reports NotAnswering.
    QCOMPARE(second.signalRunningInstance(400), app::SingleInstance::Wake::NotAnswering);
    QVERIFY(waited.elapsed() >= 400);
    // Nothing has been delivered yet. The QTRY_COMPARE after this line spins the event loop, which
    // lets the first instance read the buffered wake.
    QCOMPARE(wakes, 0);
    // Once it runs again it still takes the wake; the later start has gone by then.
    QTRY_COMPARE(wakes, 1);
}

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
