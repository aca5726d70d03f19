// The DirectX text reader: header check, body text, and the block tree the builder reads.
#include "engine/readers/ReaderX.h"

#include "engine/core/PrintMessage.h"
#include "engine/geometry/Mesh.h"
#include "engine/readers/ModelFile.h"
#include "engine/readers/ModelReaders.h"
#include "engine/readers/ReaderBytes.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace {

// Nested bodies deeper than this are kept as plain data, so a hostile file cannot exhaust the stack.
constexpr int kMaxNesting = 64;

size_t work_left = SIZE_MAX;
bool work_reported = false;

bool Blank(unsigned char c) {
    return static_cast<signed char>(c) <= 32;
}
bool Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

size_t FirstLetter(std::string_view s) {
    size_t i = 0;
#ifdef __SSE2__
    // A byte is a letter when, with bit 5 set, it lies in 'a' to 'z'.
    auto letters = [&s](size_t at) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
        const __m128i t = _mm_sub_epi8(_mm_or_si128(x, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(25)), t)));
    };
    // Sixty-four bytes at a time, only bytes from 'A' to 0x7f are looked at closer: numbers hold none.
    for (; i + 64 <= s.size(); i += 64) {
        auto above = [&s, i](size_t k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i + 16 * k));
            return _mm_cmpgt_epi8(x, _mm_set1_epi8('@'));
        };
        if (!_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(above(0), above(1)), _mm_or_si128(above(2), above(3)))))
            continue;
        for (size_t k = 0; k < 64; k += 16)
            if (const unsigned found = letters(i + k)) return i + k + static_cast<size_t>(__builtin_ctz(found));
    }
    for (; i + 16 <= s.size(); i += 16)
        if (const unsigned found = letters(i)) return i + static_cast<size_t>(__builtin_ctz(found));
#endif
    for (; i < s.size(); ++i)
        if (Letter(s[i])) return i;
    return std::string_view::npos;
}

#ifdef __SSE2__
/// Writes the 16 bytes at the start of chunk to out without those whose bit is set in drop; returns the new end.
/// chunk holds 32 readable bytes. Up to 31 bytes from out may be written, so out must not be within 15 bytes
/// below unread input.
inline char* CompactChunk(const char* chunk, unsigned drop, char* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk)));
    // The bytes after each dropped one move back over it; later stores overwrite what earlier ones put past.
    int k = 0;
    for (; drop; ++k, drop &= drop - 1) {
        const int i = __builtin_ctz(drop);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i - k),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i + 1)));
    }
    return out + 16 - k;
}

/// For each set of kept bytes of eight (bit i for byte i), the byte shuffle that moves them to the front in order
/// (the rest zeroed), and how many there are.
struct KeptBytes {
    uint64_t shuffle[256];
    uint8_t count[256];
};
constexpr KeptBytes MakeKeptBytes() {
    KeptBytes k{};
    for (unsigned m = 0; m < 256; ++m) {
        uint64_t shuffle = 0;
        int n = 0;
        for (int i = 0; i < 8; ++i)
            if (m & (1u << i)) shuffle |= static_cast<uint64_t>(i) << (8 * n++);
        for (int j = n; j < 8; ++j)
            shuffle |= uint64_t{0x80} << (8 * j);
        k.shuffle[m] = shuffle;
        k.count[m] = static_cast<uint8_t>(n);
    }
    return k;
}
constexpr KeptBytes kKeptBytes = MakeKeptBytes();

/// Whether the processor shuffles bytes (SSSE3); the cleaning then drops control codes without a branch per byte.
const bool kShufflesBytes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();

/// Writes the bytes of x whose bit is set in kept (of 16) to o, in order, and moves o past them; up to 16 bytes from
/// o are written.
[[gnu::target("ssse3"), gnu::always_inline]] inline void PackKept(__m128i x, unsigned kept, char*& o) {
    const unsigned low = kept & 0xff, high = (kept >> 8) & 0xff;
    const __m128i low_shuffle = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.shuffle + low));
    const __m128i high_shuffle = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeptBytes.shuffle + high));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(x, low_shuffle));
    o += kKeptBytes.count[low];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(_mm_srli_si128(x, 8), high_shuffle));
    o += kKeptBytes.count[high];
}

/// The cleaning's run of 64 bytes at a time from q to o while no brace comes, short of the end and, in place, far
/// behind the input (as in Preprocess), with each half of eight bytes packed by one shuffle; returns where both
/// stop. Up to 16 bytes from o are written for each sixteen read.
[[gnu::target("ssse3")]] std::pair<const char*, char*> CleanRunShuffled(const char* q, const char* const end, char* o,
                                                                        bool in_place) {
    while (end - q >= 64 && (!in_place || q - o >= 64)) {
        const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
        const __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 32));
        const __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 48));
        auto brace = [](__m128i x) __attribute__((always_inline)) {
            return _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('{')), _mm_cmpeq_epi8(x, _mm_set1_epi8('}')));
        };
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(brace(x0), brace(x1)), _mm_or_si128(brace(x2), brace(x3)))))
            break;
        auto kept = [](__m128i x) __attribute__((always_inline)) {
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(32)), x)));
        };
        const unsigned k0 = kept(x0), k1 = kept(x1), k2 = kept(x2), k3 = kept(x3);
        if ((k0 & k1 & k2 & k3) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), x0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), x1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 32), x2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 48), x3);
            o += 64;
        } else {
            PackKept(x0, k0, o);
            PackKept(x1, k1, o);
            PackKept(x2, k2, o);
            PackKept(x3, k3, o);
        }
        q += 64;
    }
    return {q, o};
}
#endif

/// The matching closing brace of every opening brace of one text, found in one pass, so that nested blocks do
/// not scan their bodies again at every level.
class BraceMatches {
public:
    /// From the positions of text's braces, in order, as cleaning the text found them.
    BraceMatches(std::string_view text, const std::vector<size_t>& braces) : base_(text.data()) {
        std::vector<size_t> open;
        for (const size_t at : braces) {
            if (text[at] == '{') {
                open.push_back(pairs_.size());
                pairs_.push_back({at, std::string_view::npos});
            } else if (!open.empty()) {
                pairs_[open.back()].second = at;
                open.pop_back();
            }
        }
    }
    explicit BraceMatches(std::string_view text) : base_(text.data()) {
        std::vector<size_t> open;
        const char* const end = text.data() + text.size();
        auto next = [end](const char* from, char brace) {
            const void* at = from < end ? std::memchr(from, brace, static_cast<size_t>(end - from)) : nullptr;
            return at ? static_cast<const char*>(at) : end;
        };
        const char* next_open = next(text.data(), '{');
        const char* next_close = next(text.data(), '}');
        while (next_open < end || next_close < end) {
            if (next_open < next_close) {
                open.push_back(pairs_.size());
                pairs_.push_back({static_cast<size_t>(next_open - base_), std::string_view::npos});
                next_open = next(next_open + 1, '{');
            } else {
                if (!open.empty()) {
                    pairs_[open.back()].second = static_cast<size_t>(next_close - base_);
                    open.pop_back();
                }
                next_close = next(next_close + 1, '}');
            }
        }
    }
    /// The position in view of the brace closing the one at open (a position in view), or npos when it does not
    /// close inside view. Counting depth from open within view finds the same brace.
    size_t Close(std::string_view view, size_t open) const {
        const size_t offset = static_cast<size_t>(view.data() - base_);
        auto it = std::lower_bound(pairs_.begin(), pairs_.end(), offset + open,
                                   [](const std::pair<size_t, size_t>& p, size_t at) { return p.first < at; });
        if (it == pairs_.end() || it->first != offset + open || it->second == std::string_view::npos ||
            it->second >= offset + view.size())
            return std::string_view::npos;
        return it->second - offset;
    }

private:
    const char* base_;
    std::vector<std::pair<size_t, size_t>> pairs_; ///< (opening, closing) positions, by opening
};

XBlock* Parse(XTree& tree, const BraceMatches& braces, std::string_view text, XBlock* parent, int depth) {
    struct Level {
        XBlock* parent;
        XBlock* cur;
    };
    std::vector<Level> chain{{parent, tree.NewBlock()}};
    bool deep_reported = false;
    for (;;) {
        text = Trim(text);
        const size_t m = text.find('{');
        if (m == std::string_view::npos) break;
        Level& level = chain.back();
        XBlock* cur = level.cur;
        // Header words at single spaces, empty words included.
        std::string_view header = text.substr(0, m);
        const size_t space = header.find(' ');
        cur->type = std::string(header.substr(0, space));
        if (space != std::string_view::npos) {
            std::string_view rest = header.substr(space + 1);
            cur->name = std::string(rest.substr(0, rest.find(' ')));
        }
        const size_t close = braces.Close(text, m);
        // The body's copy below costs its length (and so did the scan for its closing brace).
        if (!XSpendWork((close == std::string_view::npos ? text.size() : close) - m)) break;
        const std::string_view body =
            close == std::string_view::npos ? text.substr(m + 1) : text.substr(m + 1, close - m - 1);
        text = close == std::string_view::npos ? text.substr(m + 1) : text.substr(close + 1);
        for (char& c : cur->type)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');

        const bool frame_or_mesh = cur->type == "frame" || cur->type == "mesh";
        const bool material_list = cur->type == "meshmateriallist";
        const size_t f = frame_or_mesh || material_list ? FirstLetter(body) : std::string_view::npos;
        // A frame or mesh keeps only the data before its nested blocks.
        cur->content = frame_or_mesh ? body.substr(0, f) : body;
        if (frame_or_mesh || material_list) {
            if (f != std::string_view::npos) {
                if (depth < kMaxNesting) {
                    cur->children.push_back(Parse(tree, braces, body.substr(f), cur, depth + 1));
                } else if (!deep_reported) {
                    deep_reported = true;
                    PrintMessage("LoadXFile: blocks nested more than %d deep are not read", kMaxNesting);
                }
            }
            if (material_list) {
                // A list at the outermost level has no block to join and is left out.
                if (level.parent) level.parent->children.push_back(cur);
                level.cur = tree.NewBlock();
            }
        } else {
            // The blocks that follow at this level are parsed as this block's subtree.
            chain.push_back({cur, tree.NewBlock()});
        }
    }
    for (size_t i = chain.size() - 1; i >= 1; --i)
        chain[i].parent->children.push_back(chain[i].cur);
    return chain[0].cur;
}

} // namespace

void XSetWorkBudget(size_t units) {
    work_left = units;
    work_reported = false;
}

bool XSpendWork(size_t units) {
    if (units <= work_left) {
        work_left -= units;
        return true;
    }
    work_left = 0;
    if (!work_reported) {
        work_reported = true;
        PrintMessage("LoadXFile: the model takes too much work to read; the rest is left out");
    }
    return false;
}

size_t XFindPair(std::string_view s, size_t from, char c) {
    const char* const p = s.data();
    size_t i = from;
#ifdef __SSE2__
    const __m128i cs = _mm_set1_epi8(c);
    for (; i + 17 <= s.size(); i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const unsigned pairs =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, cs)) & _mm_movemask_epi8(_mm_cmpeq_epi8(b, cs)));
        if (pairs) return i + static_cast<size_t>(__builtin_ctz(pairs));
    }
#endif
    for (; i + 1 < s.size(); ++i)
        if (p[i] == c && p[i + 1] == c) return i;
    return s.size();
}

size_t XFindPairCounting(std::string_view s, size_t from, char c, size_t& count) {
    const char* const p = s.data();
    size_t i = from, n = 0;
#ifdef __SSE2__
    const __m128i cs = _mm_set1_epi8(c);
    // Counted per byte lane, up to 255 chunks at a time, then the lanes are added up.
    auto add_lanes = [&n](__m128i sums) {
        const __m128i wide = _mm_sad_epu8(sums, _mm_setzero_si128());
        n += static_cast<size_t>(_mm_cvtsi128_si32(wide)) + static_cast<size_t>(_mm_extract_epi16(wide, 4));
    };
    for (bool found = false; !found && i + 17 <= s.size();) {
        __m128i sums = _mm_setzero_si128();
        for (int k = 0; k < 255 && i + 17 <= s.size(); ++k, i += 16) {
            const __m128i here = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), cs);
            const __m128i next = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1)), cs);
            // The chunk holding the pair is counted below, up to the pair.
            if (_mm_movemask_epi8(_mm_and_si128(here, next))) {
                found = true;
                break;
            }
            sums = _mm_sub_epi8(sums, here);
        }
        add_lanes(sums);
    }
#endif
    for (; i + 1 < s.size(); ++i) {
        if (p[i] == c && p[i + 1] == c) {
            count = n;
            return i;
        }
        n += p[i] == c;
    }
    for (; i < s.size(); ++i)
        n += p[i] == c;
    count = n;
    return s.size();
}

size_t XCopyWithout(std::string_view s, char c, char* out) {
    char* const start = out;
    const char* p = s.data();
    const char* const end = p + s.size();
#ifdef __SSE2__
    const __m128i cs = _mm_set1_epi8(c);
    // Stops 32 bytes short of the end, so no chunk's stores pass the end of out's room.
    for (; end - p >= 32; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned drop = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, cs)));
        if (!drop) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
            out += 16;
            continue;
        }
        out = CompactChunk(p, drop, out);
    }
#endif
    for (; p < end; ++p) {
        *out = *p;
        out += *p != c;
    }
    return static_cast<size_t>(out - start);
}

namespace {

bool SpaceMayFollow(char c) {
    return c == ' ' || c == ';' || c == ',';
}
bool SpaceMayLead(char c) {
    return c == ' ' || (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

} // namespace

bool XSpacesOnlyLeadNumbers(std::string_view s) {
    return XSpacesLeadNumbersIn(s, 0, s.size());
}

bool XSpacesLeadNumbersIn(std::string_view s, size_t from, size_t to) {
    const char* const p = s.data();
    const size_t n = s.size();
    to = std::min(to, n);
    auto fits = [&](size_t at) {
        return p[at] != ' ' || ((at == 0 || SpaceMayFollow(p[at - 1])) && (at + 1 == n || SpaceMayLead(p[at + 1])));
    };
    size_t i = from;
    if (i == 0 && i < to) {
        if (!fits(0)) return false;
        i = 1;
    }
#ifdef __SSE2__
    // Each space's neighbours are compared sixteen at a time.
    auto eq = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
    for (; i + 16 <= to && i + 17 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(eq(x, ' ')));
        if (!spaces) continue;
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i follow = _mm_or_si128(_mm_or_si128(eq(before, ' '), eq(before, ';')), eq(before, ','));
        const __m128i digit_at = _mm_sub_epi8(after, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(digit_at, _mm_set1_epi8(9)), digit_at);
        const __m128i lead = _mm_or_si128(_mm_or_si128(_mm_or_si128(eq(after, ' '), digit), eq(after, '.')),
                                          _mm_or_si128(eq(after, '-'), eq(after, '+')));
        const unsigned fine = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(follow, lead)));
        if (spaces & ~fine) return false;
    }
#endif
    for (; i < to; ++i)
        if (!fits(i)) return false;
    return true;
}

size_t XCount(std::string_view s, char c) {
    size_t n = 0, i = 0;
#ifdef __SSE2__
    const __m128i cs = _mm_set1_epi8(c);
    // Up to 255 chunks summed per byte lane before the lanes are added up.
    while (i + 16 <= s.size()) {
        __m128i sums = _mm_setzero_si128();
        for (int k = 0; k < 255 && i + 16 <= s.size(); ++k, i += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
            sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(x, cs));
        }
        const __m128i wide = _mm_sad_epu8(sums, _mm_setzero_si128());
        n += static_cast<size_t>(_mm_cvtsi128_si32(wide)) + static_cast<size_t>(_mm_extract_epi16(wide, 4));
    }
#endif
    for (; i < s.size(); ++i)
        n += s[i] == c;
    return n;
}

XBlock* XTree::NewBlock() {
    blocks_.emplace_back();
    blocks_.back().order = blocks_.size() - 1;
    return &blocks_.back();
}

XBlock* ParseXBlocks(XTree& tree, std::string_view text, XBlock* parent) {
    const BraceMatches braces(text);
    return Parse(tree, braces, text, parent, 0);
}

std::vector<XBlock*> FindXBlocks(XBlock* start, const std::string& keyword) {
    std::vector<XBlock*> found;
    if (!start) return found;
    std::vector<XBlock*> stack{start};
    const bool meshes = keyword == "mesh";
    while (!stack.empty()) {
        XBlock* b = stack.back();
        stack.pop_back();
        if (!XSpendWork(1)) break;
        if (b->type == keyword) found.push_back(b);
        if (b != start && b->type == "mesh" && !meshes) continue;
        for (XBlock* c : b->children)
            stack.push_back(c);
    }
    std::sort(found.begin(), found.end(), [](const XBlock* a, const XBlock* b) { return a->order < b->order; });
    return found;
}

namespace {

// One pass: control codes go, and so does every run of spaces that touches a brace on either side. out may be
// the input itself (in_place): it never passes the byte being read. Otherwise out has room for 32 bytes more
// than the input. The position of every brace kept is appended to braces, when given.
char* Preprocess(const char* p, const char* const end, char* out, bool in_place,
                 std::vector<size_t>* braces = nullptr) {
    char* const start = out;
    int run = 0; // chunks cleaned since the last brace
    for (;;) {
#ifdef __SSE2__
        // Thirty-two bytes at a time while no brace comes, far from the end and, in place, far behind the input.
        while (end - p >= 64 && (!in_place || p - out >= 64)) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
            const __m128i braces = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, open), _mm_cmpeq_epi8(a, close)),
                                                _mm_or_si128(_mm_cmpeq_epi8(b, open), _mm_cmpeq_epi8(b, close)));
            if (_mm_movemask_epi8(braces)) break;
            const __m128i blank = _mm_set1_epi8(32);
            const unsigned keep = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(a, blank), a))) |
                                  static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(b, blank), b)))
                                      << 16;
            if (keep == 0xffffffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), b);
                out += 32;
            } else {
                out = CompactChunk(p, ~keep & 0xffff, out);
                out = CompactChunk(p + 16, ~keep >> 16, out);
            }
            p += 32;
            // A long run without braces goes on with shuffles (short blocks never get that far).
            if (++run == 4 && kShufflesBytes) std::tie(p, out) = CleanRunShuffled(p, end, out, in_place);
        }
        run = 0;
        // Sixteen bytes at a time while no brace comes.
        while (end - p >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i braces =
                _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('{')), _mm_cmpeq_epi8(x, _mm_set1_epi8('}')));
            if (_mm_movemask_epi8(braces)) break;
            const unsigned keep =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(32)), x)));
            if (keep == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
                out += 16;
            } else if ((!in_place || p - out >= 32) && end - p >= 32) {
                // Read straight from the input (which the stores stay below): a copy of the chunk would be read
                // back before its store lands.
                out = CompactChunk(p, ~keep & 0xffff, out);
            } else if (!in_place || p - out >= 16) {
                alignas(16) char bytes[32] = {};
                _mm_store_si128(reinterpret_cast<__m128i*>(bytes), x);
                out = CompactChunk(bytes, ~keep & 0xffff, out);
            } else {
                alignas(16) char bytes[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(bytes), x);
                for (int i = 0; i < 16; ++i) {
                    *out = bytes[i];
                    out += (keep >> i) & 1;
                }
            }
            p += 16;
        }
        const char* const stop = end - p > 16 ? p + 16 : end;
#else
        const char* const stop = end;
#endif
        if (p >= end) break;
        while (p < stop) {
            const char c = *p++;
            *out = c;
            out += static_cast<unsigned char>(c) >= 32;
            if (c == '{' || c == '}') {
                // The spaces just kept before the brace are the run touching it (its control codes are gone
                // already), and the run after it goes too.
                char* brace = out - 1;
                while (brace > start && brace[-1] == ' ')
                    --brace;
                *brace = c;
                out = brace + 1;
                if (braces) braces->push_back(static_cast<size_t>(brace - start));
                while (p < end && static_cast<unsigned char>(*p) <= 32)
                    ++p;
            }
        }
    }
    return out;
}

bool GoodHeader(const std::string& bytes) {
    return bytes.size() >= 16 && bytes.compare(0, 4, "xof ") == 0 && bytes.compare(4, 4, "0302") == 0 &&
           bytes.compare(8, 4, "txt ") == 0;
}

/// Where the body text starts in bytes (its header checked): past blanks and comment lines. The size of bytes
/// when there is none.
size_t BodyStart(const std::string& bytes) {
    size_t pos = 16;
    while (pos < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[pos]);
        if (Blank(c)) {
            ++pos;
        } else if (c == '/' || c == '#') {
            // A comment line, through its line end (CR LF, LF CR, CR CR and LF LF count as one).
            while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n')
                ++pos;
            if (pos < bytes.size()) {
                ++pos;
                if (pos < bytes.size() && (bytes[pos] == '\r' || bytes[pos] == '\n')) ++pos;
            }
        } else {
            break;
        }
    }
    return pos;
}

/// Room for every byte of a file of size bytes to be looked at many times over, but not for quadratic growth.
void SetBudgetFor(size_t size) {
    constexpr size_t kWorkPerByte = 32;
    XSetWorkBudget(kWorkPerByte * size + (size_t{1} << 24));
}

/// Parses text (preprocessed, with a '\0' after it, its braces at the given positions) and builds mesh from
/// it. release frees the text as soon as it has been read, so that it is gone before the mesh's largest surfaces
/// are built.
void BuildXText(std::string_view text, const std::vector<size_t>& braces, Mesh* mesh,
                const std::function<void()>& release) {
    XTree tree;
    BuildXMesh(Parse(tree, BraceMatches(text, braces), text, nullptr, 0), mesh, [&] {
        tree.Clear();
        release();
    });
    XSetWorkBudget(SIZE_MAX);
}

} // namespace

std::string PreprocessXText(std::string_view body) {
    std::string s(body);
    s.resize(PreprocessXTextInPlace(s.data(), s.size()));
    return s;
}

size_t PreprocessXTextInPlace(char* body, size_t size) {
    return static_cast<size_t>(Preprocess(body, body + size, body, true) - body);
}

Mesh* LoadXBytes(const std::string& bytes, const std::string&, Entity* parent) {
    if (!GoodHeader(bytes)) return Mesh::CreateCube(nullptr);
    Mesh* mesh = Mesh::CreateMesh(parent);
    const size_t pos = BodyStart(bytes);
    if (pos < bytes.size()) {
        SetBudgetFor(bytes.size());
        // Written chunk by chunk, so with room for a chunk's stores past the end; numbers stop at the '\0'.
        const size_t size = bytes.size() - pos;
        std::unique_ptr<char[]> text(new char[size + 32]);
        std::vector<size_t> braces;
        const size_t length = static_cast<size_t>(
            Preprocess(bytes.data() + pos, bytes.data() + bytes.size(), text.get(), false, &braces) - text.get());
        text[length] = '\0';
        BuildXText(std::string_view(text.get(), length), braces, mesh, [&] { text.reset(); });
    }
    return mesh;
}

Mesh* LoadXFile(const std::string& path, Entity* parent) {
    std::string file_path = path;
    ModelFile file;
    if (!file.Read(file_path)) return nullptr;
    std::string& bytes = file.Bytes();
    if (!GoodHeader(bytes)) return Mesh::CreateCube(nullptr);
    Mesh* mesh = Mesh::CreateMesh(parent);
    const size_t pos = BodyStart(bytes);
    if (pos < bytes.size()) {
        SetBudgetFor(bytes.size());
        // The shared read buffer is the text's only copy: the text is cleaned in place.
        char* const body = bytes.data() + pos;
        std::vector<size_t> braces;
        const size_t length =
            static_cast<size_t>(Preprocess(body, body + (bytes.size() - pos), body, true, &braces) - body);
        body[length] = '\0';
        // The read buffer goes too: held through the build it would add the file's size to the load's peak.
        BuildXText(std::string_view(body, length), braces, mesh, [&] { std::string().swap(bytes); });
    }
    return mesh;
}
