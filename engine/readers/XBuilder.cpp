// The DirectX text builder: every mesh block of every built frame becomes a surface of one mesh, its frame's
// matrix baked into the positions, then split into one surface per material.
#include "engine/core/PrintMessage.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Surface.h"
#include "engine/geometry/Texture.h"
#include "engine/readers/ReaderX.h"
#include "engine/readers/StringHelpers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A surface costs far more than a byte of text.
constexpr size_t kSurfaceWork = 4096;

bool Digit(char c) {
    return c >= '0' && c <= '9';
}
bool AsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The value of the digit values (0 to 9) in the bytes of v, the first in memory order the most significant.
[[gnu::always_inline]] inline uint64_t JoinDigits(uint64_t v) {
    v = (v * 10 + (v >> 8)) & 0x00ff00ff00ff00ff;
    v = (v * 100 + (v >> 16)) & 0x0000ffff0000ffff;
    v = (v * 10000 + (v >> 32)) & 0xffffffff;
    return v;
}

// The value of the n (1 to 8) decimal digits in the first bytes of w (in memory order); the bytes after them do
// not matter.
[[gnu::always_inline]] inline uint64_t WordDigitsValue(uint64_t w, int n) {
    // The digits move to the high bytes so that zeros lead, then pairs, fours and eights are joined.
    uint64_t v = (w ^ 0x3030303030303030) << (8 * (8 - n));
    v = (v * 10 + (v >> 8)) & 0x00ff00ff00ff00ff;
    v = (v * 100 + (v >> 16)) & 0x0000ffff0000ffff;
    v = (v * 10000 + (v >> 32)) & 0xffffffff;
    return v;
}

// The value of the n (1 to 8) decimal digits at q, read in one load: 8 bytes there must be readable.
[[gnu::always_inline]] inline uint64_t DigitsValue(const char* q, int n) {
    uint64_t w;
    std::memcpy(&w, q, 8);
    return WordDigitsValue(w, n);
}

// How many decimal digits start at q (at most 8, read in one load: 8 bytes there must be readable), and their
// value in value.
[[gnu::always_inline]] inline int Digits8(const char* q, uint64_t& value) {
    uint64_t w;
    std::memcpy(&w, q, 8);
    const uint64_t x = w ^ 0x3030303030303030; // a digit byte becomes its value, any other byte 10 or more
    // A byte's high bit is set when it is 10 or more. Carries only reach bytes after such a byte, which are not
    // counted anyway.
    const uint64_t over = ((x + 0x7676767676767676) | x) & 0x8080808080808080;
    const int n = over ? __builtin_ctzll(over) / 8 : 8;
    value = n ? DigitsValue(q, n) : 0;
    return n;
}

#ifdef __SSE2__
// Bit i set where the byte q[i] (of 16; all must be readable) is not a decimal digit, and every bit from 16 up.
[[gnu::always_inline]] inline unsigned NonDigits16(const char* q) {
    const __m128i t = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), _mm_set1_epi8('0'));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t)));
}
#endif

// strtod at p, sped up for the plain decimals models are written in (at most 19 digits, no exponent): the
// digits make an exact integer and the power of ten is exact, so one division rounds as strtod does. Bytes up
// to limit may be read ahead, eight at a time.
[[gnu::always_inline]] inline double ReadDouble(const char* p, const char** stop = nullptr,
                                                const char* limit = nullptr) {
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* q = p;
    while (*q == ' ')
        ++q;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    uint64_t m = 0;
    int digits = 0, fraction = 0;
    uint64_t whole = 0, part = 0;
    bool whole_number = false; // only zeros after the point, read in one step
    int n = 0;
#ifdef __SSE2__
    // Both digit runs are found in one load, so the next number's start waits on one search, not two.
    unsigned others = 0;
    if (limit && limit - q >= 24 && (n = __builtin_ctz(others = NonDigits16(q))) < 8) {
        whole = n ? DigitsValue(q, n) : 0;
#else
    if (limit && limit - q >= 24 && (n = Digits8(q, whole)) < 8) {
#endif
        // Fewer than eight digits before the point and after it: each run is read in one step.
        q += n;
        digits = n;
#ifdef __SSE2__
        if (*q == '.' && (fraction = __builtin_ctz(others >> (n + 1))) < 8) {
            part = fraction ? DigitsValue(q + 1, fraction) : 0;
#else
        if (*q == '.' && (fraction = Digits8(q + 1, part)) < 8) {
#endif
            q += 1 + fraction;
            digits += fraction;
            static constexpr uint64_t kWholeTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
            m = whole * kWholeTens[fraction] + part;
            whole_number = part == 0;
        } else if (*q == '.') {
            // A long fraction: the digit by digit reading below goes on from the point.
            m = whole;
            fraction = 0;
            for (++q; Digit(*q); ++q, ++digits, ++fraction)
                m = m * 10 + static_cast<uint64_t>(*q - '0');
        } else {
            m = whole;
        }
    } else {
        q = p;
        while (*q == ' ')
            ++q;
        if (*q == '-' || *q == '+') ++q;
        for (; Digit(*q); ++q, ++digits)
            m = m * 10 + static_cast<uint64_t>(*q - '0');
        if (*q == '.')
            for (++q; Digit(*q); ++q, ++digits, ++fraction)
                m = m * 10 + static_cast<uint64_t>(*q - '0');
    }
    if (digits == 0 || digits > 19 || AsciiLetter(*q) || m > (uint64_t{1} << 53)) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (stop) *stop = end;
        return v;
    }
    if (stop) *stop = q;
    // Whole numbers (zeros after the point included) are common and need no division.
    const double v = m == 0 || fraction == 0 ? static_cast<double>(m)
                     : whole_number          ? static_cast<double>(whole)
                                             : static_cast<double>(m) / kTens[fraction];
    return negative ? -v : v;
}

#ifdef __SSE2__
/// Bit i set where q[i] (of 64; all must be readable) is c.
[[gnu::always_inline]] inline uint64_t ByteMask64(const char* q, char c) {
    const __m128i cs = _mm_set1_epi8(c);
    auto chunk = [&](int k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
        return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, cs)))) << (16 * k);
    };
    return chunk(0) | chunk(1) | chunk(2) | chunk(3);
}

/// Bits i set where q[i] (of 64; all must be readable) is a comma, a ';' and a decimal digit, from one load of each
/// sixteen bytes.
struct FaceMasks {
    uint64_t commas = 0, semis = 0, digits = 0;
    explicit FaceMasks(const char* q) {
        auto chunk = [&](int k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
            const __m128i t = _mm_sub_epi8(x, _mm_set1_epi8('0'));
            auto bits = [k](__m128i m) {
                return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m))) << (16 * k);
            };
            commas |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(',')));
            semis |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(';')));
            digits |= bits(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t));
        };
        chunk(0);
        chunk(1);
        chunk(2);
        chunk(3);
    }
};

/// The value of the n (0 to 15) decimal digits at q; 16 bytes there must be readable.
[[gnu::always_inline]] inline uint64_t DigitsValue15(const char* q, int n) {
    if (n == 0) return 0;
    if (n <= 8) return DigitsValue(q, n);
    return DigitsValue(q, n - 8) * 100000000 + DigitsValue(q + n - 8, 8);
}

/// static_cast<float>(m / 10^fraction), negated when negative, for m below 10^16 and fraction at most 15: the
/// quotient rounded to a double, then to a float. A multiplication by the nearest double to 10^-fraction lands
/// within three units of the double's last place of the rounded quotient, and both round to the same float unless
/// a float's rounding midpoint lies between them: only then is the slower division made.
[[gnu::always_inline]] inline float DecimalFloat(uint64_t m, int fraction, bool negative) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    static constexpr double kTenths[] = {1e0,  1e-1, 1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                         1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15};
    // m is below 10^16: converted as signed, it needs no check of its top bit.
    const double whole = static_cast<double>(static_cast<int64_t>(m));
    double v = whole * kTenths[fraction];
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The 29 bits a float drops; its rounding midpoint is at 2^28.
    constexpr uint64_t kDropped = (uint64_t{1} << 29) - 1, kMidpoint = uint64_t{1} << 28, kMargin = 8;
    if ((bits & kDropped) - (kMidpoint - kMargin) <= 2 * kMargin) v = whole / kTens[fraction];
    const float f = static_cast<float>(v);
    return negative ? -f : f;
}

/// Reads the field [p, semi) (semi holds a ';' and 24 bytes from it are readable) when it is plainly one number
/// ReadDouble reads exactly (commas, spaces, a sign, then at most 15 digits with at most one point among them),
/// giving what ReadDouble gives there as a float; false for any other field.
[[gnu::always_inline]] inline bool PlainNumber(const char* p, const char* semi, float& value) {
    static constexpr uint64_t kWholeTens[] = {1,
                                              10,
                                              100,
                                              1000,
                                              10000,
                                              100000,
                                              1000000,
                                              10000000,
                                              100000000,
                                              1000000000,
                                              10000000000,
                                              100000000000,
                                              1000000000000,
                                              10000000000000,
                                              100000000000000,
                                              1000000000000000};
    while (*p == ',')
        ++p;
    while (*p == ' ')
        ++p;
    const bool negative = *p == '-';
    p += *p == '-' || *p == '+';
    const long length = semi - p;
    if (length < 1 || length > 16) return false;
    const unsigned others = NonDigits16(p) & ((1u << length) - 1);
    uint64_t m;
    int fraction = 0;
    if (!others) {
        if (length == 16) return false;
        m = DigitsValue15(p, static_cast<int>(length));
    } else {
        // One point, and a digit somewhere.
        const int point = __builtin_ctz(others);
        if ((others & (others - 1)) || p[point] != '.' || length == 1) return false;
        fraction = static_cast<int>(length) - point - 1;
        if (length <= 9 && point < 8) {
            // At most eight digits: those before the point and those after it are joined in one word.
            uint64_t before, after;
            std::memcpy(&before, p, 8);
            std::memcpy(&after, p + point + 1, 8);
            const uint64_t kept = point ? before & (~uint64_t{0} >> (64 - 8 * point)) : 0;
            m = WordDigitsValue(kept | (after << (8 * point)), static_cast<int>(length) - 1);
        } else {
            m = DigitsValue15(p, point) * kWholeTens[fraction] + DigitsValue15(p + point + 1, fraction);
        }
    }
    value = DecimalFloat(m, fraction, negative);
    return true;
}
#endif

#ifdef __SSE2__
/// Row i has the top i + 1 bytes of a word set.
constexpr uint64_t kTopBytes[8] = {0xff00000000000000, 0xffff000000000000, 0xffffff0000000000, 0xffffffff00000000,
                                   0xffffffffff000000, 0xffffffffffff0000, 0xffffffffffffff00, 0xffffffffffffffff};

/// The digits before the point of the field [p, semi) of at most 16 bytes (the 16 before semi are readable) whose last
/// seven bytes are the point and six more, when it is as writers print it: commas and spaces, a '-' or not, then one
/// to eight digits. False for any other field.
[[gnu::always_inline]] inline bool DigitsBeforePoint(const char* p, const char* semi, uint64_t& whole, bool& negative) {
    // The digits end at the point: their run is found from the eight bytes before it (a byte's test carries into
    // no other byte).
    uint64_t w;
    std::memcpy(&w, semi - 15, 8);
    const uint64_t x = w ^ 0x3030303030303030;
    const uint64_t others = (((x & 0x7f7f7f7f7f7f7f7f) + 0x7676767676767676) | x) & 0x8080808080808080;
    // Most fields are the digits and nothing before them.
    const long length = semi - p;
    if (static_cast<unsigned long>(length - 8) <= 7) {
        const uint64_t digits = kTopBytes[length - 8];
        if (!(others & digits)) {
            whole = JoinDigits(x & digits);
            negative = false;
            return true;
        }
    }
    const int n = others ? 7 - (63 - __builtin_clzll(others)) / 8 : 8;
    long lead = semi - 7 - n - p;
    if (n == 0 || lead < 0) return false;
    negative = lead > 0 && p[lead - 1] == '-';
    lead -= negative;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned skips = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')))));
    const unsigned leading = (1u << lead) - 1;
    if ((skips & leading) != leading) return false;
    whole = JoinDigits(x & (~uint64_t{0} << (8 * (8 - n))));
    return true;
}

/// Reads the field [p, semi) of at most 16 bytes (the 16 before semi are readable) when it is a whole number as
/// writers print it: commas and spaces, a '-' or not, one to eight digits, a point and six zeros. Its value is its
/// digits, as ReadDouble's division by a power of ten then rounding twice gives it. False for any other field.
[[gnu::always_inline]] inline bool PrintedWhole(const char* p, const char* semi, float& value) {
    uint64_t tail;
    std::memcpy(&tail, semi - 8, 8);
    if ((tail >> 8) != 0x003030303030302e) return false; // ".000000"
    uint64_t whole;
    bool negative;
    if (!DigitsBeforePoint(p, semi, whole, negative)) return false;
    const float f = static_cast<float>(static_cast<int64_t>(whole));
    value = negative ? -f : f;
    return true;
}

/// Reads the field [p, semi) of at most 16 bytes (the 16 before semi are readable) when it is a number with six
/// digits after the point as writers print it: commas and spaces, a '-' or not, one to eight digits, a point and
/// six digits. Gives what ShortNumber gives there; false for any other field.
[[gnu::always_inline]] inline bool PrintedDecimal(const char* p, const char* semi, float& value) {
    uint64_t tail;
    std::memcpy(&tail, semi - 8, 8);
    // The six digits after the point, as values in the word's top bytes.
    const uint64_t fraction = (tail ^ 0x3030303030303030) & 0xffffffffffff0000;
    if (((tail >> 8) & 0xff) != '.' ||
        ((((fraction & 0x7f7f7f7f7f7f7f7f) + 0x7676767676767676) | fraction) & 0x8080808080800000))
        return false;
    uint64_t whole;
    bool negative;
    if (!DigitsBeforePoint(p, semi, whole, negative)) return false;
    value = DecimalFloat(whole * 1000000 + JoinDigits(fraction), 6, negative);
    return true;
}

/// Byte masks: row i has its bytes from the i-th on set.
struct LaneMasks {
    alignas(16) unsigned char from[17][16];
};
constexpr LaneMasks MakeLaneMasks() {
    LaneMasks m{};
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j < 16; ++j)
            m.from[i][j] = j >= i ? 0xff : 0;
    return m;
}
constexpr LaneMasks kLaneMasks = MakeLaneMasks();
[[gnu::always_inline]] inline __m128i LanesFrom(int i) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMasks.from[i]));
}

/// Reads the field [p, semi) of at most 16 bytes (semi holds a ';' and the 24 bytes before it are readable) when
/// it is plainly one number: commas and spaces, a sign, then at most 15 digits with at most one point among them.
/// Gives what NextFloat gives there (commas and leading spaces play no part in it); false for any other field.
/// The field is loaded so that it ends its sixteen bytes: its digits then end at the last byte, where the bytes
/// before the point move up over it, and all of them are joined in a few steps.
[[gnu::always_inline]] inline bool ShortNumber(const char* p, const char* semi, float& value) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(semi - 16));
    const unsigned field = (0xffffu << (16 - (semi - p))) & 0xffff;
    const unsigned skips = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(',')), _mm_cmpeq_epi8(x, _mm_set1_epi8(' ')))));
    const __m128i t = _mm_sub_epi8(x, _mm_set1_epi8('0'));
    const unsigned digits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t)));
    const unsigned rest = field & ~skips;
    if (!rest) return false;
    int q = __builtin_ctz(rest);
    const char sign = semi[q - 16];
    q += sign == '-' || sign == '+';
    if (q == 16) return false;
    const unsigned others = (0xffffu << q) & ~digits & 0xffff;
    int fraction = 0;
    __m128i v;
    if (!others) {
        if (q == 0) return false; // sixteen digits
        v = _mm_and_si128(t, LanesFrom(q));
    } else {
        const int point = __builtin_ctz(others);
        if ((others & (others - 1)) || semi[point - 16] != '.' || q == 15) return false;
        // A whole number (only zeros after the point) of at most eight digits is its digits before the point,
        // which a float holds as a division by a power of ten then rounding twice gives it.
        const unsigned after_point = (0xffffu << (point + 1)) & 0xffff;
        const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('0'))));
        if ((zeros & after_point) == after_point && point - q <= 8) {
            uint64_t w;
            std::memcpy(&w, semi - 24 + point, 8); // the eight bytes before the point
            const uint64_t kept = point > q ? ~uint64_t{0} << (8 * (8 - (point - q))) : 0;
            const float f = static_cast<float>(static_cast<int64_t>(JoinDigits((w ^ 0x3030303030303030) & kept)));
            value = sign == '-' ? -f : f;
            return true;
        }
        fraction = 15 - point;
        const __m128i after = LanesFrom(point + 1);
        const __m128i moved = _mm_loadu_si128(reinterpret_cast<const __m128i*>(semi - 17));
        const __m128i joined = _mm_or_si128(_mm_and_si128(after, x), _mm_andnot_si128(after, moved));
        v = _mm_and_si128(_mm_sub_epi8(joined, _mm_set1_epi8('0')), LanesFrom(q + 1));
    }
    // Pairs, fours and eights of digits, then the two eights (the first byte is the most significant).
    const __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi16(0xff)), _mm_set1_epi16(10)),
                                        _mm_srli_epi16(v, 8));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
    const __m128i eights = _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi32(10000)), _mm_srli_epi64(fours, 32));
    const uint64_t high = static_cast<uint64_t>(_mm_cvtsi128_si64(eights));
    const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(eights, eights)));
    value = DecimalFloat(high * 100000000 + low, fraction, sign == '-');
    return true;
}
#endif

// strtol at p in base 10, sped up the same way.
[[gnu::always_inline]] inline long ReadLong(const char* p, const char** stop = nullptr, const char* limit = nullptr) {
    const char* q = p;
    while (*q == ' ')
        ++q;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    uint64_t small = 0;
    int n = 0;
    if (limit && limit - q >= 16 && (n = Digits8(q, small)) > 0 && n < 8) {
        if (stop) *stop = q + n;
        const long v = static_cast<long>(small);
        return negative ? -v : v;
    }
    long v = 0;
    int digits = 0;
    for (; Digit(*q) && digits < 18; ++q, ++digits)
        v = v * 10 + (*q - '0');
    if (digits == 0 || Digit(*q)) {
        char* end = nullptr;
        const long r = std::strtol(p, &end, 10);
        if (stop) *stop = end;
        return r;
    }
    if (stop) *stop = q;
    return negative ? -v : v;
}

// C-style number reading (leading blanks skipped, stops at the first byte that does not fit, 0 when none),
// clamped so that no value overflows.
int ClampInt(long v) {
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}
float ClampFloat(double v) {
    if (!(v == v)) return 0;
    return static_cast<float>(std::clamp(v, -3.4e38, 3.4e38));
}
// s is a block's content or a copy: the byte after it ends any number.
int ToInt(std::string_view s) {
    return ClampInt(ReadLong(s.data()));
}
float ToFloat(const std::string& s) {
    return ClampFloat(ReadDouble(s.c_str()));
}

/// Text up to the first occurrence of mark (all of it when there is none).
std::string_view Before(std::string_view s, std::string_view mark) {
    return s.substr(0, s.find(mark));
}
/// Text after the first occurrence of mark (none, at the end of s, when there is none).
std::string_view After(std::string_view s, std::string_view mark) {
    const size_t at = s.find(mark);
    return at == std::string_view::npos ? s.substr(s.size()) : s.substr(at + mark.size());
}

/// A count read from a list, cut to the entries the list really holds.
int Bounded(int count, size_t available) {
    if (count < 0) return 0;
    return static_cast<int>(std::min(static_cast<size_t>(count), available));
}

/// The ';'-separated number fields of a list of text, from from up to the first ";;" after it (or the end of
/// the text), read in place: a field's commas are not part of its number (they are taken out before it is read).
/// The list ends at a ';' or the end of the text, so no number runs past it.
class NumberFields {
public:
    /// With spaced, text's spaces are taken out of a field too where a field is not plainly one number.
    NumberFields(std::string_view text, size_t from, bool spaced = false) : floor_(text.data()), spaced_(spaced) {
        size_t separators = 0;
        const size_t to = XFindPairCounting(text, from, ';', separators);
        p_ = text.data() + std::min(from, to);
        end_ = text.data() + to;
        count_ = separators + 1;
    }
    /// Reads the first n fields (n at most those the list holds), found without a search for the list's end
    /// first: so long as every field read is plainly one number, each ends at a lone ';', so the list holds them
    /// all whatever its end. Near the text's end, the list's end is found, and the fields left are read as above
    /// when the list holds them. Failed holds, and nothing more is read, once a field is not plainly a number or
    /// the list is found to hold fewer than n fields.
    struct PlainOnly {
        size_t n;
    };
    NumberFields(std::string_view text, size_t from, PlainOnly plain, bool spaced = false)
        : p_(text.data() + from), end_(text.data() + text.size()), floor_(text.data()), spaced_(spaced),
          plain_only_(true), left_(plain.n), start_(p_), count_(0) {}
    bool Failed() const { return failed_; }
    /// Vouches for the text's spaces while fields are read: from then on, *validated is kept at the end of a stretch
    /// (from the next field on) where every space follows a ';', ',' or space and comes before a space, sign, point
    /// or digit. It stops growing at the first field read otherwise than in one step.
    void Vouch(const char** validated) {
        validated_ = validated;
        *validated_ = p_;
    }
    /// Where the next field starts.
    const char* Position() const { return p_; }
    /// How many fields at most the text from the next one holds.
    size_t Room() const { return static_cast<size_t>(end_ - p_) / 2 + 1; }
    size_t Count() const { return count_; }
    /// Where the list ends in the text.
    const char* End() const { return end_; }
    /// The next n fields (n at most those left), as n calls of NextFloat read them. Far from the end the
    /// separators are found 64 bytes at a time first, so that each field is read on its own: its reading does not
    /// wait on the one before it.
    void ReadFloats(float* out, size_t n) {
        float* const stop_at = out + n;
        if (failed_) return;
#ifdef __SSE2__
        // A field is read up to 24 bytes past its separator, which is within the 64 bytes searched.
        const char* base = p_;
        const char* p = p_; // kept in a register while fields are read here
        // Read in one step, a field holds spaces only before its number, each after a separator or space and
        // before a space or the number: a space before a comma is the only fault it may hide.
        bool vouching = validated_ != nullptr;
        // Fields ending this far into the text have the 24 bytes before their separator to read.
        const char* const far = floor_ + 24;
        while (out < stop_at && end_ - base >= 64 + 24) {
            uint64_t semis = ByteMask64(base, ';');
            if (vouching && (ByteMask64(base, ' ') & ByteMask64(base + 1, ','))) {
                vouching = false;
                *validated_ = p;
                validated_ = nullptr;
            }
            // Reads the field ending at semi; false once nothing more is to be read.
            auto field = [&](const char* semi) __attribute__((always_inline)) {
                float v;
                if (semi - p <= 16 && semi >= far
                        ? PrintedWhole(p, semi, v) || PrintedDecimal(p, semi, v) || ShortNumber(p, semi, v)
                        : PlainNumber(p, semi, v)) {
                    *out++ = v; // below 10^16 in size: ClampFloat would keep it as it is
                    p = semi + 1;
                    return true;
                }
                if (vouching) {
                    vouching = false;
                    *validated_ = p;
                    validated_ = nullptr;
                }
                p_ = p;
                if (plain_only_) {
                    failed_ = true;
                    return false;
                }
                *out++ = NextFloat(); // ends past semi too
                p = p_;
                return true;
            };
            // A window holds at most 64 fields: with room for them, the fields left need not be counted.
            if (stop_at - out >= 64) {
                for (; semis; semis &= semis - 1)
                    if (!field(base + __builtin_ctzll(semis))) return;
            } else {
                for (; semis && out < stop_at; semis &= semis - 1)
                    if (!field(base + __builtin_ctzll(semis))) return;
            }
            base += 64;
        }
        p_ = p;
        if (vouching) *validated_ = p;
#endif
        // Fields read one by one are not vouched for.
        if (out < stop_at) validated_ = nullptr;
        if (plain_only_) {
            left_ -= static_cast<size_t>(out - (stop_at - n));
            if (out < stop_at && !MeasureRest()) {
                failed_ = true;
                return;
            }
            left_ -= static_cast<size_t>(stop_at - out);
        }
        while (out < stop_at)
            *out++ = NextFloat();
    }
    float NextFloat() {
        // Most fields are one number ended by the separator.
        const char* from = p_;
        while (from < end_ && *from == ',')
            ++from; // commas leading a field are taken out, as every comma of it is
        if (from < end_) {
            const char* stop = nullptr;
            const double v = ReadDouble(from, &stop, end_);
            if (stop < end_ && *stop == ';') {
                p_ = stop + 1;
                return ClampFloat(v);
            }
        }
        const char* field = Advance();
        if (!std::memchr(field, ',', static_cast<size_t>(field_end_ - field))) return ClampFloat(ReadDouble(field));
        scratch_.clear();
        for (const char* c = field; c < field_end_; ++c)
            if (*c != ',' && !(spaced_ && *c == ' ')) scratch_ += *c;
        return ClampFloat(ReadDouble(scratch_.c_str()));
    }

private:
    /// Finds the list's end from the last field read, and whether the fields left lie before it; from then on
    /// fields are read as the list's fields.
    bool MeasureRest() {
        const char* const text = floor_;
        // The last separator read (or the list's start) begins the search: it may start the pair ending the list.
        const bool started = p_ > start_;
        const size_t start = static_cast<size_t>(p_ - text) - started;
        size_t separators = 0;
        const size_t to =
            XFindPairCounting(std::string_view(text, static_cast<size_t>(end_ - text)), start, ';', separators);
        const size_t fields = to < static_cast<size_t>(p_ - text) ? 0 : separators + !started;
        if (fields < left_) return false;
        end_ = text + to;
        plain_only_ = false;
        return true;
    }
    const char* Advance() {
        const char* field = p_;
        const char* semi = static_cast<const char*>(std::memchr(p_, ';', static_cast<size_t>(end_ - p_)));
        field_end_ = semi ? semi : end_;
        p_ = semi ? semi + 1 : end_;
        return field;
    }
    const char* p_;
    const char* end_;
    const char* floor_; ///< the text's start, before which nothing is read
    const char* field_end_ = nullptr;
    bool spaced_;
    bool plain_only_ = false;
    bool failed_ = false;
    size_t left_ = 0;             ///< while only plain fields are read, how many are left to read
    const char* start_ = nullptr; ///< where the list starts, while only plain fields are read
    size_t count_;
    std::string scratch_;
    const char** validated_ = nullptr;
};

/// What one build keeps across its mesh blocks.
/// Reads faces faces from [p, end) (each an index count and ','-separated indexes, ended by ';'), appending the
/// triangles of those with three or four indexes below no_verts to tris; bad_index is set when one is past them.
/// With plain_only, end is the text's end, not the list's: the faces are read without the list measured first, so
/// long as each is plainly three indexes after a count that is not empty (no ";;" then comes among them, so the list
/// holds them all); near the text's end the list's end is found, and the faces left are read as above when the list
/// holds them. False (with tris cut back) once a face is not plain or the list holds fewer faces. With validated,
/// *validated is kept at the end of the stretch from p on whose spaces each follow a ';', ',' or space and come
/// before a space or digit, as far as the faces read in one step show it.
template <bool plain_only>
bool ReadFaces(const char* p, const char* end, int faces, int no_verts, std::vector<unsigned short>& tris,
               bool& bad_index, const char** validated = nullptr) {
    // Steps past the separator ending a field (and the commas after it).
    auto past_separator = [&](const char* q) {
        if (q < end)
            for (++q; q < end && *q == ',';)
                ++q;
        return q;
    };
    // The indexes from q: ','-separated pieces up to the next ';', each read as strtol reads it. Returns how
    // many there are (the first four in i) and leaves q at the ';' (or the end).
    auto read_indexes = [&](const char*& q, int* i) {
        int pieces = 0;
        for (;;) {
            const char* stop = nullptr;
            const long v = ReadLong(q, &stop, end);
            if (pieces < 4) i[pieces] = ClampInt(v) & 0xffff;
            ++pieces;
            while (stop < end && *stop != ',' && *stop != ';')
                ++stop;
            q = stop;
            if (q >= end || *q == ';') return pieces;
            ++q; // the ',' between pieces
        }
    };
    // Written in place past the triangles already there, with room for a triangle each, then cut to size.
    const size_t used = tris.size();
    tris.resize(used + 3 * static_cast<size_t>(std::max(faces, 0)));
    unsigned short* out = tris.data() + used;
    unsigned short* room_end = tris.data() + tris.size();
    // Room for two triangles more at least.
    auto grow = [&] {
        const size_t at = static_cast<size_t>(out - tris.data());
        tris.resize(std::max(2 * tris.size(), at + 6));
        out = tris.data() + at;
        room_end = tris.data() + tris.size();
    };
    auto add_face = [&](const int* i, int pieces) {
        if (pieces != 3 && pieces != 4) return;
        bool ok = true;
        for (int j = 0; j < pieces; ++j)
            ok = ok && i[j] < no_verts;
        if (!ok) {
            bad_index = true;
            return;
        }
        if (room_end - out < 3 * (pieces - 2)) grow();
        // Stored corners are reversed.
        out[0] = static_cast<unsigned short>(i[2]);
        out[1] = static_cast<unsigned short>(i[1]);
        out[2] = static_cast<unsigned short>(i[0]);
        out += 3;
        if (pieces == 4) {
            out[0] = static_cast<unsigned short>(i[0]);
            out[1] = static_cast<unsigned short>(i[3]);
            out[2] = static_cast<unsigned short>(i[2]);
            out += 3;
        }
    };
    int f = 0;
    // While plain_only, the last ';' read (the one before the list at first).
    const char* last = p - 1;
#ifdef __SSE2__
    {
        // Each face ends its index count and its indexes with a ';'. Far from the end the separators, commas
        // and digits are found 64 bytes at a time first, each window starting at a face, so each face is read on
        // its own: three indexes that are plain digit runs parted by single commas are read straight from the
        // masks; any other face as above.
        const char* base = p;
        bool vouching = validated != nullptr;
        while (f < faces && end - base >= 64 + 16) {
            const FaceMasks masks(base);
            const uint64_t commas = masks.commas, digits = masks.digits;
            if (vouching) {
                // Every space of the window, each after a separator or space and before a space or digit (the
                // bytes next to the window's ends looked at apart).
                const uint64_t spaces = ByteMask64(base, ' ');
                const uint64_t follow =
                    ((spaces | commas | masks.semis) << 1) | (base[-1] == ' ' || base[-1] == ';' || base[-1] == ',');
                const uint64_t lead =
                    ((spaces | digits) >> 1) | (static_cast<uint64_t>(base[64] == ' ' || Digit(base[64])) << 63);
                if (spaces & ~(follow & lead)) {
                    vouching = false;
                    *validated = last + 1;
                }
            }
            int count_end = -1; // the ';' after the index count of face f, once found
            bool failed = false;
            for (uint64_t semis = masks.semis; semis && f < faces; semis &= semis - 1) {
                const int b = __builtin_ctzll(semis);
                if (count_end < 0) {
                    if (plain_only && base + b <= last + 1) {
                        failed = true; // an empty count: the list may end here
                        break;
                    }
                    count_end = b;
                    continue;
                }
                const int a = count_end;
                count_end = -1;
                const uint64_t field = ((uint64_t{1} << b) - 1) & ~((uint64_t{2} << a) - 1);
                const uint64_t split = field & commas;
                const uint64_t second = split & (split - 1);
                const int c1 = __builtin_ctzll(split | (uint64_t{1} << 63)),
                          c2 = __builtin_ctzll(second | (uint64_t{1} << 63));
                ++f;
                // Each index one to eight digits long.
                auto short_run = [](int from, int to) { return static_cast<unsigned>(to - from - 2) <= 7; };
                if (second && !(second & (second - 1)) && !(field & ~(commas | digits)) && short_run(a, c1) &&
                    short_run(c1, c2) && short_run(c2, b)) {
                    const int i0 = static_cast<int>(DigitsValue(base + a + 1, c1 - a - 1)) & 0xffff,
                              i1 = static_cast<int>(DigitsValue(base + c1 + 1, c2 - c1 - 1)) & 0xffff,
                              i2 = static_cast<int>(DigitsValue(base + c2 + 1, b - c2 - 1)) & 0xffff;
                    if ((i0 < no_verts) & (i1 < no_verts) & (i2 < no_verts)) {
                        if (room_end - out < 3) grow();
                        // Stored corners are reversed.
                        out[0] = static_cast<unsigned short>(i2);
                        out[1] = static_cast<unsigned short>(i1);
                        out[2] = static_cast<unsigned short>(i0);
                        out += 3;
                    } else {
                        bad_index = true;
                    }
                    last = base + b;
                } else if (plain_only) {
                    failed = true;
                    break;
                } else {
                    const char* q = base + a + 1;
                    while (*q == ',')
                        ++q;
                    int i[4] = {};
                    add_face(i, read_indexes(q, i));
                }
            }
            if (plain_only && (failed || count_end == 0)) {
                if (vouching) *validated = last + 1;
                tris.resize(used);
                return false;
            }
            if (count_end == 0) {
                // A face longer than the window.
                const char* q = base + 1;
                while (q < end && *q == ',')
                    ++q;
                int i[4] = {};
                add_face(i, read_indexes(q, i));
                ++f;
                base = q + (q < end);
            } else {
                // The face begun is read from the next window.
                base += count_end > 0 ? count_end : 64;
            }
        }
        // The faces left are read below from where the last window stopped: within a face's index count or
        // at its end.
        p = base;
        if (vouching) *validated = last + 1;
    }
#endif
    if (plain_only && f < faces) {
        // The list's end is found from the last ';' read: the ";;" may start there.
        const char* const from = f ? last : last + 1;
        size_t separators = 0;
        const size_t to =
            XFindPairCounting(std::string_view(from, static_cast<size_t>(end - from)), 0, ';', separators);
        const size_t listed = f ? 2 * static_cast<size_t>(f) - 1 + separators : separators;
        if ((listed + 1) / 2 < static_cast<size_t>(faces)) {
            tris.resize(used);
            return false;
        }
        end = from + to;
    }
    for (; f < faces; ++f) {
        // The index count is not read: the indexes listed decide.
        while (p < end && *p != ';')
            ++p;
        p = past_separator(p);
        int i[4] = {};
        const int pieces = read_indexes(p, i);
        p = past_separator(p);
        add_face(i, pieces);
    }
    tris.resize(static_cast<size_t>(out - tris.data()));
    return true;
}

/// A mesh block read from the text, waiting for its faces to be moved to their material's surfaces.
struct XPart {
    /// The surface the block's geometry was read into. It stays in the mesh only when faces are left on it.
    Surface* geometry = nullptr;
    bool keeps_faces = true;
    /// Triangles by material, each material's in triangle order.
    std::vector<int> by_material;
    struct Material {
        int first = 0;    ///< its triangles' start in by_material
        int moved = 0;    ///< how many of them move
        int surfaces = 1; ///< over how many surfaces
    };
    /// Every material given a surface, in order.
    std::vector<Material> materials;
    /// The mesh's own materials, or else the names its material list refers to.
    std::vector<Brush*> local;
    std::vector<std::string> ref_names;
};

/// What one build keeps across its mesh blocks.
struct XBuild {
    /// The surfaces before this index are smoothed again once the last mesh is built: a mesh without normals
    /// smooths every surface built before it.
    size_t smooth_before = 0;
    bool split_reported = false;
    /// How many surfaces the mesh will hold once the blocks read so far are built.
    size_t surfaces = 0;
    std::vector<XPart> parts;
};

// A surface has room for this many faces of three vertices of their own.
constexpr int kSurfaceFaces = SURFACE_MAX_VERTS / 3;

/// Sizes v to n values, new ones 1. They are copied from a block of ones a run at a time, far faster than
/// filling them one by one.
void ResizeOnes(std::vector<float>& v, size_t n) {
    static const std::vector<float> ones(1024, 1.0f);
    if (v.size() >= n) {
        v.resize(n);
        return;
    }
    v.reserve(n);
    while (v.size() < n)
        v.insert(v.end(), ones.begin(),
                 ones.begin() + static_cast<std::ptrdiff_t>(std::min(ones.size(), n - v.size())));
}

// Arrays are grown by blocks of at most this many bytes, each written just after it is sized: the block's clearing
// then stays in the nearest cache, where the writes find it, and is done by plain stores, not a string operation.
constexpr size_t kGrowBytes = 1536;

/// Appends the next n number fields to v, sized a block at a time.
void AppendFloats(std::vector<float>& v, NumberFields& fields, size_t n) {
    constexpr size_t kBlock = kGrowBytes / sizeof(float);
    // Room for the fields the text holds at two bytes each (more still fit): a count past it reserves no more.
    v.reserve(v.size() + std::min(n, fields.Room()));
    // A list found to hold fewer fields than n stops the growth, so a count past the text keeps no room.
    for (size_t done = 0; done < n && !fields.Failed();) {
        const size_t k = std::min(kBlock, n - done), at = v.size();
        v.resize(at + k);
        fields.ReadFloats(v.data() + at, k);
        done += k;
    }
}
/// The colours and second uv set of s's vertices, as Surface::AddVertex gives them.
void GrowSpare(Surface* s) {
    const size_t total = static_cast<size_t>(s->no_verts);
    ResizeOnes(s->vert_col, 4 * total);
    s->vert_tex_coords1.resize(2 * total);
}

/// Appends the first n number fields of the list at from in text to v, when each is plainly one number far from
/// the text's end: the list then holds n fields at least, whatever its end. Returns the position of the last
/// one's separator (from when n is 0); npos, with v as it was, when a field is not such a number. With validated,
/// the fields' spaces are vouched for as NumberFields::Vouch tells.
size_t AppendPlainFloats(std::vector<float>& v, std::string_view text, size_t from, size_t n, bool spaced = false,
                         const char** validated = nullptr) {
    const size_t size = v.size();
    NumberFields fields(text, from, NumberFields::PlainOnly{n}, spaced);
    if (validated) fields.Vouch(validated);
    AppendFloats(v, fields, n);
    if (fields.Failed()) {
        v.resize(size);
        return std::string_view::npos;
    }
    return n ? static_cast<size_t>(fields.Position() - text.data()) - 1 : from;
}

/// Appends n faces of s (numbered in faces) to t, each with three vertices of its own that keep its corners'
/// order (stored reversed). The arrays are reserved once for all n faces, then sized and written a block at a time
/// straight from s.
void AppendFaces(Surface* t, const Surface* s, const int* faces, size_t n) {
    const size_t to = static_cast<size_t>(t->no_verts), total = to + 3 * n;
    auto gather = [&](std::vector<float>& into, const std::vector<float>& from, auto width_constant) {
        constexpr size_t width = decltype(width_constant)::value;
        constexpr size_t kBlockFaces = kGrowBytes / (3 * width * sizeof(float));
        into.reserve(width * total);
        const float* const values = from.data();
        const unsigned short* const tris = s->tris.data();
        for (size_t f0 = 0; f0 < n; f0 += kBlockFaces) {
            const size_t f1 = std::min(n, f0 + kBlockFaces), at = into.size();
            into.resize(at + 3 * width * (f1 - f0));
            float* out = into.data() + at;
            for (size_t f = f0; f < f1; ++f, out += 3 * width) {
                const unsigned short* corners = tris + 3 * static_cast<size_t>(faces[f]);
                std::memcpy(out, values + width * corners[2], width * sizeof(float));
                std::memcpy(out + width, values + width * corners[1], width * sizeof(float));
                std::memcpy(out + 2 * width, values + width * corners[0], width * sizeof(float));
            }
        }
    };
    t->vert_coords.resize(3 * to);
    t->vert_norm.resize(3 * to);
    t->vert_tex_coords0.resize(2 * to);
    gather(t->vert_coords, s->vert_coords, std::integral_constant<size_t, 3>());
    gather(t->vert_norm, s->vert_norm, std::integral_constant<size_t, 3>());
    gather(t->vert_tex_coords0, s->vert_tex_coords0, std::integral_constant<size_t, 2>());
    t->tris.resize(3 * (static_cast<size_t>(t->no_tris) + n));
    unsigned short* tris = t->tris.data() + 3 * static_cast<size_t>(t->no_tris);
    for (size_t f = 0; f < n; ++f) {
        const size_t w = to + 3 * f;
        tris[3 * f] = static_cast<unsigned short>(w + 2);
        tris[3 * f + 1] = static_cast<unsigned short>(w + 1);
        tris[3 * f + 2] = static_cast<unsigned short>(w);
    }
    ResizeOnes(t->vert_col, 4 * total);
    t->vert_tex_coords1.resize(2 * total);
    t->no_verts = static_cast<int>(total);
    t->no_tris += static_cast<int>(n);
}

/// Reads mesh block k into a surface of its own and plans the move of its faces to their materials' surfaces,
/// spending the work and printing what the move will.
void ReadMeshBlock(XBuild& build, XBlock* k, const float* m, Mesh* mesh) {
    const std::vector<XBlock*> normals = FindXBlocks(k, "meshnormals");
    const std::vector<XBlock*> uvs = FindXBlocks(k, "meshtexturecoords");
    const std::vector<XBlock*> lists = FindXBlocks(k, "meshmateriallist");
    size_t cost = k->content.size() + kSurfaceWork;
    for (const std::vector<XBlock*>* found : {&normals, &uvs, &lists})
        for (XBlock* b : *found)
            cost += b->content.size();
    if (!XSpendWork(cost)) return;
    Surface* s = mesh->CreateSurface();
    // Spaces play no part in the numbers. Where they only lead numbers (as writers put them) the numbers are read
    // in place, skipping them; otherwise from a copy without them. Which holds is found as they are read in place:
    // those read in one step vouch for their spaces, and only the rest of the text is looked at; when a space does
    // more, everything is read again from the copy. What the reading has to say waits until it stands.
    bool fewer_vertices = false, refused_vertices = false, bad_index = false;
    auto read_geometry = [&](std::string_view d, bool in_place, const char** vertices_vouched,
                             const char** faces_vouched, size_t& vertices_at, size_t& faces_at) {
        // Vertices: the count, ';', then x;y;z; triples up to ";;".
        size_t at = d.find(';');
        const int nv = ClampInt(ReadLong(d.data()));
        at = at == std::string::npos ? d.size() : at + 1;
        vertices_at = at;
        size_t vend;
        {
            // The colours and second uv set wait until the surface is known to stay; the normals and uv sets are
            // sized as they are read.
            const size_t first = static_cast<size_t>(s->no_verts);
            s->vert_coords.resize(3 * first);
            // As writers put them, the list holds plainly the vertices its count gives, each within a surface's
            // room: they are read without the list measured first, and its end is then found just past them.
            int verts = nv;
            const size_t last =
                nv >= 0 && nv <= SURFACE_MAX_VERTS
                    ? AppendPlainFloats(s->vert_coords, d, at, 3 * static_cast<size_t>(nv), in_place, vertices_vouched)
                    : std::string_view::npos;
            if (last != std::string_view::npos) {
                vend = XFindPair(d, last, ';');
            } else {
                NumberFields fields(d, at, in_place);
                vend = static_cast<size_t>(fields.End() - d.data());
                const int wanted = Bounded(nv, fields.Count() / 3);
                fewer_vertices = wanted != nv;
                verts = std::min(wanted, SURFACE_MAX_VERTS);
                refused_vertices = verts < wanted;
                AppendFloats(s->vert_coords, fields, 3 * static_cast<size_t>(verts));
            }
            s->no_verts += verts;
            float* out = s->vert_coords.data() + 3 * first;
            for (int v = 0; v < verts; ++v, out += 3) {
                const float x = out[0], y = out[1], z = out[2];
                out[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
                out[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
                out[2] = -(x * m[2] + y * m[6] + z * m[10] + m[14]); // surfaces keep z negated
            }
        }

        // Faces: after the ";;", the count, ';', then faces of an index count and indexes, each ended by ';' and
        // parted by ',' (";," counts as ';', however many commas follow), up to the next ";;".
        faces_at = d.size();
        if (vend + 2 <= d.size()) {
            size_t f0 = vend + 2;
            const int nf = ClampInt(ReadLong(d.data() + f0));
            const size_t semi = d.find(';', f0);
            f0 = semi == std::string::npos ? d.size() : semi + 1;
            faces_at = f0;
            std::vector<unsigned short>& tris = s->tris;
            // As writers put them, the list holds plainly the faces its count gives (each of eight bytes at least):
            // they are read without the list measured first.
            const bool plain =
                nf >= 0 && static_cast<size_t>(nf) <= (d.size() - f0) / 8 + 1 &&
                ReadFaces<true>(d.data() + f0, d.data() + d.size(), nf, s->no_verts, tris, bad_index, faces_vouched);
            if (!plain) {
                bad_index = false;
                size_t separators = 0;
                const size_t fend = XFindPairCounting(d, f0, ';', separators);
                const int faces = Bounded(nf, (separators + 1) / 2);
                tris.reserve(tris.size() + 3 * static_cast<size_t>(faces));
                ReadFaces<false>(d.data() + f0, d.data() + fend, faces, s->no_verts, tris, bad_index);
            }
            s->no_tris = static_cast<int>(tris.size() / 3);
            if (s->no_tris) s->reset_vbo |= SURF_CHANGED_COORDS | SURF_CHANGED_TEX_COORDS | SURF_CHANGED_TRIS;
        }
    };
    const std::string_view content = k->content;
    const int reset_vbo = s->reset_vbo;
    const char* vertices_vouched = nullptr;
    const char* faces_vouched = nullptr;
    size_t vertices_at = 0, faces_at = 0;
    read_geometry(content, true, &vertices_vouched, &faces_vouched, vertices_at, faces_at);
    auto vouched_to = [&content](const char* vouched, size_t from) {
        return vouched ? static_cast<size_t>(vouched - content.data()) : from;
    };
    // The stretches not vouched for: before the vertices, from the last vertex vouched for to the faces, and from
    // the last face vouched for to the end (those that meet looked at as one).
    const size_t vertices_to = vouched_to(vertices_vouched, vertices_at),
                 faces_to = vouched_to(faces_vouched, faces_at);
    bool fine = true;
    size_t from = 0;
    for (const auto& [to, next] : {std::pair{vertices_at, vertices_to}, std::pair{faces_at, faces_to}}) {
        if (next <= to) continue;
        fine = fine && XSpacesLeadNumbersIn(content, from, to);
        from = next;
    }
    if (!fine || !XSpacesLeadNumbersIn(content, from, content.size())) {
        fewer_vertices = refused_vertices = bad_index = false;
        s->vert_coords.clear();
        s->tris.clear();
        s->no_verts = s->no_tris = 0;
        s->reset_vbo = reset_vbo;
        std::string copy(content.size(), '\0');
        copy.resize(XCopyWithout(content, ' ', copy.data()));
        read_geometry(copy, false, nullptr, nullptr, vertices_at, faces_at);
    }
    if (fewer_vertices) PrintMessage("LoadXFile: a mesh lists fewer vertices than its count; the rest are left out");
    if (refused_vertices)
        PrintMessage("AddVertex: a surface holds at most %d vertices; vertex refused", SURFACE_MAX_VERTS);
    if (bad_index) PrintMessage("LoadXFile: a face names a vertex past the mesh's vertices; it is left out");

    // A vertex the lists below leave out has zeros.
    const size_t total = static_cast<size_t>(s->no_verts);
    if (normals.empty()) {
        s->vert_norm.resize(3 * total);
        // Smoothing spans every surface built so far; those before this one are smoothed again at the end.
        build.smooth_before = build.surfaces;
        if (XSpendWork(static_cast<size_t>(s->no_verts) + 1)) s->UpdateNormals();
    } else {
        const std::string_view c = normals[0]->content;
        const size_t semi = c.find(';');
        if (semi != std::string_view::npos) {
            // As for the vertices, a list holding plainly the normals its count gives is read without measuring.
            int n = std::min(std::max(ToInt(c), 0), s->no_verts);
            if (AppendPlainFloats(s->vert_norm, c, semi + 1, 3 * static_cast<size_t>(n)) == std::string_view::npos) {
                NumberFields fields(c, semi + 1);
                n = std::min(Bounded(ToInt(c), fields.Count() / 3), s->no_verts);
                AppendFloats(s->vert_norm, fields, 3 * static_cast<size_t>(n));
            }
            float* out = s->vert_norm.data();
            for (int i = 0; i < n; ++i)
                out[3 * i + 2] = -out[3 * i + 2];
            if (n) s->reset_vbo |= SURF_CHANGED_NORMALS;
        }
        s->vert_norm.resize(3 * total);
    }
    if (!uvs.empty()) {
        const std::string_view c = uvs[0]->content;
        const size_t semi = c.find(';');
        if (semi != std::string_view::npos) {
            int n = std::min(std::max(ToInt(c), 0), s->no_verts);
            if (AppendPlainFloats(s->vert_tex_coords0, c, semi + 1, 2 * static_cast<size_t>(n)) ==
                std::string_view::npos) {
                NumberFields fields(c, semi + 1);
                n = std::min(Bounded(ToInt(c), fields.Count() / 2), s->no_verts);
                AppendFloats(s->vert_tex_coords0, fields, 2 * static_cast<size_t>(n));
            }
            if (n) s->reset_vbo |= SURF_CHANGED_TEX_COORDS;
        }
    }
    s->vert_tex_coords0.resize(2 * total);

    XPart& part = build.parts.emplace_back();
    part.geometry = s;
    if (lists.empty()) {
        GrowSpare(s);
        ++build.surfaces;
        return;
    }
    std::string_view c = lists[0]->content;
    const int nm = std::max(0, ToInt(c));
    c = After(c, ";");
    const int ni = ToInt(c);
    c = After(c, ";");
    // The material numbers are the ','-separated fields of the rest; only the first entries are read.
    const int entries = std::min(Bounded(ni, XCount(c, ',') + 1), s->no_tris);
    std::vector<std::string> local_names;
    part.local = ReadXMaterials(FindXBlocks(k, "material"), local_names);
    // Reference names are read only where no material of the mesh's own is.
    const size_t refs_at = c.find(";;");
    if (part.local.empty() && refs_at != std::string_view::npos) {
        std::string ref_text(c.substr(std::min(refs_at + 3, c.size())));
        ref_text.erase(std::remove(ref_text.begin(), ref_text.end(), '{'), ref_text.end());
        part.ref_names = SplitString(ref_text, '}');
    }

    // Every material gets a surface, used or not; a count past any real model's is cut so a hostile file
    // cannot ask for millions of empty surfaces.
    constexpr int kMaxMaterials = 4096;
    if (nm > kMaxMaterials) PrintMessage("LoadXFile: a material list of %d materials is cut to %d", nm, kMaxMaterials);
    const int materials = std::min(nm, kMaxMaterials);
    // Triangles by material, each material's in triangle order.
    std::vector<int> first(static_cast<size_t>(materials) + 1, 0);
    std::vector<int> face_material(static_cast<size_t>(entries));
    {
        const char* q = c.data();
        const char* const c_end = c.data() + c.size();
        int t = 0;
#ifdef __SSE2__
        // Far from the end the commas (and spaces) are found 64 bytes at a time first, so each entry is read on
        // its own; plain ones straight: spaces then one digit from the masks, spaces then fewer than eight digits
        // from their bytes.
        for (const char* base = q; t < entries && c_end - base >= 64 + 16; base += 64) {
            const uint64_t spaces = ByteMask64(base, ' ');
            for (uint64_t commas = ByteMask64(base, ','); commas && t < entries; commas &= commas - 1, ++t) {
                const long from = q - base;
                const int comma = __builtin_ctzll(commas);
                if (from >= 0 && comma > from && Digit(base[comma - 1])) {
                    const uint64_t lead = (uint64_t{1} << (comma - 1 - from)) - 1;
                    if (((spaces >> from) & lead) == lead) {
                        face_material[t] = base[comma - 1] - '0';
                        q = base + comma + 1;
                        continue;
                    }
                }
                const char* r = q;
                while (*r == ' ')
                    ++r;
                uint64_t v;
                const int n = Digits8(r, v);
                face_material[t] = n > 0 && n < 8 ? static_cast<int>(v) : ClampInt(ReadLong(q, nullptr, c_end));
                q = base + __builtin_ctzll(commas) + 1;
            }
        }
#endif
        for (; t < entries; ++t) {
            face_material[t] = ClampInt(ReadLong(q, nullptr, c_end));
            while (q < c_end && *q != ',')
                ++q;
            if (q == c_end) break; // the last field
            ++q;
        }
    }
    // Faces come in runs of one material: each run is counted, then listed, at once.
    auto for_runs = [&](auto&& run) {
        for (int t = 0; t < entries;) {
            const int mat = face_material[t];
            int end = t + 1;
            while (end < entries && face_material[end] == mat)
                ++end;
            if (mat >= 0 && mat < materials) run(mat, t, end);
            t = end;
        }
    };
    for_runs([&first](int mat, int from, int to) { first[mat + 1] += to - from; });
    for (int mat = 0; mat < materials; ++mat)
        first[mat + 1] += first[mat];
    std::vector<int>& by_material = part.by_material;
    by_material.resize(static_cast<size_t>(first[materials]));
    {
        std::vector<int> fill(first.begin(), first.end() - 1);
        for_runs([&](int mat, int from, int to) {
            int* out = by_material.data() + fill[mat];
            for (int t = from; t < to; ++t)
                *out++ = t;
            fill[mat] += to - from;
        });
    }
    // Each material's faces fill one surface after another (a full one goes on in another painted alike, so no
    // face is lost) as long as the work allowance lasts.
    int moved = 0;
    for (int mat = 0; mat < materials && XSpendWork(kSurfaceWork); ++mat) {
        XPart::Material& plan = part.materials.emplace_back();
        plan.first = first[mat];
        for (int i = first[mat], room = kSurfaceFaces; i < first[mat + 1];) {
            if (room == 0) {
                if (!build.split_reported) {
                    build.split_reported = true;
                    PrintMessage("LoadXFile: a material's faces fill more than one surface; they go on in another");
                }
                if (!XSpendWork(kSurfaceWork)) break;
                ++plan.surfaces;
                room = kSurfaceFaces;
            }
            const int n = std::min(first[mat + 1] - i, room);
            plan.moved += n;
            room -= n;
            i += n;
        }
        moved += plan.moved;
        build.surfaces += static_cast<size_t>(plan.surfaces);
    }
    part.keeps_faces = moved < s->no_tris;
    build.surfaces += part.keeps_faces;
}

/// Moves the faces of part to their materials' surfaces as planned, and puts the geometry surface back in its
/// place ahead of them when it keeps faces (or frees it).
void BuildPart(XPart& part, Mesh* mesh, const std::vector<Brush*>& global,
               const std::vector<std::string>& global_names) {
    Surface* const s = part.geometry;
    if (part.keeps_faces) {
        mesh->surf_list.push_back(s);
        ++mesh->no_surfs;
    }
    std::vector<char> moved;
    if (part.keeps_faces) moved.assign(static_cast<size_t>(s->no_tris), 0);
    for (size_t mat = 0; mat < part.materials.size(); ++mat) {
        const XPart::Material& plan = part.materials[mat];
        const int* faces = part.by_material.data() + plan.first;
        for (int k = 0, left = plan.moved; k < plan.surfaces; ++k) {
            Surface* t = mesh->CreateSurface();
            const int n = std::min(left, kSurfaceFaces);
            if (n > 0) {
                AppendFaces(t, s, faces, static_cast<size_t>(n));
                t->reset_vbo |= SURF_CHANGED_COORDS | SURF_CHANGED_TEX_COORDS | SURF_CHANGED_TRIS;
                if (!moved.empty())
                    for (int f = 0; f < n; ++f)
                        moved[static_cast<size_t>(faces[f])] = 1;
            }
            faces += n;
            left -= n;
            if (!part.local.empty()) {
                if (mat < part.local.size()) t->PaintSurface(part.local[mat]);
            } else if (mat < part.ref_names.size()) {
                for (size_t g = 0; g < global.size(); ++g)
                    if (global_names[g] == part.ref_names[mat]) t->PaintSurface(global[g]);
            }
        }
    }
    for (Brush* b : part.local)
        b->FreeBrush();
    part.local.clear();
    if (!part.keeps_faces) {
        delete s;
    } else {
        // The moved triangles leave the geometry surface in one pass.
        bool any = false;
        for (const XPart::Material& plan : part.materials)
            any = any || plan.moved > 0;
        if (any) s->RemoveMarkedTris(moved);
        GrowSpare(s);
    }
    part.geometry = nullptr;
}

} // namespace

std::vector<Brush*> ReadXMaterials(const std::vector<XBlock*>& materials, std::vector<std::string>& names) {
    std::vector<Brush*> brushes;
    for (XBlock* b : materials) {
        if (!XSpendWork(b->content.size() + 1)) break;
        names.push_back(b->name);
        const std::vector<std::string> fields = SplitString(std::string(Before(b->content, ";;")), ';');
        float colour[4] = {};
        for (size_t i = 0; i < 4 && i < fields.size(); ++i) {
            std::istringstream in(fields[i]);
            float v = 0;
            if (in >> v) colour[i] = v;
        }
        Brush* brush = Brush::CreateBrush(colour[0] * 255, colour[1] * 255, colour[2] * 255);
        brush->BrushAlpha(colour[3]);
        const size_t quote = b->content.find('"');
        if (quote != std::string_view::npos) {
            const size_t end = b->content.find('"', quote + 1);
            const std::string file(
                b->content.substr(quote + 1, end == std::string_view::npos ? std::string_view::npos : end - quote - 1));
            if (Texture* tex = Texture::LoadTexture(file, 0)) brush->BrushTexture(tex, 0, 0);
        }
        brushes.push_back(brush);
    }
    return brushes;
}

void BuildXMesh(XBlock* root, Mesh* mesh, const std::function<void()>& text_read) {
    std::vector<std::string> global_names;
    const std::vector<Brush*> global = ReadXMaterials(FindXBlocks(root, "material"), global_names);
    XBuild build;
    std::vector<XBlock*> frames = FindXBlocks(root, "frame");
    if (frames.empty()) frames.push_back(root);
    for (XBlock* frame : frames) {
        for (char& c : frame->name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (frame->name == "world") continue;
        if (!XSpendWork(1)) break;
        const std::vector<XBlock*> matrices = FindXBlocks(frame, "frametransformmatrix");
        const std::vector<XBlock*> meshes = FindXBlocks(frame, "mesh");
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (size_t k = 0; k < meshes.size(); ++k) {
            if (k < matrices.size() && XSpendWork(matrices[k]->content.size())) {
                const std::vector<std::string> fields = SplitString(std::string(matrices[k]->content), ',');
                for (size_t i = 0; i < 16; ++i)
                    m[i] = i < fields.size() ? ToFloat(fields[i]) : (i % 5 == 0 ? 1.0f : 0.0f);
            }
            ReadMeshBlock(build, meshes[k], m, mesh);
        }
    }
    if (text_read) text_read();
    // The geometry surfaces, in reading order, go back one by one, each followed by its materials' surfaces.
    mesh->surf_list.resize(mesh->surf_list.size() - build.parts.size());
    mesh->no_surfs = static_cast<int>(mesh->surf_list.size());
    for (XPart& part : build.parts) {
        BuildPart(part, mesh, global, global_names);
        std::vector<int>().swap(part.by_material);
    }
    for (size_t i = 0; i < build.smooth_before && i < mesh->surf_list.size(); ++i) {
        Surface* s = mesh->surf_list[i];
        if (!XSpendWork(static_cast<size_t>(s->no_verts) + 1)) break;
        s->UpdateNormals();
    }
    for (Brush* b : global)
        b->FreeBrush();
}
