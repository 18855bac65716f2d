#include "keyring.h"

#include "settings.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {
namespace {

// Long enough for the bus to start a keyring service on demand; short enough that a
// service that never answers goes unnoticed next to the window opening.
constexpr guint KeyringWaitMs = 2000;
// After cancelling, most pending calls end at once; this bounds the wait for the others.
constexpr guint CancelGraceMs = 500;

// Whether the desktop session has a session bus where the bus library looks for it
// (the same two places). Without one there is no keyring either: the bus library would
// otherwise launch a bus of its own for this process.
bool haveSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return true;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir == nullptr || *runtimeDir == '\0')
        return false;
    const std::string socketPath = std::string(runtimeDir) + "/bus";
    struct stat info {};
    return stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// One look-up, driven on a main context of its own so that no other event source of
// the process (the window's, say) runs meanwhile.
struct Lookup {
    std::string user;
    GMainContext* context = g_main_context_new();
    GCancellable* cancellable = g_cancellable_new();
    GDBusConnection* connection = nullptr;
    SecretService* service = nullptr;
    std::optional<std::string> password;
    bool finished = false;

    ~Lookup() {
        if (service != nullptr)
            g_object_unref(service);
        if (connection != nullptr)
            g_object_unref(connection);
        // The proxies' signal subscriptions free their data from idle callbacks on this
        // context; run them now, as nobody runs this context later.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_object_unref(cancellable);
        g_main_context_unref(context);
    }
};

void takePassword(Lookup& lookup, GList* items) {
    for (GList* node = items; node != nullptr && !lookup.password; node = node->next) {
        SecretItem* item = SECRET_ITEM(node->data);
        if (secret_item_get_locked(item))
            continue;
        SecretValue* value = secret_item_get_secret(item);
        if (value == nullptr)
            continue;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        lookup.password = std::string(bytes, length);
        secret_value_unref(value);
    }
}

void onSearched(GObject* source, GAsyncResult* result, gpointer data) {
    auto& lookup = *static_cast<Lookup*>(data);
    GList* items = secret_service_search_finish(SECRET_SERVICE(source), result, nullptr);
    takePassword(lookup, items);
    g_list_free_full(items, g_object_unref);
    lookup.finished = true;
}

void onServiceOpened(GObject*, GAsyncResult* result, gpointer data) {
    auto& lookup = *static_cast<Lookup*>(data);
    lookup.service = secret_service_open_finish(result, nullptr);
    if (lookup.service == nullptr) {
        lookup.finished = true;
        return;
    }
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(KeyringService));
    g_hash_table_insert(attributes, const_cast<char*>("user"), const_cast<char*>(lookup.user.c_str()));
    // Without SECRET_SEARCH_UNLOCK: a locked keyring stays locked and nobody is prompted.
    secret_service_search(lookup.service, nullptr, attributes,
                          static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                          lookup.cancellable, onSearched, &lookup);
    g_hash_table_unref(attributes);
}

void onBus(GObject*, GAsyncResult* result, gpointer data) {
    auto& lookup = *static_cast<Lookup*>(data);
    lookup.connection = g_bus_get_finish(result, nullptr);
    if (lookup.connection == nullptr) {
        lookup.finished = true;
        return;
    }
    // The bus library's shared connection would end the whole process when the bus goes
    // away; a keyring that leaves must not take the window with it.
    g_dbus_connection_set_exit_on_close(lookup.connection, FALSE);
    // A proxy of our own (not the shared one), bound to this look-up's context.
    secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, lookup.cancellable,
                        onServiceOpened, &lookup);
}

// Runs the context until the look-up ends or `waitMs` have passed; true when it ended.
bool runFor(Lookup& lookup, guint waitMs) {
    bool expired = false;
    GSource* timer = g_timeout_source_new(waitMs);
    g_source_set_callback(timer, [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &expired, nullptr);
    g_source_attach(timer, lookup.context);
    while (!lookup.finished && !expired)
        g_main_context_iteration(lookup.context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    return lookup.finished;
}

} // namespace

std::optional<std::string> readKeyringPassword(const std::string& user) {
    if (!haveSessionBus())
        return std::nullopt;

    auto lookup = std::make_unique<Lookup>();
    lookup->user = user;
    g_main_context_push_thread_default(lookup->context);
    g_bus_get(G_BUS_TYPE_SESSION, lookup->cancellable, onBus, lookup.get());
    bool ended = runFor(*lookup, KeyringWaitMs);
    if (!ended) {
        g_cancellable_cancel(lookup->cancellable);
        ended = runFor(*lookup, CancelGraceMs);
    }
    g_main_context_pop_thread_default(lookup->context);
    if (!ended) {
        // A call that ignores cancelling (the bus's greeting does) still refers to the
        // look-up. Its reply will arrive on a context that nobody runs any more, so the
        // look-up is merely kept, to the end of the process.
        static auto* const abandoned = new std::vector<std::unique_ptr<Lookup>>;
        abandoned->push_back(std::move(lookup));
        return std::nullopt;
    }
    return lookup->password;
}

} // namespace platform
