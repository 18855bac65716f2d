#include "secret_text.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

// Pages of their own: mlock and MADV_DONTDUMP work on whole pages, and no other data of
// the program's shares them.
struct SecretText::Buffer {
    char* data = nullptr;
    std::size_t capacity = 0; // bytes, the closing zero among them
    std::size_t size = 0;
    bool mapped = false;

    explicit Buffer(std::size_t wanted) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        capacity = (wanted + page - 1) / page * page;
        void* pages =
            mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mapped = pages != MAP_FAILED;
        if (!mapped) {
            // Short of address space for pages of its own, the password still goes into
            // the heap's memory, wiped all the same.
            pages = std::malloc(capacity);
            if (pages == nullptr) throw std::bad_alloc();
            data = static_cast<char*>(pages);
            return;
        }
        data = static_cast<char*>(pages);
        // Where the system allows: beyond RLIMIT_MEMLOCK the password is still kept,
        // only not locked.
        mlock(data, capacity);
        madvise(data, capacity, MADV_DONTDUMP);
    }
    ~Buffer() {
        explicit_bzero(data, capacity);
        if (!mapped) {
            std::free(data);
            return;
        }
        munlock(data, capacity);
        munmap(data, capacity);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // In place, so that every text sharing it sees the new pages; the old ones are wiped
    // as they go.
    void grow(std::size_t wanted) {
        Buffer bigger(wanted);
        std::memcpy(bigger.data, data, size);
        std::swap(data, bigger.data);
        std::swap(capacity, bigger.capacity);
        std::swap(mapped, bigger.mapped);
    }
};

namespace {

std::shared_ptr<SecretText::Buffer> bufferWith(std::string_view text, std::size_t room) {
    auto buffer = std::make_shared<SecretText::Buffer>(room + 1);
    std::memcpy(buffer->data, text.data(), text.size());
    buffer->size = text.size();
    return buffer;
}

} // namespace

SecretText::SecretText(const std::string& text) : SecretText(of(text)) {}

SecretText::SecretText(const char* text) : SecretText(of(text)) {}

SecretText SecretText::of(std::string_view text) {
    SecretText secret;
    if (!text.empty()) secret.FBuffer = bufferWith(text, text.size());
    return secret;
}

SecretText::SecretText(const SecretText& other) : FShared(other.FShared) {
    if (other.FShared)
        FBuffer = other.FBuffer;
    else if (!other.empty())
        FBuffer = bufferWith(other.view(), other.size());
}

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) *this = SecretText(other);
    return *this;
}

SecretText::SecretText(SecretText&& other) noexcept
    : FBuffer(std::move(other.FBuffer)), FShared(std::exchange(other.FShared, false)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    FBuffer = std::move(other.FBuffer);
    FShared = std::exchange(other.FShared, false);
    return *this;
}

SecretText::~SecretText() = default;

void SecretText::push_back(char c) {
    if (!FBuffer) FBuffer = std::make_shared<Buffer>(1);
    if (FBuffer->size + 1 >= FBuffer->capacity) FBuffer->grow(FBuffer->capacity * 2);
    FBuffer->data[FBuffer->size++] = c;
    FBuffer->data[FBuffer->size] = '\0';
}

void SecretText::pop_back() {
    if (empty()) return;
    FBuffer->data[--FBuffer->size] = '\0';
}

std::size_t SecretText::size() const {
    return FBuffer ? FBuffer->size : 0;
}

std::string_view SecretText::view() const {
    return FBuffer ? std::string_view(FBuffer->data, FBuffer->size) : std::string_view();
}

const char* SecretText::c_str() const {
    return FBuffer ? FBuffer->data : "";
}

void SecretText::wipe() {
    if (!FBuffer) return;
    explicit_bzero(FBuffer->data, FBuffer->capacity);
    FBuffer->size = 0;
}

void SecretText::shareCopies() {
    if (!FBuffer) FBuffer = std::make_shared<Buffer>(1);
    FShared = true;
}

void wipeText(std::string& text) {
    explicit_bzero(text.data(), text.capacity());
    text.clear();
}

void wipeBytes(char* bytes, std::size_t size) {
    explicit_bzero(bytes, size);
}

void keepMemoryPrivate() {
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace platform
