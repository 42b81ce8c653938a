#pragma once
// The activity monitor's window on the WeChat client. Until the real check lands,
// the seam answers a well-formed "not running" snapshot, so that the loop, its events and its
// login transition already work and the pages can rely on the payload's shape.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace ruvo::monitors {

struct WeChatAccountInfo {
    QString accountFp; // 16 lower-case hex digits
    QString maskedId;
    QString source; // "wechat4" or "wechat3"
};

struct WeChatSessionSnapshot {
    bool running = false;
    bool loggedIn = false;
    QString processName;
    std::optional<QString> activeAccountFp;
    std::optional<QString> activeMaskedId;
    QList<WeChatAccountInfo> activeAccounts;
    quint64 checkedAt = 0; // seconds since 1970-01-01 UTC

    QJsonObject toJson() const
    {
        auto textOrNull = [](const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(); };
        QJsonArray accounts;
        for (const WeChatAccountInfo &a : activeAccounts)
            accounts.append(QJsonObject{{"account_fp", a.accountFp}, {"masked_id", a.maskedId}, {"source", a.source}});
        return QJsonObject{
            {"running", running},
            {"logged_in", loggedIn},
            {"process_name", processName},
            {"active_account_fp", textOrNull(activeAccountFp)},
            {"active_masked_id", textOrNull(activeMaskedId)},
            {"active_accounts", accounts},
            {"checked_at", double(checkedAt)},
        };
    }

    // The "ruvo:wechat-login" payload.
    QJsonObject loginJson() const
    {
        auto textOrNull = [](const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(); };
        return QJsonObject{{"process", processName},
                           {"active_account_fp", textOrNull(activeAccountFp)},
                           {"active_masked_id", textOrNull(activeMaskedId)}};
    }
};

// Takes one snapshot. May run on the activity thread at the same time as the
// check_wechat_status command on the event thread, so it keeps no shared state.
using WeChatCheck = std::function<WeChatSessionSnapshot()>;

// Until the real check lands: no client running, checked now.
WeChatCheck notRunningWeChatCheck();

} // namespace ruvo::monitors
