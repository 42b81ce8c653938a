#pragma once

// The loopback stand-in of the model service and the job platform
// (e2e/fixtures/model-server.mjs), started once per suite. Its first line of
// output is a JSON object with its ports and the test CA it made.

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace ruvo::testing {

struct ModelStandIn {
    QProcess process;
    QJsonObject info;
    int port = 0;
    QString caFile;

    bool start()
    {
        const QString script = qEnvironmentVariable("RUVO_MODEL_SERVER");
        if (script.isEmpty())
            return false;
        process.start(QStringLiteral("node"), {script});
        if (!process.waitForStarted(10000) || !process.waitForReadyRead(30000))
            return false;
        info = QJsonDocument::fromJson(process.readLine()).object();
        port = portOf("port");
        caFile = info.value(QStringLiteral("caFile")).toString();
        return port > 0;
    }

    int portOf(const char *name) const { return info.value(QLatin1String(name)).toInt(); }

    void stop()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
    }

    QString base(const QString &host = QStringLiteral("127.0.0.1"), const QString &scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port);
    }

    // The stand-in's own control routes, always plain HTTP on the loopback;
    // a reset is a POST, everything else a GET.
    QByteArray control(const QString &path)
    {
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        QNetworkRequest request(QUrl(base() + path));
        QNetworkReply *reply = path.endsWith(u"reset") ? manager.post(request, QByteArray()) : manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return reply->readAll();
    }
};

} // namespace ruvo::testing
