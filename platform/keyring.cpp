#include "keyring.h"

#include "library_loader.h"
#include "session_bus.h"
#include "settings.h"

#include <libsecret/secret.h>

#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// libsecret, and the GIO and GObject that it brings, are opened only when the keyring is
// asked: a search that reads its password from standard input starts without them, at
// the cost of the bare client. Linked, their eleven libraries would make every start a
// quarter slower, no faster than the mariadb client's. The headers give the types;
// nothing links the libraries.
// clang-format off: one entry a line, which the formatter would fold into a slope
#define NAVLOOK_KEYRING_FUNCTIONS(X)                                                               \
    X(secret_service_get_type)                                                                     \
    X(secret_service_open)                                                                         \
    X(secret_service_open_finish)                                                                  \
    X(secret_service_search)                                                                       \
    X(secret_service_search_finish)                                                                \
    X(secret_item_get_locked)                                                                      \
    X(secret_item_get_secret)                                                                      \
    X(secret_value_get)                                                                            \
    X(secret_value_unref)                                                                          \
    X(g_bus_get)                                                                                   \
    X(g_bus_get_finish)                                                                            \
    X(g_dbus_connection_set_exit_on_close)                                                         \
    X(g_bus_watch_name_on_connection)                                                              \
    X(g_bus_unwatch_name)                                                                          \
    X(g_cancellable_new)                                                                           \
    X(g_cancellable_cancel)                                                                        \
    X(g_object_unref)
// clang-format on

struct SecretLibrary {
#define NAVLOOK_KEYRING_POINTER(name) decltype(&::name) name = nullptr;
    NAVLOOK_KEYRING_FUNCTIONS(NAVLOOK_KEYRING_POINTER)
#undef NAVLOOK_KEYRING_POINTER
};

// Opened once and kept to the end of the process: GObject's types cannot be unloaded.
// Null when the library or one of its functions is not there: then there is no keyring.
const SecretLibrary* secretLibrary() {
    static const SecretLibrary* const library = []() -> const SecretLibrary* {
        LibraryHandle handle = openLibrary("libsecret-1.so.0");
        if (handle == nullptr) return nullptr;
        auto* functions = new SecretLibrary;
#define NAVLOOK_KEYRING_BINDING(name) SymbolBinding{#name, functions->name},
        const SymbolBinding bindings[] = {NAVLOOK_KEYRING_FUNCTIONS(NAVLOOK_KEYRING_BINDING)};
#undef NAVLOOK_KEYRING_BINDING
        if (bindByName(handle, bindings) != 0) {
            delete functions;
            closeLibrary(handle);
            return nullptr;
        }
        return functions;
    }();
    return library;
}

// Long enough for the bus to start a keyring service on demand; short enough that a
// service that never answers goes unnoticed next to the window opening.
constexpr guint KeyringWaitMs = 2000;
// After cancelling, most pending calls end at once; this bounds the wait for the others.
constexpr guint CancelGraceMs = 500;

// GNOME Keyring reports an unlock prompt that could not open (its prompter failed to
// start: no display, say) exactly as one the user dismissed: as dismissed. What tells them
// apart is whether a prompter was on the bus while the prompt was up: gcr's prompter, or
// the desktop's shell, under the system prompter's name, or the private one that the
// keyring falls back to while the system prompter is busy. GNOME Keyring is known by its
// own name; another Secret Service's prompts come from elsewhere.
constexpr const char* KeyringPrompterNames[] = {"org.gnome.keyring.SystemPrompter",
                                                "org.gnome.keyring.PrivatePrompter"};
constexpr const char* GnomeKeyringName = "org.gnome.keyring";

// One look-up, driven on a main context of its own so that no other event source of
// the process (the window's, say) runs meanwhile.
struct Lookup {
    explicit Lookup(const SecretLibrary& library) : secret(library) {}
    const SecretLibrary& secret;
    std::string user;
    KeyringUnlock unlock = KeyringUnlock::never;
    GMainContext* context = g_main_context_new();
    GCancellable* cancellable = secret.g_cancellable_new();
    GDBusConnection* connection = nullptr;
    SecretService* service = nullptr;
    std::optional<std::string> password;
    std::string problem;
    bool askedToUnlock = false;
    // The watches of GnomeKeyringName and KeyringPrompterNames during the unlock prompt.
    std::vector<guint> nameWatches;
    bool gnomeKeyringSeen = false;
    bool prompterSeen = false;
    const std::atomic<bool>* stop = nullptr;
    // When the wait ends (g_get_monotonic_time); an unlock prompt moves it on.
    gint64 deadline = 0;
    bool finished = false;

    ~Lookup() {
        for (guint watch : nameWatches)
            secret.g_bus_unwatch_name(watch);
        if (service != nullptr) secret.g_object_unref(service);
        if (connection != nullptr) secret.g_object_unref(connection);
        // The proxies' signal subscriptions free their data from idle callbacks on this
        // context; run them now, as nobody runs this context later.
        while (g_main_context_iteration(context, FALSE)) {
        }
        secret.g_object_unref(cancellable);
        g_main_context_unref(context);
    }

    void fail(const std::string& why, GError* error) {
        problem = why;
        if (error != nullptr) {
            problem.append(": ").append(error->message);
            g_error_free(error);
        }
        finished = true;
    }
};

// Takes the first unlocked item's secret; true when some item was locked.
bool takePassword(Lookup& lookup, GList* items) {
    bool locked = false;
    for (GList* node = items; node != nullptr && !lookup.password; node = node->next) {
        // The search gives items; the checked cast macros would need libsecret linked.
        auto* item = static_cast<SecretItem*>(node->data);
        if (lookup.secret.secret_item_get_locked(item)) {
            locked = true;
            continue;
        }
        SecretValue* value = lookup.secret.secret_item_get_secret(item);
        if (value == nullptr) continue;
        gsize length = 0;
        const gchar* bytes = lookup.secret.secret_value_get(value, &length);
        lookup.password = std::string(bytes, length);
        lookup.secret.secret_value_unref(value);
    }
    return locked;
}

void search(Lookup& lookup, SecretSearchFlags flags);

void onSearched(GObject* source, GAsyncResult* result, gpointer data) {
    auto& lookup = *static_cast<Lookup*>(data);
    GError* error = nullptr;
    GList* items = lookup.secret.secret_service_search_finish(
        reinterpret_cast<SecretService*>(source), result, &error);
    if (error != nullptr) {
        lookup.fail(lookup.askedToUnlock ? "the keyring was not unlocked"
                                         : "the keyring search failed",
                    error);
        return;
    }
    const bool locked = takePassword(lookup, items);
    g_list_free_full(items, lookup.secret.g_object_unref);
    if (lookup.password || !locked) {
        if (!lookup.password)
            lookup.problem = "the keyring holds no password for user " + lookup.user;
        lookup.finished = true;
    } else if (lookup.askedToUnlock) {
        lookup.fail(!lookup.gnomeKeyringSeen
                        ? "the keyring stayed locked: its unlock prompt was dismissed or could "
                          "not open (the keyring does not say which)"
                    : lookup.prompterSeen
                        ? "the keyring stayed locked: its unlock prompt was dismissed"
                        : "the keyring stayed locked: its unlock prompt could not open (no "
                          "prompter came on the session bus)",
                    nullptr);
    } else if (lookup.unlock == KeyringUnlock::never) {
        lookup.fail("the keyring is locked", nullptr);
    } else {
        // The desktop shows its unlock prompt now; the user takes the time they need.
        lookup.askedToUnlock = true;
        lookup.deadline = g_get_monotonic_time() + gint64{KeyringUnlockWaitMs} * 1000;
        // Watched from before the prompt: the bus reports a prompter's coming before the
        // Secret Service can report the prompt's end. A prompter already there (the
        // desktop's shell) counts as well.
        lookup.nameWatches.push_back(lookup.secret.g_bus_watch_name_on_connection(
            lookup.connection, GnomeKeyringName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
                static_cast<Lookup*>(data)->gnomeKeyringSeen = true;
            },
            nullptr, &lookup, nullptr));
        for (const char* name : KeyringPrompterNames)
            lookup.nameWatches.push_back(lookup.secret.g_bus_watch_name_on_connection(
                lookup.connection, name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, const gchar*, gpointer data) {
                    static_cast<Lookup*>(data)->prompterSeen = true;
                },
                nullptr, &lookup, nullptr));
        search(lookup, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK |
                                                      SECRET_SEARCH_LOAD_SECRETS));
    }
}

void search(Lookup& lookup, SecretSearchFlags flags) {
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(attributes, const_cast<char*>("service"),
                        const_cast<char*>(KeyringService));
    g_hash_table_insert(attributes, const_cast<char*>("user"),
                        const_cast<char*>(lookup.user.c_str()));
    lookup.secret.secret_service_search(lookup.service, nullptr, attributes, flags,
                                        lookup.cancellable, onSearched, &lookup);
    g_hash_table_unref(attributes);
}

void onServiceOpened(GObject*, GAsyncResult* result, gpointer data) {
    auto& lookup = *static_cast<Lookup*>(data);
    GError* error = nullptr;
    lookup.service = lookup.secret.secret_service_open_finish(result, &error);
    if (lookup.service == nullptr) {
        lookup.fail("no Secret Service on the session bus", error);
        return;
    }
    // First without unlocking: an unlocked keyring answers at once, and only a locked
    // item of ours is worth a prompt.
    search(lookup, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS));
}

void onBus(GObject*, GAsyncResult* result, gpointer data) {
    auto& lookup = *static_cast<Lookup*>(data);
    GError* error = nullptr;
    lookup.connection = lookup.secret.g_bus_get_finish(result, &error);
    if (lookup.connection == nullptr) {
        lookup.fail("the session bus cannot be reached", error);
        return;
    }
    // The bus library's shared connection would end the whole process when the bus goes
    // away; a keyring that leaves must not take the window with it.
    lookup.secret.g_dbus_connection_set_exit_on_close(lookup.connection, FALSE);
    // A proxy of our own (not the shared one), bound to this look-up's context.
    lookup.secret.secret_service_open(lookup.secret.secret_service_get_type(), nullptr,
                                      SECRET_SERVICE_OPEN_SESSION, lookup.cancellable,
                                      onServiceOpened, &lookup);
}

bool stopped(const Lookup& lookup) {
    return lookup.stop != nullptr && lookup.stop->load();
}

// Runs the context until the look-up ends, its deadline passes or it is stopped; true
// when it ended.
bool runUntilDeadline(Lookup& lookup, bool heedStop) {
    // Wakes the loop now and then to look at the deadline, which may move meanwhile.
    GSource* ticker = g_timeout_source_new(50);
    g_source_set_callback(
        ticker, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);
    g_source_attach(ticker, lookup.context);
    while (!lookup.finished && g_get_monotonic_time() < lookup.deadline &&
           !(heedStop && stopped(lookup)))
        g_main_context_iteration(lookup.context, TRUE);
    g_source_destroy(ticker);
    g_source_unref(ticker);
    return lookup.finished;
}

} // namespace

KeyringAnswer lookUpKeyringPassword(const std::string& user, KeyringUnlock unlock,
                                    const std::atomic<bool>* stop) {
    if (!haveSessionBus()) return {std::nullopt, "no session bus, so no keyring"};
    const SecretLibrary* library = secretLibrary();
    if (library == nullptr)
        return {std::nullopt, "libsecret-1.so.0 cannot be opened or lacks a function"};

    auto lookup = std::make_unique<Lookup>(*library);
    lookup->user = user;
    lookup->unlock = unlock;
    lookup->stop = stop;
    lookup->deadline = g_get_monotonic_time() + gint64{KeyringWaitMs} * 1000;
    g_main_context_push_thread_default(lookup->context);
    library->g_bus_get(G_BUS_TYPE_SESSION, lookup->cancellable, onBus, lookup.get());
    bool ended = runUntilDeadline(*lookup, true);
    const bool cancelled = !ended;
    const bool wasStopped = cancelled && stopped(*lookup);
    if (!ended) {
        // Cancelling an open unlock prompt has libsecret withdraw it (Prompt.Dismiss).
        library->g_cancellable_cancel(lookup->cancellable);
        lookup->deadline = g_get_monotonic_time() + gint64{CancelGraceMs} * 1000;
        ended = runUntilDeadline(*lookup, false);
    }
    const char* const cut =
        wasStopped ? "the look-up was stopped" : "the keyring did not answer in time";
    g_main_context_pop_thread_default(lookup->context);
    if (!ended) {
        // A call that ignores cancelling (the bus's greeting does) still refers to the
        // look-up. Its reply will arrive on a context that nobody runs any more, so the
        // look-up is merely kept, to the end of the process. Look-ups may run on threads
        // of their own.
        static std::mutex abandonedMutex;
        static auto* const abandoned = new std::vector<std::unique_ptr<Lookup>>;
        lookup->stop = nullptr; // the flag need not outlive this call
        const std::lock_guard lock(abandonedMutex);
        abandoned->push_back(std::move(lookup));
        return {std::nullopt, cut};
    }
    if (lookup->password) return {lookup->password, ""};
    // A look-up cancelled at its deadline ends with the cancelling as its error.
    return {std::nullopt, cancelled ? cut : lookup->problem};
}

} // namespace platform
