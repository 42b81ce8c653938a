#include "app/WebProfile.h"

#include "app/AppScheme.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace ruvo::app {

static constexpr auto kProfileName = "ruvo";

QString defaultProfileDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/QtWebEngine/" + kProfileName;
}

static QWebEngineScript documentScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

QWebEngineProfile *createProfile(const std::optional<QString> &storageDir, const DynamicRoutes &routes, QObject *parent)
{
    auto *profile = new QWebEngineProfile(kProfileName, parent);
    if (storageDir) {
        profile->setPersistentStoragePath(*storageDir);
        profile->setCachePath(*storageDir + "/cache");
    }
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    // The pages read no files and reach no server themselves; both go through the host.
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    profile->installUrlSchemeHandler(kScheme, new AppSchemeHandler(routes, profile));

    // The channel's client library ships inside Qt; the pages find it as a global.
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (channelJs.open(QIODevice::ReadOnly))
        profile->scripts()->insert(documentScript("qwebchannel", QString::fromUtf8(channelJs.readAll())));
    if (qEnvironmentVariable("RUVO_E2E") == QLatin1String("1")) {
        QString flags = QStringLiteral("window.__RUVO_E2E__ = true;");
        // Every policy violation from the first byte on, so a test sees the ones of start-up too.
        flags += QStringLiteral("window.__RUVO_CSP_VIOLATIONS__ = [];"
                                "document.addEventListener('securitypolicyviolation', e => "
                                "window.__RUVO_CSP_VIOLATIONS__.push({ directive: e.effectiveDirective, "
                                "blocked: e.blockedURI, sample: e.sample }));");
        // Lets a test start the program at a chosen instant, before any page loop first runs.
        // One offset taken here, so every window and every reload sees the same clock.
        bool ok = false;
        const qint64 clockMs = qEnvironmentVariable("RUVO_E2E_NOW").toLongLong(&ok);
        if (ok)
            flags += QStringLiteral("window.__RUVO_E2E_CLOCK_OFFSET__ = %1;")
                         .arg(clockMs - QDateTime::currentMSecsSinceEpoch());
        // Runs about other areas keep the first run's guided tour from starting by itself.
        if (qEnvironmentVariable("RUVO_E2E_TOURS") == QLatin1String("0"))
            flags += QStringLiteral("window.__RUVO_E2E_NO_AUTO_TOUR__ = true;");
        profile->scripts()->insert(documentScript("ruvo-e2e", flags));
    }
    return profile;
}

} // namespace ruvo::app
