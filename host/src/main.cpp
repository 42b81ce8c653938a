// 砚川工伴: the host process. One instance per user; the pages do the rest.
#include "app/AppScheme.h"
#include "app/HostApp.h"
#include "app/ProfileLock.h"
#include "app/SingleInstance.h"
#include "app/WebProfile.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

static void prepareChromium()
{
    // Chromium's sandbox cannot run as root; CI runs as root.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        std::fprintf(stderr, "以 root 身份运行: 已关闭 Chromium 沙箱\n");
    }
    // The four pages share one origin; one renderer process for them saves memory.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--process-per-site"))
        flags += " --process-per-site";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    // Compositing the views in software keeps the GL driver (and, without a GPU, its shader
    // compiler) out of the process: about 75 MB less, a faster start, and no more CPU for what
    // the pages draw. QT_QUICK_BACKEND set by the user still wins.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // Idle time, global keys and click-through are X11 services; on a Wayland desktop run
    // through XWayland rather than lose them.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The engine prints its whole start-up configuration otherwise; stderr is for problems.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext=false");
}

int main(int argc, char *argv[])
{
    prepareChromium();
    ruvo::app::registerAppScheme();
    QCoreApplication::setApplicationName(QString::fromLatin1(ruvo::datadir::kAppId));
    QCoreApplication::setApplicationVersion(QStringLiteral(RUVO_VERSION));
    QApplication app(argc, argv);
    // The icon lives in the host library; a static library's resources need pulling in by hand.
    Q_INIT_RESOURCE(host);
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));

    ruvo::app::SingleInstance instance;
    switch (instance.claim()) {
    case ruvo::app::SingleInstance::Claim::Primary:
        break;
    case ruvo::app::SingleInstance::Claim::AlreadyRunning:
        switch (instance.signalRunningInstance()) {
        case ruvo::app::SingleInstance::Wake::Answered:
            return 0;
        case ruvo::app::SingleInstance::Wake::NotAnswering:
            std::fprintf(stderr, "已有一个实例在运行，但它没有响应\n");
            return 1;
        case ruvo::app::SingleInstance::Wake::Unreachable:
            std::fprintf(stderr, "已有一个实例在运行，但无法与它联系\n");
            return 1;
        }
        return 1;
    case ruvo::app::SingleInstance::Claim::Unavailable:
        // Better a running program without the one-instance guard than none at all.
        std::fprintf(stderr, "%s\n", instance.problem().toLocal8Bit().constData());
        break;
    }
    ruvo::app::removeStaleProfileLocks(ruvo::datadir::currentEnvironment(), ruvo::app::defaultProfileDir());

    ruvo::app::HostApp host;
    QObject::connect(&instance, &ruvo::app::SingleInstance::secondLaunch, &host, &ruvo::app::HostApp::onSecondLaunch);
    if (auto started = host.start(); !started) {
        std::fprintf(stderr, "%s\n", started.error().toLocal8Bit().constData());
        return 1;
    }
    return app.exec();
}
