// Start-up rules that need no desktop: window placement and stale profile locks.
#include "app/ProfileLock.h"
#include "app/WindowSet.h"
#include "app/WindowTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace ruvo;

class TestApp : public QObject {
    Q_OBJECT
private slots:
    void petCorner_data();
    void petCorner();
    void centred_data();
    void centred();
    void windowTableOrderAndAttributes();
    void staleProfileLocksRemoved();
};

void TestApp::petCorner_data()
{
    QTest::addColumn<QRect>("monitor");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("1080p at 1") << QRect(0, 0, 1920, 1080) << 1.0 << QSize(140, 140) << QPoint(1752, 888);
    QTest::newRow("1080p at 1.5") << QRect(0, 0, 1920, 1080) << 1.5 << QSize(210, 210) << QPoint(1668, 792);
    QTest::newRow("products truncate") << QRect(0, 0, 2560, 1440) << 1.25 << QSize(175, 175) << QPoint(2560 - 35 - 175, 1440 - 65 - 175);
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
    const auto &table = app::windowTable();
    QStringList order;
    for (const auto &w : table)
        order << w.label;
    QCOMPARE(order, (QStringList{"pet", "pet-hud", "settings", "awakening"}));
    // Only the control center is a normal, framed, resizable window with a minimum size.
    for (const auto &w : table) {
        const bool cc = w.label == "settings";
        QCOMPARE(w.decorations, cc);
        QCOMPARE(w.resizable, cc);
        QCOMPARE(w.alwaysOnTop, !cc);
        QCOMPARE(w.skipTaskbar, !cc);
        QCOMPARE(!w.minSize.isEmpty(), cc);
    }
    QCOMPARE(table[3].focusable, false);
    QCOMPARE(table[1].visible, false);
}

void TestApp::staleProfileLocksRemoved()
{
    QTemporaryDir root;
    const QString overrideProfile = root.filePath("data/webview");
    const QString defaultProfile = root.filePath("home/.local/share/com.ruvo.pet/QtWebEngine/ruvo");
    for (const QString &dir : {overrideProfile, defaultProfile}) {
        QVERIFY(QDir().mkpath(dir));
        for (const char *name : {"lockfile", "SingletonLock", "Cookies"}) {
            QFile f(QDir(dir).filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }
    datadir::Environment env;
    env.dataDirVariable = root.filePath("data");
    app::removeStaleProfileLocks(env, defaultProfile);
    for (const QString &dir : {overrideProfile, defaultProfile}) {
        QVERIFY(!QFile::exists(QDir(dir).filePath("lockfile")));
        QVERIFY(!QFile::exists(QDir(dir).filePath("SingletonLock")));
        QVERIFY(QFile::exists(QDir(dir).filePath("Cookies"))); // nothing else is touched
    }
    // Missing folders are no error.
    env.dataDirVariable = root.filePath("nowhere");
    app::removeStaleProfileLocks(env, root.filePath("none"));
}

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
