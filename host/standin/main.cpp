// ruvo-pet-standin: the program exactly as built, except that the network layer's traffic to
// any host off the loopback goes to a stand-in server instead. For the end-to-end tests only;
// never installed or packaged.
//
//   RUVO_STANDIN_ORIGIN  where that traffic goes, e.g. https://127.0.0.1:8443; the host it was
//                        meant for travels in X-Standin-Host. Required: without it the program
//                        does not start, so it can never reach the real network.
//   RUVO_STANDIN_CA      a PEM file of authorities trusted in addition to the system's.
//
// The program's own main is compiled in unchanged under another name; the only difference is
// the request hook set here before it runs.
#include "app/AppScheme.h"
#include "app/HostApp.h"
#include "app/ProfileLock.h"
#include "app/SingleInstance.h"
#include "app/WebProfile.h"
#include "net/HttpClient.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

#define main ruvoProgramMain
#include "../src/main.cpp"
#undef main

namespace {

QUrl g_origin;
QList<QSslCertificate> g_authorities;

bool isLoopback(const QString &host)
{
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void sendToStandIn(QNetworkRequest &request)
{
    QUrl url = request.url();
    if (isLoopback(url.host()))
        return;
    QByteArray meantFor = url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() != -1)
        meantFor += ':' + QByteArray::number(url.port());
    url.setScheme(g_origin.scheme());
    url.setUserInfo({});
    url.setHost(g_origin.host());
    url.setPort(g_origin.port());
    request.setUrl(url);
    request.setRawHeader("X-Standin-Host", meantFor);
    if (!g_authorities.isEmpty()) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.addCaCertificates(g_authorities);
        request.setSslConfiguration(tls);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    g_origin = QUrl(qEnvironmentVariable("RUVO_STANDIN_ORIGIN"));
    if (!g_origin.isValid() || g_origin.host().isEmpty() || !isLoopback(g_origin.host())) {
        std::fprintf(stderr, "ruvo-pet-standin: RUVO_STANDIN_ORIGIN must name a stand-in on the loopback\n");
        return 2;
    }
    if (const QString ca = qEnvironmentVariable("RUVO_STANDIN_CA"); !ca.isEmpty()) {
        g_authorities = QSslCertificate::fromPath(ca, QSsl::Pem);
        if (g_authorities.isEmpty()) {
            std::fprintf(stderr, "ruvo-pet-standin: no certificate in RUVO_STANDIN_CA\n");
            return 2;
        }
    }
    ruvo::net::setRequestHook(sendToStandIn);
    return ruvoProgramMain(argc, argv);
}
