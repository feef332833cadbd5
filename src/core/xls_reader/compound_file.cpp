#include "core/xls_reader/compound_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace xls_reader {

using namespace core::xls;

namespace {

bool workbook_name(const unsigned char* e)
{
    const unsigned length = u16(e + 64);
    auto is = [&](const char* name) {
        const unsigned n = unsigned(std::strlen(name));
        if (length != 2 * (n + 1))
            return false;
        for (unsigned i = 0; i < n; ++i)
            if (std::tolower(e[2 * i]) != name[i] || e[2 * i + 1] != 0)
                return false;
        return true;
    };
    return is("workbook") || is("book");
}

} // namespace

StreamFault CompoundFile::check()
{
    unsigned char h[512];
    if (!f_)
        return kSound; // FreeXL names it
    if (std::fread(h, 1, sizeof h, f_) != sizeof h || std::memcmp(h, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0)
        return kNotCompound;
    const unsigned shift = u16(h + 0x1E);
    if (shift != 9 && shift != 12)
        return kSound; // FreeXL names it
    size_ = std::uint64_t(1) << shift;
    if (std::fseek(f_, 0, SEEK_END) != 0)
        return kSound;
    const long end = std::ftell(f_);
    if (end < 0 || std::uint64_t(end) <= size_)
        return kSound;
    sectors_ = std::uint32_t(std::min<std::uint64_t>((std::uint64_t(end) - 1) / size_, kMaxSector));
    const std::uint32_t per = std::uint32_t(size_ / 4);

    // The allocation table's own sectors: 109 in the header, the rest in a chain of their own.
    Array<std::uint32_t> table_sectors;
    const std::uint32_t table_count = u32(h + 0x2C);
    for (int i = 0; i < 109 && table_sectors.size() < table_count; ++i)
        table_sectors.push_back(u32(h + 0x4C + 4 * i));
    unsigned char s[4096]; // the largest sector
    Array<unsigned char> seen(sectors_);
    for (std::uint32_t d = u32(h + 0x44); table_sectors.size() < table_count && d != kEnd && d != kFree;) {
        if (d >= sectors_)
            return kOutside;
        if (seen[d])
            return kLoop;
        seen[d] = 1;
        if (!sector(d, s))
            return kOutside;
        for (std::uint32_t i = 0; i + 1 < per && table_sectors.size() < table_count; ++i)
            table_sectors.push_back(u32(s + 4 * i));
        d = u32(s + 4 * (per - 1));
    }
    for (std::uint32_t t : table_sectors) {
        if (t >= sectors_ || !sector(t, s))
            return kOutside;
        for (std::uint32_t i = 0; i < per && fat_.size() < sectors_; ++i)
            fat_.push_back(u32(s + 4 * i));
    }

    // The directory, then the workbook stream named in it.
    Array<std::uint32_t> dir;
    if (const StreamFault fault = chain(fat_, u32(h + 0x30), dir, sectors_); fault != kSound)
        return fault;
    const std::uint32_t cutoff = u32(h + 0x38);
    for (std::uint32_t d : dir) {
        if (!sector(d, s))
            return kOutside;
        for (std::uint64_t at = 0; at + 128 <= size_; at += 128) {
            const unsigned char* e = s + at;
            if (e[66] == 5)
                root_ = {u32(e + 116), shift == 9 ? u32(e + 120) : u64(e + 120)};
            if (e[66] != 2 || !workbook_name(e))
                continue;
            // Taken before any other sector is read into `s`, which holds the entry.
            const std::uint32_t start = u32(e + 116);
            length_ = shift == 9 ? u32(e + 120) : u64(e + 120);
            if (length_ >= cutoff)
                return holds(fat_, start, length_, size_, sectors_, stream_);
            // A small stream lies in the mini stream (the root entry's stream), found by the
            // mini table; its sectors of 64 bytes lie inside the mini stream.
            mini_ = true;
            Array<std::uint32_t> mini_sectors, mini_table;
            if (const StreamFault fault = chain(fat_, u32(h + 0x3C), mini_sectors, sectors_); fault != kSound)
                return fault;
            for (std::uint32_t m : mini_sectors) {
                if (!sector(m, s))
                    return kOutside;
                for (std::uint32_t i = 0; i < per; ++i)
                    mini_table.push_back(u32(s + 4 * i));
            }
            if (const StreamFault fault = holds(fat_, root_.first, root_.second, size_, sectors_, root_sectors_);
                fault != kSound)
                return fault;
            return holds(mini_table, start, length_, 64, (root_.second + 63) / 64, stream_);
        }
    }
    return kSound; // no workbook stream: FreeXL names it
}

// The sectors of the chain from `start`, in order; it must end inside the table and among the
// `count` sectors there are.
StreamFault CompoundFile::chain(const Array<std::uint32_t>& table, std::uint32_t start, Array<std::uint32_t>& out,
                                std::uint64_t count)
{
    Array<unsigned char> seen(std::size_t(std::min<std::uint64_t>(table.size(), count)));
    for (std::uint32_t s = start; s != kEnd;) {
        if (s >= seen.size())
            return kOutside;
        if (seen[s])
            return kLoop;
        seen[s] = 1;
        out.push_back(s);
        s = table[s];
    }
    return kSound;
}

// The chain from `start` ends and its sectors of `unit` bytes hold `length` bytes.
StreamFault CompoundFile::holds(const Array<std::uint32_t>& table, std::uint32_t start, std::uint64_t length,
                                std::uint64_t unit, std::uint64_t count, Array<std::uint32_t>& sectors)
{
    if (length == 0)
        return kSound;
    if (const StreamFault fault = chain(table, start, sectors, count); fault != kSound)
        return fault;
    return sectors.size() * unit < length ? kShort : kSound;
}

bool CompoundFile::read(std::uint64_t at, void* to, std::size_t n)
{
    if (at > length_ || n > length_ - at)
        return false;
    auto* out = static_cast<unsigned char*>(to);
    const std::uint64_t unit = mini_ ? 64 : size_;
    while (n > 0) {
        const std::uint64_t index = at / unit;
        const std::uint64_t within = at % unit;
        if (index >= stream_.size())
            return false;
        // A small stream's sector lies inside one sector of the root entry's stream.
        std::uint64_t sector_index = stream_[index];
        std::uint64_t offset = within;
        if (mini_) {
            const std::uint64_t in_root = sector_index * 64 + within;
            if (in_root / size_ >= root_sectors_.size())
                return false;
            sector_index = root_sectors_[in_root / size_];
            offset = in_root % size_;
        }
        if (sector_index != cached_) {
            cached_ = kFree; // a failed read leaves the buffer in part overwritten
            if (!sector(std::uint32_t(sector_index), cache_))
                return false;
            cached_ = std::uint32_t(sector_index);
        }
        const std::size_t piece = std::size_t(std::min<std::uint64_t>(n, unit - within));
        std::memcpy(out, cache_ + offset, piece);
        out += piece;
        at += piece;
        n -= piece;
    }
    return true;
}

} // namespace xls_reader
