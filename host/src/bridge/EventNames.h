#pragma once
// Names of the events the host itself sends. Pages may not emit these, so that no page can
// pretend to be the host (a forged "ruvo:boss" or "ruvo:wechat-login").
#include <QString>
#include <QStringList>

namespace ruvo::events {

inline const QString IdleTick = QStringLiteral("ruvo:idle-tick");
inline const QString InputPulse = QStringLiteral("ruvo:input-pulse");
inline const QString CursorGaze = QStringLiteral("ruvo:cursor-gaze");
inline const QString WechatTick = QStringLiteral("ruvo:wechat-tick");
inline const QString WechatLogin = QStringLiteral("ruvo:wechat-login");
inline const QString Boss = QStringLiteral("ruvo:boss");
inline const QString QuickInput = QStringLiteral("ruvo:quick-input");
inline const QString TrayOvertime = QStringLiteral("ruvo:tray-ot");
inline const QString AwakeningReplay = QStringLiteral("ruvo:awakening-replay");
inline const QString AwakeningFinished = QStringLiteral("ruvo:awakening-finished");
inline const QString WakeInstance = QStringLiteral("ruvo:wake-instance");
inline const QString StateChanged = QStringLiteral("ruvo:state-changed");
inline const QString SkinsChanged = QStringLiteral("ruvo:skins-changed");
inline const QString LlmDelta = QStringLiteral("ruvo:llm-delta");
inline const QString P0LlmDelta = QStringLiteral("p0:llm-delta");
inline const QString LlmDone = QStringLiteral("ruvo:llm-done");
inline const QString LlmError = QStringLiteral("ruvo:llm-error");
inline const QString UpdateProgress = QStringLiteral("ruvo:update-progress");
inline const QString StoreChanged = QStringLiteral("ruvo:store-changed");

inline const QStringList &hostOnly()
{
    static const QStringList names{IdleTick, InputPulse, CursorGaze, WechatTick, WechatLogin, Boss,
                                   QuickInput, TrayOvertime, AwakeningReplay, AwakeningFinished,
                                   WakeInstance, StateChanged, SkinsChanged, LlmDelta, P0LlmDelta, LlmDone, LlmError,
                                   UpdateProgress, StoreChanged};
    return names;
}

// Whether a page may send an event of this name. Pages listen by exact name, but a name that
// differs from a host event only in case or surrounding blanks, or that hides control or
// blank characters, can only be meant to look like something it is not.
inline bool pageMayEmit(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const char32_t c : name.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            if (QChar::isSpace(c))
                return false;
        }
    }
    const QString folded = name.trimmed().toCaseFolded();
    for (const QString &host : hostOnly()) {
        if (folded == host.toCaseFolded())
            return false;
    }
    return true;
}

} // namespace ruvo::events
