// The man page, the bash completion and the reference pages of doc/ name exactly the
// options that navlook-search takes and the settings file's keys that the table of
// connection settings reads, and the README and the page of character sets the sets that
// the session offers: a setting added to the table and not to them, or left in them after
// it went, fails here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/search_options.h"
#include "config/connection_settings.h"
#include "db/connection_charset.h"

namespace {

using Names = std::set<std::string>;

std::string sourceFile(const std::string& path) {
    const char* dir = std::getenv("NAVLOOK_SOURCE_DIR");
    std::ifstream in(std::string(dir != nullptr ? dir : ".") + "/" + path);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << path;
    return text.str();
}

// Group 1 of each match of pattern in text.
Names matches(const std::string& text, const std::string& pattern) {
    Names names;
    const std::regex re(pattern, std::regex::multiline);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        names.insert((*it)[1]);
    return names;
}

// Group 1 of each match of pattern in the lines of text that start with prefix.
Names matchesInLines(const std::string& text, const std::string& prefix,
                     const std::string& pattern) {
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with(prefix)) kept += line + "\n";
    return matches(kept, pattern);
}

// The part of text from the first line that starts with `from` to the next that
// starts with `to` (or the end).
std::string section(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find("\n" + from);
    EXPECT_NE(start, std::string::npos) << from;
    if (start == std::string::npos) return "";
    const std::size_t end = text.find("\n" + to, start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The part of text between the first from and the next to after it.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    EXPECT_NE(start, std::string::npos) << from;
    if (start == std::string::npos) return "";
    const std::size_t end = text.find(to, start + from.size());
    EXPECT_NE(end, std::string::npos) << to;
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Names tableKeys() {
    Names keys;
    for (const TConnectionSetting& setting : connectionSettingsTable())
        if (!setting.key.empty()) keys.insert(std::string(setting.key));
    return keys;
}

Names optionNames() {
    const std::vector<std::string> names = searchOptionNames();
    return Names(names.begin(), names.end());
}

Names longOptionNames() {
    Names names;
    for (const std::string& name : optionNames())
        if (name.starts_with("--")) names.insert(name);
    return names;
}

Names optionFileKeys() {
    Names keys;
    for (const TConnectionSetting& setting : connectionSettingsTable())
        if (!setting.optionFileKey.empty()) keys.insert(std::string(setting.optionFileKey));
    return keys;
}

} // namespace

TEST(DocumentedOptions, TheManPageDescribesEachOptionAndKey) {
    const std::string page = sourceFile("doc/navlook-search.1.scd");
    // Each option is a definition: a line that starts with it in bold, its short form first.
    EXPECT_EQ(
        matchesInLines(section(page, "# OPTIONS", "# EXIT"), "*-", R"(\*(--?[a-zA-Z?][a-z-]*)\*)"),
        optionNames());
    const std::string files = section(page, "# FILES", "What comes from where");
    EXPECT_EQ(matches(section(files, "_~/.config", "_/etc"), R"(\b_([a-z][a-z_]*)_\b)"),
              tableKeys());
    Names named = matches(section(files, "_/etc", "What comes"), R"(\*([a-z][a-z-]*)\*)");
    named.erase("navlook-search");
    EXPECT_EQ(named, optionFileKeys());
}

TEST(DocumentedOptions, TheCompletionOffersEachOption) {
    const std::string completion = sourceFile("packaging/navlook-search.bash-completion");
    const std::string offered =
        section(completion, "        COMPREPLY=($(compgen -W '--", "    fi");
    EXPECT_EQ(matches(offered, R"((--[a-z-]+))"), longOptionNames());
}

TEST(DocumentedOptions, TheReferenceTablesNameEachOptionAndKey) {
    // The command line's page has the option table, whose rows start with an option; the
    // settings' page has the table of settings, whose rows start with a key.
    const std::string options = sourceFile("doc/command-line.md");
    EXPECT_EQ(matchesInLines(options, "| `-", R"(`(--?[a-zA-Z?][a-z-]*))"), optionNames());
    const std::string settings = sourceFile("doc/settings.md");
    EXPECT_EQ(matches(settings, R"(^\| `([a-z_]+)=`)"), tableKeys());
    EXPECT_EQ(matches(settings, R"(^\| (?:`[a-z_]+=`|—) \| `([a-z-]+)` \|)"), optionFileKeys());
}

TEST(DocumentedOptions, TheReadmeAndTheCharsetPageListEachOfferedSet) {
    Names offered;
    for (const TLegacyCharset& set : legacyCharsets())
        offered.insert(std::string(set.name));
    const std::string pattern = R"(`([a-z0-9]+)`)";
    EXPECT_EQ(matches(between(sourceFile("README.md"), "with ASCII unchanged:", "What each does"),
                      pattern),
              offered);
    EXPECT_EQ(matches(between(sourceFile("doc/character-sets.md"),
                              "with ASCII unchanged:", "Any other name"),
                      pattern),
              offered);
}
