// The test process's own address space: whether AddressSanitizer holds it (its shadow
// memory alone is larger than any limit a test would set), and a limit just above what
// the process holds, for the failures of a machine short of memory.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool UnderAddressSanitizer = true;
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif
#else
inline constexpr bool UnderAddressSanitizer = false;
#endif

// Leaves the process only spare bytes of address space beyond what it has mapped; puts
// the limit back as it goes. Memory it has freed but still maps is not counted, so a
// test that uses it comes before large allocations.
class AddressSpaceSpare {
  public:
    explicit AddressSpaceSpare(std::size_t spare) {
        getrlimit(RLIMIT_AS, &FBefore);
        std::ifstream status("/proc/self/status");
        std::size_t mappedKib = 0;
        for (std::string key; status >> key;)
            if (key == "VmSize:" && status >> mappedKib) break;
        rlimit tight = FBefore;
        tight.rlim_cur = mappedKib * 1024 + spare;
        setrlimit(RLIMIT_AS, &tight);
    }
    ~AddressSpaceSpare() { setrlimit(RLIMIT_AS, &FBefore); }
    AddressSpaceSpare(const AddressSpaceSpare&) = delete;
    AddressSpaceSpare& operator=(const AddressSpaceSpare&) = delete;

  private:
    rlimit FBefore{};
};

} // namespace testsupport
