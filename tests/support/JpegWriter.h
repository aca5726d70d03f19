#pragma once
// Writes JPEG files segment by segment, with scans coded from Huffman symbols, so that tests and benchmarks can make
// exactly the frames, tables and scans they need (valid ones and hostile ones).
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace jpegw {

using Bytes = std::vector<unsigned char>;

/// A Huffman table given as its symbols in code order with each code's length.
struct Table {
    int table_class = 0, id = 0; // class 0: DC, 1: AC
    std::vector<std::pair<int, unsigned char>> codes;
};

/// The entropy-coded data of one scan: codes and extra bits, padded with ones and with 0xFF bytes stuffed.
class ScanBits {
public:
    explicit ScanBits(const std::vector<Table>& tables) {
        for (const Table& t : tables) {
            unsigned code = 0;
            int length = 1;
            for (const auto& [len, symbol] : t.codes) {
                code <<= (len - length);
                length = len;
                codes_[{t.table_class, t.id, symbol}] = {code, len};
                ++code;
            }
        }
    }
    /// The code of symbol in table (class, id).
    ScanBits& Symbol(int table_class, int id, unsigned char symbol) {
        const auto& [code, len] = codes_.at({table_class, id, symbol});
        return Bits(code, len);
    }
    ScanBits& Bits(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = static_cast<unsigned char>(byte_ << 1 | ((value >> i) & 1));
            if (++filled_ == 8) Flush();
        }
        return *this;
    }
    /// An end-of-band run of n blocks (1 to 32767) in AC table id: its symbol, then its length's low bits.
    ScanBits& EndOfBands(int id, unsigned n) {
        int r = 0;
        while ((2u << r) <= n)
            ++r;
        Symbol(1, id, static_cast<unsigned char>(r << 4));
        return Bits(n - (1u << r), r);
    }
    Bytes Done() {
        while (filled_ != 0)
            Bits(1, 1);
        return out_;
    }

private:
    void Flush() {
        out_.push_back(byte_);
        if (byte_ == 0xFF) out_.push_back(0);
        byte_ = 0;
        filled_ = 0;
    }
    struct Key {
        int table_class, id;
        unsigned char symbol;
        bool operator<(const Key& o) const {
            return std::tie(table_class, id, symbol) < std::tie(o.table_class, o.id, o.symbol);
        }
    };
    std::map<Key, std::pair<unsigned, int>> codes_;
    Bytes out_;
    unsigned char byte_ = 0;
    int filled_ = 0;
};

/// A JPEG file built segment by segment.
class Writer {
public:
    Writer() : b_{0xFF, 0xD8} {}
    /// Quantisation table id of all ones.
    Writer& Quant(int id = 0) {
        Segment(0xDB, 67);
        b_.push_back(static_cast<unsigned char>(id));
        b_.insert(b_.end(), 64, 1);
        return *this;
    }
    /// The frame: components as (id, h << 4 | v), all on quantisation table 0.
    Writer& Frame(bool progressive, unsigned w, unsigned h, const std::vector<std::pair<int, int>>& components) {
        Segment(progressive ? 0xC2 : 0xC0, 8 + 3 * components.size());
        b_.push_back(8);
        Be16(h);
        Be16(w);
        b_.push_back(static_cast<unsigned char>(components.size()));
        for (const auto& [id, hv] : components)
            b_.insert(b_.end(), {static_cast<unsigned char>(id), static_cast<unsigned char>(hv), 0});
        return *this;
    }
    Writer& Huffman(const Table& t) {
        Segment(0xC4, 19 + t.codes.size());
        b_.push_back(static_cast<unsigned char>(t.table_class << 4 | t.id));
        unsigned char counts[16] = {};
        for (const auto& code : t.codes)
            ++counts[code.first - 1];
        b_.insert(b_.end(), counts, counts + 16);
        for (const auto& code : t.codes)
            b_.push_back(code.second);
        return *this;
    }
    Writer& RestartInterval(unsigned mcus) {
        Segment(0xDD, 4);
        Be16(mcus);
        return *this;
    }
    /// A scan of components as (id, dc table << 4 | ac table), band ss to se, approximation ah/al, then its data.
    Writer& Scan(const std::vector<std::pair<int, int>>& components, int ss, int se, int ah, int al,
                 const Bytes& data) {
        Segment(0xDA, 6 + 2 * components.size());
        b_.push_back(static_cast<unsigned char>(components.size()));
        for (const auto& [id, tables] : components)
            b_.insert(b_.end(), {static_cast<unsigned char>(id), static_cast<unsigned char>(tables)});
        b_.insert(b_.end(), {static_cast<unsigned char>(ss), static_cast<unsigned char>(se),
                             static_cast<unsigned char>(ah << 4 | al)});
        b_.insert(b_.end(), data.begin(), data.end());
        return *this;
    }
    Writer& Raw(const Bytes& bytes) {
        b_.insert(b_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes End() {
        b_.insert(b_.end(), {0xFF, 0xD9});
        return b_;
    }

private:
    void Segment(unsigned marker, std::size_t length) {
        b_.insert(b_.end(), {0xFF, static_cast<unsigned char>(marker)});
        Be16(static_cast<unsigned>(length));
    }
    void Be16(unsigned v) { b_.insert(b_.end(), {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)}); }
    Bytes b_;
};

/// DC table 0: category 0 (a difference of 0) coded as a single 0 bit.
inline Table FlatDcTable() {
    return {0, 0, {{1, 0x00}, {2, 0x01}}};
}

/// AC table 0 for end-of-band runs: each run's symbol (0x00 to 0xE0) in four bits.
inline Table EndOfBandTable() {
    Table t{1, 0, {}};
    for (int r = 0; r <= 14; ++r)
        t.codes.push_back({4, static_cast<unsigned char>(r << 4)});
    return t;
}

/// A flat grey picture's DC scan: a one-bit code for each of its blocks.
inline Bytes FlatDcScan(const std::vector<Table>& tables, unsigned blocks) {
    ScanBits dc(tables);
    for (unsigned i = 0; i < blocks; ++i)
        dc.Symbol(0, 0, 0x00);
    return dc.Done();
}

/// An AC scan that reaches every one of blocks with end-of-band runs of at most 32767 blocks.
inline Bytes EndOfBandScan(const std::vector<Table>& tables, unsigned blocks) {
    ScanBits ac(tables);
    for (unsigned left = blocks; left > 0;) {
        const unsigned run = left < 32767 ? left : 32767;
        ac.EndOfBands(0, run);
        left -= run;
    }
    return ac.Done();
}

/// A flat grey progressive picture as a careful encoder makes it: a DC scan of one-bit codes, then one scan for
/// each AC coefficient from 1 to last_ac, each a few end-of-band runs.
inline Bytes FlatProgressive(unsigned w, unsigned h, int last_ac = 63) {
    const unsigned blocks = ((w + 7) / 8) * ((h + 7) / 8);
    const std::vector<Table> tables = {FlatDcTable(), EndOfBandTable()};
    Writer jpeg;
    jpeg.Quant().Frame(true, w, h, {{1, 0x11}});
    for (const Table& t : tables)
        jpeg.Huffman(t);
    jpeg.Scan({{1, 0x00}}, 0, 0, 0, 0, FlatDcScan(tables, blocks));
    for (int k = 1; k <= last_ac; ++k)
        jpeg.Scan({{1, 0x00}}, k, k, 0, 0, EndOfBandScan(tables, blocks));
    return jpeg.End();
}

/// A flat grey progressive picture with a DC scan, a full AC scan and refinements full AC refinement scans, each
/// AC scan reaching every block with end-of-band runs: the most passes a few bytes of data can buy.
inline Bytes RefinedProgressive(unsigned side, int refinements) {
    const unsigned blocks = ((side + 7) / 8) * ((side + 7) / 8);
    const std::vector<Table> tables = {FlatDcTable(), EndOfBandTable()};
    Writer jpeg;
    jpeg.Quant().Frame(true, side, side, {{1, 0x11}});
    for (const Table& t : tables)
        jpeg.Huffman(t);
    jpeg.Scan({{1, 0x00}}, 0, 0, 0, 1, FlatDcScan(tables, blocks));
    for (int s = 0; s <= refinements; ++s)
        jpeg.Scan({{1, 0x00}}, 1, 63, s == 0 ? 0 : 1, 0, EndOfBandScan(tables, blocks));
    return jpeg.End();
}

} // namespace jpegw
