// Finding the few bytes that a format must treat apart in a value: sixteen or eight bytes
// judged at once, then a table for those among them that may be one. This runs over every
// byte of every listed value, where a call per byte (find_first_of calls memchr for each)
// would cost more than the rest of the listing.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// A set of byte values, as a table to look a byte up in.
using ByteSet = std::array<bool, 256>;

// The bytes given, and every byte below below.
constexpr ByteSet byteSet(std::string_view bytes, unsigned below = 0) {
    ByteSet set{};
    for (unsigned c = 0; c < below && c < set.size(); ++c)
        set[c] = true;
    for (char c : bytes)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}

// Eight bytes as one word, and tests of all of them at once: each gives a word that is
// nonzero exactly when some byte passes, whatever the byte order.
namespace word {

inline constexpr std::uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;

inline std::uint64_t load(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// A byte below limit, which is at most 0x80.
constexpr std::uint64_t byteBelow(std::uint64_t word, unsigned limit) {
    return (word - Ones * limit) & ~word & Highs;
}

constexpr std::uint64_t byteEqual(std::uint64_t word, unsigned char value) {
    return byteBelow(word ^ (Ones * value), 1);
}

// A byte from 0x80 up.
constexpr std::uint64_t byteHigh(std::uint64_t word) {
    return word & Highs;
}

} // namespace word

// Where the first byte of text from from on that is in set stands; text.size() when there
// is none. The bytes below Below (at least 1, at most 0x80), those from 0x80 up when High,
// and Others must hold every byte of the set: they are what sixteen or eight bytes are
// judged by at once, and the table then tells which of them are in the set. Inlined into
// every caller: most values are short, and a call cost about as much as judging one.
template <unsigned Below, bool High, char... Others>
[[gnu::always_inline]] inline std::size_t findInSet(std::string_view text, std::size_t from,
                                                    const ByteSet& set) {
    static_assert(Below >= 1 && Below <= 0x80);
    const char* const data = text.data();
    const std::size_t size = text.size();
    const auto inSet = [&](std::size_t at) { return set[static_cast<unsigned char>(data[at])]; };
#if defined(__SSE2__)
    // A bit for each of the sixteen bytes at bytes that may be in the set.
    const auto mayHold16 = [](const char* bytes) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
        __m128i hit =
            _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(static_cast<char>(Below - 1))), v);
        ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(Others)))), ...);
        return static_cast<unsigned>(_mm_movemask_epi8(hit) | (High ? _mm_movemask_epi8(v) : 0));
    };
    if (from + 16 <= size) {
        for (; from + 16 <= size; from += 16)
            for (unsigned bits = mayHold16(data + from); bits != 0; bits &= bits - 1)
                if (inSet(from + static_cast<unsigned>(__builtin_ctz(bits))))
                    return from + static_cast<unsigned>(__builtin_ctz(bits));
        if (from == size) return size;
        // The last few bytes: judged as the last sixteen of text, which overlap the bytes
        // already judged.
        const std::size_t last = size - 16;
        for (unsigned bits = mayHold16(data + last) >> (from - last); bits != 0; bits &= bits - 1)
            if (inSet(from + static_cast<unsigned>(__builtin_ctz(bits))))
                return from + static_cast<unsigned>(__builtin_ctz(bits));
        return size;
    }
#endif
    const auto mayHold = [](std::uint64_t w) {
        return word::byteBelow(w, Below) | (High ? word::byteHigh(w) : 0) |
               (std::uint64_t{0} | ... | word::byteEqual(w, static_cast<unsigned char>(Others)));
    };
    while (from + 8 <= size) {
        if (mayHold(word::load(data + from)) == 0) {
            from += 8;
            continue;
        }
        for (const std::size_t end = from + 8; from < end; ++from)
            if (inSet(from)) return from;
    }
    // The last few bytes: judged as the last word of text, which overlaps the bytes
    // already judged, when text is that long.
    if (from < size && size >= 8 && mayHold(word::load(data + size - 8)) == 0) return size;
    for (; from < size; ++from)
        if (inSet(from)) return from;
    return size;
}

} // namespace platform
