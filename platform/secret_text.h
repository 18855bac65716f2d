// A password in memory: locked out of swap where the system allows, left out of core
// dumps, and wiped (not just freed) whenever its bytes are given up, by growth too.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace platform {

class SecretText {
  public:
    SecretText() = default;
    // From a text typed elsewhere (a window's box, a test): these bytes are copied, the
    // text stays as it was.
    SecretText(const std::string& text); // NOLINT: a password is given as text
    SecretText(const char* text);        // NOLINT
    static SecretText of(std::string_view text);

    // A copy holds bytes of its own, except after shareCopies.
    SecretText(const SecretText& other);
    SecretText& operator=(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    void push_back(char c);
    void pop_back();
    std::size_t size() const;
    bool empty() const { return size() == 0; }
    char back() const { return view().back(); }
    std::string_view view() const;
    // Ends in a zero byte; "" for an empty one.
    const char* c_str() const;

    // Zeroes the bytes and empties the text, for every copy that shares them.
    void wipe();
    // From now on copies share these bytes instead of making their own, so that one
    // wipe, once the login is done, leaves no copy anywhere: a password for one login.
    void shareCopies();

    friend bool operator==(const SecretText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const SecretText& a, const char* b) { return a.view() == b; }
    // Never the bytes themselves: a failed test's report or a log shows the length.
    friend std::ostream& operator<<(std::ostream& out, const SecretText& secret) {
        return out << "<secret of " << secret.size() << " bytes>";
    }

    struct Buffer;

  private:
    std::shared_ptr<Buffer> FBuffer;
    bool FShared = false;
};

// Zeroes a text's bytes where they stand, so that freeing it later leaves none behind.
void wipeText(std::string& text);
void wipeBytes(char* bytes, std::size_t size);

// No core dump, and no other process of the user's (a debugger, /proc/PID/mem) reads
// the program's memory from now on; before any password is read.
void keepMemoryPrivate();

} // namespace platform
