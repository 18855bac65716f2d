// Proves that the sanitizer build would catch what it is there for: run with "leak" it
// loses a block, with "overflow" it overflows a signed integer. Each must be reported.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void* volatile lostBlock;
volatile int large = INT_MAX;

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "leak") == 0) {
        lostBlock = std::malloc(4096);
        lostBlock = nullptr;
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "overflow") == 0) {
        int sum = large + 1;
        std::printf("%d\n", sum);
        return 0;
    }
    return 2;
}
