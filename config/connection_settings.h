// The one table of connection settings: for each, its key in navlook.conf, its key in
// the MySQL option files, its options of navlook-search, how its text is read, its help
// text and its default. The window and navlook-search build their connection from it,
// and --help, the man page, the bash completion and the pages of doc/ are held to it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection_options.h"
#include "platform/option_files.h"
#include "platform/settings.h"

// Where and how a search connects, short of the password's way there.
struct TConnectionChoice {
    std::optional<std::string> host; // absent: not chosen (the window keeps its box's text)
    std::optional<std::string> user;
    std::optional<std::string> password; // the keyring's, or an option file's
    TConnectionOptions options;
    // What the level of sources being read named (the option files, navlook.conf, the
    // environment, the command line): a CA file there without a mode there asks for
    // verify-ca at least, whatever mode a lower level named (settleConnectionChoice).
    bool tlsModeChosen = false;
    bool tlsCaChosen = false;
};

// What an option takes, which decides how a command line reads it.
enum class TOptionKind {
    value,  // a text, which the row reads
    toggle, // nothing: the option alone sets it (an option file's key may still say 0 or 1)
    // A text naming a file that is read only later: a command line checks at once that it
    // is there to read, so that a typo is bad usage and not a failed connection.
    file,
    // A password: never taken from a command line, where every user could read it in the
    // process list, and never repeated in a message.
    secret,
};

// A setting's text once read: what it sets in a choice, at whichever level it is
// applied. Empty when the text does not hold.
using TSettingAssignment = std::function<void(TConnectionChoice& choice)>;

struct TConnectionSetting {
    std::string_view key = {};           // in the group [connection]; empty: none
    std::string_view optionFileKey = {}; // in the option files' [client]; empty: none
    std::string_view flag = {};          // navlook-search's option; empty: none
    char shortFlag = 0;                  // its one-letter form; 0: none
    TOptionKind kind = TOptionKind::value;
    std::string_view valueName = {};   // what --help shows after the option
    std::string_view help = {};        // --help's text; each "\n" starts a further line
    std::string_view defaultText = {}; // navlook-search's default, for the messages
    std::string_view expected = {};    // what a value must be, for the messages; empty: any text
    // Reads a text of this setting (an empty one for a toggle given alone).
    TSettingAssignment (*parse)(std::string_view text) = nullptr;
    // What a key in navlook.conf that does not hold stands for; empty: it is ignored.
    std::string_view fallback = {};
    // A value that does not hold is never ignored: a port that fell back to the default
    // would point the search at another server. No connection is made with it.
    bool mustHold = false;
};

const std::vector<TConnectionSetting>& connectionSettingsTable();

// The row of navlook-search's option ("--port" or "-P"); null for any other.
const TConnectionSetting* connectionSettingOfFlag(std::string_view flag);

// navlook.conf's keys over choice; a key that does not hold stands for its fallback, and
// problems says which and why. A file that was passed over stands for
// tls=verify-identity: it may have asked for that.
void applySettingsFile(const platform::ConnectionSettings& settings, TConnectionChoice& choice,
                       std::vector<std::string>& problems);

// Whether an option file's key names, or may name, one of the mariadb client's TLS
// options: any spelling with "ssl" or "tls" in it, in any case, and the first letters
// of one of their names ("ss", "tl"), which the client takes for the whole name.
bool isTlsOptionFileKey(std::string_view key);

// The option files' [client] keys over choice, as the mariadb client reads them: a key
// of no row is another program's and passes unseen; a value that does not hold is named
// in problems and ignored. The TLS options are read from files.entries (those that
// isTlsOptionFileKey kept), in their order, with every prefix and value the client
// takes; one that is not understood here is named with its file and line, and no
// search connects. A file that was passed over makes tls stand for verify-identity.
void applyOptionFileKeys(const platform::OptionFileKeys& files, TConnectionChoice& choice,
                         std::vector<std::string>& problems);

// MYSQL_TCP_PORT and MYSQL_UNIX_PORT over choice, as the client library reads them.
void applyEnvironment(TConnectionChoice& choice, std::vector<std::string>& problems);

// Ends one level of sources: a CA file named at that level without a mode at that level
// asks for verify-ca, or keeps verify-identity if that stands; never a weaker check.
void settleConnectionChoice(TConnectionChoice& choice);

// The window's connection: the defaults, then navlook.conf, settled.
TConnectionChoice connectionChoiceFromSettings(const platform::ConnectionSettings& settings,
                                               std::vector<std::string>& problems);

// One entry of --help: "  -h, --flag VALUE" and its text in a column, each further line
// of the text indented to that column.
std::string helpEntry(char shortFlag, std::string_view flag, std::string_view valueName,
                      std::string_view help);

// --help's entries for every row with an option, in the table's order.
std::string connectionHelpText();
