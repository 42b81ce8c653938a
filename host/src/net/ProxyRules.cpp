#include "net/ProxyRules.h"

#include <QHostAddress>
#include <QUrl>

namespace ruvo::net {

static QString variable(const QProcessEnvironment &env, const QString &lower)
{
    const QString value = env.value(lower).trimmed();
    return value.isEmpty() ? env.value(lower.toUpper()).trimmed() : value;
}

ProxyRules ProxyRules::fromEnvironment(const QProcessEnvironment &env)
{
    ProxyRules rules;
    rules.m_http = variable(env, QStringLiteral("http_proxy"));
    rules.m_https = variable(env, QStringLiteral("https_proxy"));
    rules.m_all = variable(env, QStringLiteral("all_proxy"));
    for (const QString &entry : variable(env, QStringLiteral("no_proxy")).split(u',', Qt::SkipEmptyParts)) {
        const QString e = entry.trimmed().toLower();
        if (!e.isEmpty())
            rules.m_noProxy.append(e);
    }
    return rules;
}

bool isLoopbackHost(const QString &host)
{
    const QString h = host.toLower();
    if (h == u"localhost" || h.endsWith(QStringLiteral(".localhost")))
        return true;
    QHostAddress address;
    return address.setAddress(h) && address.isLoopback();
}

bool ProxyRules::bypass(const QUrl &url) const
{
    const QString host = url.host().toLower();
    for (QString entry : m_noProxy) {
        if (entry == u"*")
            return true;
        // "host:port" limits the entry to that port.
        const qsizetype colon = entry.lastIndexOf(u':');
        if (colon > 0 && !entry.contains(u']') && entry.count(u':') == 1) {
            bool ok = false;
            const int port = entry.mid(colon + 1).toInt(&ok);
            if (!ok)
                continue;
            if (port != url.port(url.scheme() == u"https" ? 443 : 80))
                continue;
            entry = entry.left(colon);
        }
        if (entry.startsWith(QStringLiteral("*.")))
            entry = entry.mid(1);
        if (entry.startsWith(u'.')) {
            if (host.endsWith(entry) || host == entry.mid(1))
                return true;
        } else if (host == entry || host.endsWith(u'.' + entry)) {
            return true;
        }
    }
    return false;
}

static QNetworkProxy proxyFromText(const QString &text)
{
    QUrl url(text.contains(QStringLiteral("://")) ? text : QStringLiteral("http://") + text);
    const QString scheme = url.scheme().toLower();
    QNetworkProxy::ProxyType type = QNetworkProxy::HttpProxy;
    if (scheme == u"socks5" || scheme == u"socks5h" || scheme == u"socks")
        type = QNetworkProxy::Socks5Proxy;
    else if (scheme != u"http" && scheme != u"https")
        return QNetworkProxy(QNetworkProxy::NoProxy);
    if (url.host().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy proxy(type, url.host(), quint16(url.port(1080)), url.userName(QUrl::FullyDecoded),
                        url.password(QUrl::FullyDecoded));
    return proxy;
}

QNetworkProxy ProxyRules::proxyFor(const QUrl &url) const
{
    if (isLoopbackHost(url.host()) || bypass(url))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QString specific = url.scheme() == u"https" ? m_https : m_http;
    const QString chosen = specific.isEmpty() ? m_all : specific;
    if (chosen.isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return proxyFromText(chosen);
}

QList<QNetworkProxy> ProxyFactory::queryProxy(const QNetworkProxyQuery &query)
{
    return {m_rules.proxyFor(query.url())};
}

} // namespace ruvo::net
