#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

static_assert(std::endian::native == std::endian::little, "the model readers copy little-endian values as they are");

/// A little-endian cursor over bytes in memory that never reads past its end: a read that does not fit
/// returns zeros, leaves the cursor at the end and sets `overrun`. The model readers parse whole files
/// through it.
class ByteReader {
public:
    ByteReader(const void* data, size_t size) : data_(static_cast<const unsigned char*>(data)), size_(size) {}

    size_t Pos() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    bool Has(size_t n) const { return n <= size_ - pos_; }
    /// Moves to p, or to the end when p is past it.
    void Seek(size_t p) { pos_ = p < size_ ? p : size_; }
    void Skip(size_t n) { Seek(n < size_ - pos_ ? pos_ + n : size_); }
    const unsigned char* Here() const { return data_ + pos_; }
    /// A reader of its own over bytes from to to (both cut to the data).
    ByteReader Sub(size_t from, size_t to) const {
        if (to > size_) to = size_;
        if (from > to) from = to;
        return ByteReader(data_ + from, to - from);
    }

    uint8_t U8() { return Read<uint8_t>(); }
    uint16_t U16() { return Read<uint16_t>(); }
    int32_t I32() { return Read<int32_t>(); }
    uint32_t U32() { return Read<uint32_t>(); }
    float F32() { return Read<float>(); }

    /// The next four bytes as one value, without moving; 0 when fewer remain.
    uint32_t Peek32() const {
        uint32_t v = 0;
        if (Has(4)) std::memcpy(&v, data_ + pos_, 4);
        return v;
    }

    /// n floats at once; false (and nothing read) when they do not fit.
    bool Floats(float* out, size_t n) {
        if (n > Remaining() / 4) {
            Fail();
            return false;
        }
        // An empty read may come with no buffer at all (an empty vector's data), which memcpy must not see.
        if (n == 0) return true;
        std::memcpy(out, data_ + pos_, n * 4);
        pos_ += n * 4;
        return true;
    }

    /// Bytes up to a zero byte, which is passed over; at the end of the data the string simply ends (and
    /// `unterminated` is set).
    std::string CString() {
        const void* zero = std::memchr(data_ + pos_, 0, size_ - pos_);
        if (!zero) unterminated = true;
        size_t end = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - data_) : size_;
        std::string s(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
        pos_ = zero ? end + 1 : size_;
        return s;
    }

    /// Set once a read did not fit.
    bool overrun = false;
    /// Set once a string ran to the end of the data.
    bool unterminated = false;

private:
    template <class T> T Read() {
        T v{};
        if (!Has(sizeof(T))) {
            Fail();
            return v;
        }
        std::memcpy(&v, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    void Fail() {
        overrun = true;
        pos_ = size_;
    }

    const unsigned char* data_;
    size_t size_;
    size_t pos_ = 0;
};
