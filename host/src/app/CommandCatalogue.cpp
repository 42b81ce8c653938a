/*
 * Fills the bridge's command table with every command the pages can call, each with its argument
 * specs and a handler. Most handlers close over the HostApp by reference and reach its windows,
 * store, events and desktop services through it, so the host must outlive the table's use. Three
 * local helpers build the bridge::Command values: one for plain synchronous handlers, one that
 * hands the desktop integration to synchronous handlers and may list state needs, and one whose
 * handlers answer later through a Reply. Skin commands share one callback that announces
 * SkinsChanged to every window. The model gateway and the job list are created with the host as
 * their parent and add their own commands.
 */
#include "app/CommandCatalogue.h"

#include "app/HostApp.h"
#include "bridge/EventNames.h"
#include "datadir/DataDir.h"
#include "datadir/StateFile.h"
#include "geometry/PetWindowCommands.h"
#include "os/OsCommands.h"
#include "monitors/IdleCommands.h"
#include "net/LlmGateway.h"
#include "net/JobList.h"
#include "platform/DesktopInput.h"
#include "skins/SkinCommands.h"
#include "store/StoreService.h"

#include <QJsonObject>

namespace ruvo::app {

using bridge::Answer;
using bridge::ArgSpec;
using bridge::ArgType;
using bridge::Call;

namespace {

// A success becomes an empty result answer; a failure passes its error text through unchanged.
Answer answerFrom(const Result<void> &r) { return r ? Answer::result() : Answer::failure(r.error()); }

// The data directory comes from ensureDataDir, and its value or its error becomes the answer.
Answer getDataDir(const Call &)
{
    auto dir = datadir::ensureDataDir();
    return dir ? Answer::result(*dir) : Answer::failure(dir.error());
}

Answer loadAppState(const Call &)
{
    auto dir = datadir::ensureDataDir();
    if (!dir)
        return Answer::failure(dir.error());
    auto loaded = state::load(*dir);
    if (!loaded)
        return Answer::failure(loaded.error());
    // The version is converted to double because JSON numbers are doubles; the key-value part is
    // passed through as loaded.
    return Answer::result(QJsonObject{{"version", double(loaded->version)}, {"kv", loaded->kv}});
}

} // namespace

void declareCommands(bridge::CommandTable &table, HostApp &host)
{
    // Only synchronous commands go through here: the fourth and fifth Command fields, the
    // later-answer handler and the needed state kinds, stay empty.
    auto sync = [&table](QString name, QList<ArgSpec> args, bridge::SyncHandler handler) {
        table.add(bridge::Command{std::move(name), std::move(args), std::move(handler), {}, {}});
    };

    // Windows
    sync("open_settings", {}, [&host](const Call &) {
        host.windows().showControlCenter();
        return Answer::result();
    });
    sync("wake_pet_window", {}, [&host](const Call &) {
        host.windows().raiseTopmost(labels::Pet);
        return Answer::result();
    });

    // Data directory and state file
    sync("get_data_dir", {}, getDataDir);
    sync("load_app_state", {}, loadAppState);
    // StateChanged goes to every window only after a successful save; a failed save is answered
    // with its error and announces nothing.
    sync("save_app_state", {{"kv", ArgType::Any}}, [&host](const Call &call) {
        auto dir = datadir::ensureDataDir();
        if (!dir)
            return Answer::failure(dir.error());
        auto saved = state::save(*dir, call.args.value("kv"));
        if (saved)
            host.events().emitAll(events::StateChanged);
        return answerFrom(saved);
    });

    // The pages' key-value store. `writeId` comes back in the announcements of the write.
    sync("store_set", {{"key", ArgType::Text}, {"value", ArgType::Text}, {"writeId", ArgType::Text, true}}, [&host](const Call &call) {
        // A one-change apply with the new value; store_remove below sends the same shape with an
        // empty optional as its value, which is how a removal is expressed.
        return host.store().apply({store::Change{call.text("key"), call.text("value")}}, call.text("writeId"));
    });
    sync("store_remove", {{"key", ArgType::Text}, {"writeId", ArgType::Text, true}}, [&host](const Call &call) {
        return host.store().apply({store::Change{call.text("key"), std::nullopt}}, call.text("writeId"));
    });
    // With `ifUnchangedSince` the write is refused when one of its keys or `readKeys` changed
    // after that sequence number (a read-modify-write made on an older copy).
    sync("store_apply",
         {{"changes", ArgType::Array}, {"ifUnchangedSince", ArgType::Whole, true}, {"readKeys", ArgType::TextList, true},
          {"writeId", ArgType::Text, true}},
         [&host](const Call &call) {
             // Malformed changes are refused here, before the store is touched, so nothing of them
             // is written.
             auto changes = store::changesFromJson(call.args.value("changes"));
             if (!changes)
                 return Answer::failure(changes.error());
             // When the arguments carry no condition the write goes through unconditionally, with
             // the same writeId.
             const auto condition = store::conditionFromArgs(call.args);
             return condition ? host.store().apply(*changes, *condition, call.text("writeId"))
                              : host.store().apply(*changes, call.text("writeId"));
         });
    // Values the announcements leave out: large ones and cold keys.
    sync("store_get", {{"keys", ArgType::TextList}}, [&host](const Call &call) {
        // The keys arrive as a JSON array and are turned into a string list through QVariant.
        return host.store().get(call.args.value("keys").toVariant().toStringList());
    });
    sync("store_get_part", {{"key", ArgType::Text}, {"offset", ArgType::Whole}, {"count", ArgType::Whole}}, [&host](const Call &call) {
        // Offset and count arrive as JSON numbers and are narrowed to 64-bit integers before
        // reaching the store.
        return host.store().getPart(call.text("key"), qint64(call.number("offset")), qint64(call.number("count")));
    });

    // Custom skin store
    const skins::SkinsChanged skinsChanged = [&host] { host.events().emitAll(events::SkinsChanged); };
    // Needs no host or callback, so the handler function is registered directly.
    sync("list_custom_skins", {}, skins::listCustomSkins);
    // Each skin command gets its own copy of the callback; that copy still refers to the host by
    // reference.
    sync("import_skin_path", {{"path", ArgType::Text}}, [skinsChanged](const Call &call) {
        return skins::importSkinPath(call, skinsChanged);
    });
    sync("import_skin_zip_bytes", {{"bytes", ArgType::Bytes}}, [skinsChanged](const Call &call) {
        return skins::importSkinZipBytes(call, skinsChanged);
    });
    sync("delete_custom_skin", {{"id", ArgType::Text}}, [skinsChanged](const Call &call) {
        return skins::deleteCustomSkin(call, skinsChanged);
    });

    // Pet and HUD geometry, click-through regions; idle time
    geometry::declarePetGeometryCommands(table, geometry::windowSetPort(host.windows(), host.state().boss),
                                         host.state().hitRegions);
    // Idle commands receive a desktop connection factory instead of the host.
    monitors::declareIdleCommands(table, platform::desktopConnectionFactory());

    // Tray, global shortcuts and OS integration
    auto &desktop = host.desktop();
    // The handler is copied into the wrapper while desktop is captured by reference, so the
    // desktop integration must outlive the table's use of these commands.
    auto withDesktop = [&table, &desktop](QString name, QList<ArgSpec> args, auto handler,
                                          QList<bridge::StateKind> needs = {}) {
        table.add(bridge::Command{std::move(name), std::move(args),
                                  [&desktop, handler](const Call &call) { return handler(desktop, call); }, {}, needs});
    };
    // The credential store answers later, through its own queue, in call order.
    auto withDesktopLater = [&table, &desktop](QString name, QList<ArgSpec> args, auto handler) {
        // The synchronous slot stays empty and the Reply is moved into the handler, which answers
        // once the credential store is done.
        table.add(bridge::Command{std::move(name), std::move(args), {},
                                  [&desktop, handler](const Call &call, bridge::Reply reply) {
                                      handler(desktop, call, std::move(reply));
                                  },
                                  {}});
    };
    // The only desktop command here that declares a state kind it needs.
    withDesktop("update_global_shortcuts", {{"bossKey", ArgType::Text}, {"quickKey", ArgType::Text}},
                os::updateGlobalShortcuts, {bridge::StateKind::Shortcuts});
    withDesktop("set_autostart", {{"enabled", ArgType::Boolean}}, os::setAutostart);
    withDesktop("is_autostart_enabled", {}, os::isAutostartEnabled);
    withDesktopLater("save_secret", {{"key", ArgType::Text}, {"value", ArgType::Text}}, os::saveSecretCommand);
    withDesktopLater("get_secret", {{"key", ArgType::Text}}, os::getSecretCommand);
    withDesktopLater("remove_secret", {{"key", ArgType::Text}}, os::removeSecretCommand);
    withDesktop("save_report_document", {{"filename", ArgType::Text}, {"content", ArgType::Text}},
                os::saveReportDocument);
    withDesktop("save_report_binary", {{"filename", ArgType::Text}, {"base64Data", ArgType::Text}},
                os::saveReportBinary);
    withDesktop("open_external_url", {{"url", ArgType::Text}}, os::openExternalUrl);
    withDesktop("play_awakening_audio", {}, os::playAwakeningAudio);
    withDesktop("stop_awakening_audio", {}, os::stopAwakeningAudio);
    withDesktop("replay_awakening_window", {}, os::replayAwakeningCommand);
    withDesktop("close_awakening_window", {}, os::closeAwakeningCommand);

    // The model gateway: its events go to the calling window only.
    auto *gateway = new net::LlmGateway(
        [&host](const QString &label, const QString &name, const QJsonValue &payload) {
            host.events().emitTo(label, name, payload);
        },
        {}, net::ProxyRules::fromEnvironment(), &host);
    // The job list is owned by the host the same way and, like the gateway, adds its commands
    // itself.
    gateway->declare(table);

    // The job board's list: page, size and keyword only.
    auto *jobs = new net::JobList({}, net::ProxyRules::fromEnvironment(), &host);
    jobs->declare(table);
}

} // namespace ruvo::app
