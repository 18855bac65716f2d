// The one table of connection settings: for each, its key in navlook.conf, its option of
// navlook-search, how its text is read, its help text and its default. The window and
// navlook-search build their connection from it, and --help, the man page, the bash
// completion and the README are held to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection_options.h"
#include "platform/settings.h"

// Where and how a search connects, short of the password's way there.
struct TConnectionChoice {
    std::optional<std::string> host; // absent: not chosen (the window keeps its box's text)
    std::optional<std::string> user;
    std::optional<std::string> password; // the keyring's, when it had one
    TConnectionOptions options;
};

struct TConnectionSetting {
    std::string_view key;         // in the group [connection]; empty: none
    std::string_view flag;        // navlook-search's option; empty: none
    std::string_view valueName;   // what --help shows after the option
    std::string_view help;        // --help's text; each "\n" starts a further line
    std::string_view defaultText; // as navlook-search's messages name the default
    std::string_view expected;    // what a value must be, for the messages; empty: any text
    // Sets the setting in choice; false, leaving choice alone, when text does not hold.
    bool (*assign)(TConnectionChoice& choice, std::string_view text);
    // What a key in the file that does not hold stands for; empty: the default.
    std::string_view fallback;
};

const std::vector<TConnectionSetting>& connectionSettingsTable();

// The row of navlook-search's option flag ("--port"); null for any other.
const TConnectionSetting* connectionSettingOfFlag(std::string_view flag);

// The settings file's keys turned into a choice; a key that does not hold stands for its
// fallback, and problems says which and why. A file that was passed over stands for
// tls=verify-identity: it may have asked for that.
TConnectionChoice connectionChoiceFromSettings(const platform::ConnectionSettings& settings,
                                               std::vector<std::string>& problems);

// One entry of --help: "  --flag VALUE" and its text in a column, each further line of
// the text indented to that column.
std::string helpEntry(std::string_view flag, std::string_view valueName, std::string_view help);

// --help's entries for every row with an option, in the table's order.
std::string connectionHelpText();
