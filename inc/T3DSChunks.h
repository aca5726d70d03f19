#pragma once
// What the object layer's two 3DS readers share: the whole file in memory, read through the engine's bounds-checked
// cursor, and the working-directory guard every load runs under.
#include "engine/readers/ByteReader.h"
#include "inc/TGlobal.h"
#include "platform/DebugLog.h"
#include "platform/Stream.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace t3ds {

/// Thrown inside a load when the data cannot be what it claims (a read past its chunk, a count larger than its
/// chunk, an index past its list); the load undoes what it built and gives no mesh.
struct Malformed {
    const char* what;
};

/// A cursor over one chunk's bytes whose reads never leave the chunk: a read that does not fit throws Malformed.
class Body {
public:
    explicit Body(ByteReader r) : r_(r) {}

    size_t Pos() const { return r_.Pos(); }
    size_t Size() const { return r_.Size(); }
    size_t Remaining() const { return r_.Remaining(); }
    const unsigned char* Here() const { return r_.Here(); }
    ByteReader& Raw() { return r_; }

    uint8_t U8() { return Check(r_.U8()); }
    uint16_t U16() { return Check(r_.U16()); }
    int32_t I32() { return Check(r_.I32()); }
    float F32() { return Check(r_.F32()); }
    /// Bytes up to a zero byte or the end of the chunk.
    std::string CString() { return r_.CString(); }
    void Skip(size_t n) {
        if (!r_.Has(n)) throw Malformed{"a chunk ends inside its data"};
        r_.Skip(n);
    }
    /// A 16-bit count of items of item_size bytes each; throws when the chunk cannot hold them.
    size_t Count(size_t item_size) {
        const size_t n = U16();
        if (n > r_.Remaining() / item_size) throw Malformed{"a count runs past its chunk"};
        return n;
    }

private:
    template <class T> T Check(T v) {
        if (r_.overrun) throw Malformed{"a chunk ends inside its data"};
        return v;
    }
    ByteReader r_;
};

/// One chunk header: id, length as written, where its data starts and where it ends (cut to the enclosing bound).
struct Header {
    uint16_t id = 0;
    int32_t length = 0;
    size_t data = 0, end = 0;
};

/// Reads a header at in's position, bounded by limit. False at the bound (nothing read). A header cut by the
/// bound throws Malformed; a length below the header's own six bytes gives id 0, which ends every walk.
inline bool ReadHeader(ByteReader& in, size_t limit, Header& h) {
    if (in.Pos() >= limit) return false;
    if (limit - in.Pos() < 6) throw Malformed{"the data ends inside a chunk header"};
    const size_t start = in.Pos();
    h.id = in.U16();
    h.length = in.I32();
    h.data = in.Pos();
    if (h.length < 6) {
        // A chunk that does not cover its own header would never move the walk on.
        h.id = 0;
        h.end = h.data;
        return true;
    }
    h.end = static_cast<size_t>(h.length) > limit - start ? limit : start + static_cast<size_t>(h.length);
    return true;
}

/// Keeps the working directory of its creation and makes it current again however the load ends.
class DirGuard {
public:
    DirGuard() : saved_(platform::CurrentDir()) {}
    ~DirGuard() { platform::ChangeDir(saved_); }
    DirGuard(const DirGuard&) = delete;
    DirGuard& operator=(const DirGuard&) = delete;
    const std::string& Saved() const { return saved_; }

private:
    std::string saved_;
};

/// Opens url as a little-endian stream, hands it to load and closes it again; Null, with a mesh-log line, when it
/// cannot be opened.
template <class Load> auto LoadUrl(const std::string& url, Load load) -> decltype(load(platform::StreamPtr())) {
    platform::StreamPtr file = platform::LittleEndianStream(platform::ReadFile(url));
    if (!file) {
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid 3DS stream: " + url);
        return nullptr;
    }
    auto mesh = load(file);
    file->Close();
    return mesh;
}

/// The whole stream from its position, with its size as the stream reports it.
struct FileBytes {
    std::vector<uint8_t> bytes;
    int64_t size = 0;
};
inline FileBytes ReadAll(platform::TStream& stream) {
    FileBytes f;
    f.size = stream.Size();
    f.bytes = platform::ReadRemaining(stream);
    return f;
}

/// A colour component from 0-1 as a byte: times 255, truncated toward zero, its low 8 bits (1.5 gives 126).
inline uint8_t ColourByte(float f) {
    const double d = std::trunc(static_cast<double>(f) * 255.0);
    // Values no integer holds (NaN, infinities, huge) give 0 rather than undefined behaviour.
    if (!(std::fabs(d) < 9.0e18)) return 0;
    return static_cast<uint8_t>(static_cast<int64_t>(d) & 0xff);
}

} // namespace t3ds
