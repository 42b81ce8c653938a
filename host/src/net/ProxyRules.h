#pragma once
// Which proxy a request goes through, from the usual variables: http_proxy, https_proxy,
// all_proxy and no_proxy, each in either case (the lower-case one wins). Loopback addresses
// always go direct, so a local model server works behind a company proxy.
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QProcessEnvironment>
#include <QStringList>

namespace ruvo::net {

class ProxyRules {
public:
    static ProxyRules fromEnvironment(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

    QNetworkProxy proxyFor(const QUrl &url) const;

private:
    bool bypass(const QUrl &url) const;

    QString m_http, m_https, m_all;
    QStringList m_noProxy;
};

class ProxyFactory : public QNetworkProxyFactory {
public:
    explicit ProxyFactory(ProxyRules rules) : m_rules(std::move(rules)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override;

private:
    ProxyRules m_rules;
};

bool isLoopbackHost(const QString &host);

} // namespace ruvo::net
