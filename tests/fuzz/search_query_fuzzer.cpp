// Arbitrary filter texts must never change the shape of the statement: one line, one
// semicolon at the end, and each value only ever as the text of its own literal.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/search_query.h"
#include "tests/support/sql_text.h"

namespace {

// The statement as the server's lexer sees it: the text outside single-quoted literals,
// with "?" for each literal, and what each literal reads as.
struct Reading {
    std::string outside;
    std::vector<std::string> literals;
    bool complete = true;
};

char unescaped(char c, std::string& literal) {
    switch (c) {
    case '0':
        return '\0';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'b':
        return '\b';
    case 'Z':
        return '\x1a';
    case '%':
    case '_':
        literal += '\\';
        return c; // kept with the backslash, for LIKE to see
    default:
        return c;
    }
}

// gbk: the server reads the statement in GBK, where a lead and a trail byte are one
// character even when the trail byte is a backslash.
Reading readAsServer(const std::string& statement, bool gbk) {
    Reading reading;
    std::size_t i = 0;
    while (i < statement.size()) {
        if (statement[i] != '\'') {
            reading.outside += statement[i++];
            continue;
        }
        std::string literal;
        ++i;
        for (;;) {
            if (i >= statement.size()) {
                reading.complete = false;
                return reading;
            }
            const char c = statement[i];
            if (gbk && testsupport::isGbkCharacterAt(statement, i)) {
                literal.append(statement, i, 2);
                i += 2;
            } else if (c == '\\' && i + 1 < statement.size()) {
                literal += unescaped(statement[i + 1], literal);
                i += 2;
            } else if (c == '\'' && i + 1 < statement.size() && statement[i + 1] == '\'') {
                literal += '\'';
                i += 2;
            } else if (c == '\'') {
                ++i;
                break;
            } else {
                literal += c;
                ++i;
            }
        }
        reading.literals.push_back(literal);
        reading.outside += '?';
    }
    return reading;
}

// What the statement must read as, derived from the filters alone.
struct Expected {
    std::string outside = "select * from ielog";
    std::vector<std::string> literals;
    bool timeRejected = false;
    int conditions = 0;

    void condition(const std::string& text) {
        outside += conditions++ == 0 ? " where " : " and ";
        outside += text;
    }
    // The pattern names its escape character, which stands for itself in the value.
    void contains(const char* column, const std::string& value) {
        condition(std::string(column) + " like ? escape ?");
        std::string pattern = "%";
        for (const char c : value)
            pattern += c == '!' ? std::string("!!") : std::string(1, c);
        literals.push_back(pattern + "%");
        literals.push_back("!");
    }
};

Expected expectedFor(const TSearchRequest& r) {
    Expected e;
    const std::string& t = r.TimeFilter;
    if (!t.empty()) {
        const bool comparison = (t[0] == '<' || t[0] == '>') && t.size() > 1 &&
                                t.find_first_not_of("0123456789", 1) == std::string::npos;
        if (comparison)
            e.condition("time" + t);
        else if (t[0] == '=')
            e.contains("time", t.substr(1));
        else
            e.timeRejected = true;
    }
    if (!r.NameFilter.empty()) e.contains("name", r.NameFilter);
    if (!r.UrlFilter.empty()) e.contains("url", r.UrlFilter);
    if (r.Advanced && !r.IpFilter.empty()) e.contains("ip", r.IpFilter);
    if (r.Advanced && !r.MacFilter.empty()) e.contains("mac", r.MacFilter);
    e.outside += ";";
    return e;
}

[[noreturn]] void fail(const char* what, const std::string& statement) {
    std::fprintf(stderr, "%s\nstatement: %s\n", what, statement.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    TSearchRequest request;
    request.Advanced = data.ConsumeBool(); // the last byte
    const bool gbk = data.ConsumeBool();   // the one before: a connection in GBK
    request.TimeFilter = data.ConsumeRandomLengthString();
    request.NameFilter = data.ConsumeRandomLengthString();
    request.UrlFilter = data.ConsumeRandomLengthString();
    request.IpFilter = data.ConsumeRandomLengthString();
    request.MacFilter = data.ConsumeRandomLengthString();

    const TSearchQuery query =
        BuildSearchQuery(request, gbk ? testsupport::escapeAsTheClientLibraryForGbk
                                      : testsupport::escapeAsTheClientLibrary);
    const std::string& s = query.Text;
    if (s.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        fail("the statement is not one line of text", s);
    if (s.size() < 2 || s.back() != ';' || s[s.size() - 2] == ';')
        fail("the statement does not end with exactly one semicolon", s);

    const Reading reading = readAsServer(s, gbk);
    const Expected expected = expectedFor(request);
    if (!reading.complete) fail("a literal is not closed", s);
    if (reading.outside != expected.outside) fail("unexpected text outside the literals", s);
    if (reading.literals != expected.literals) fail("a literal does not read as its value", s);
    if (query.TimeFilterRejected != expected.timeRejected) fail("wrong TimeFilterRejected", s);
    return 0;
}
