#pragma once
// The compound file that holds an .xls: its workbook stream's chain of sectors, walked and
// checked before FreeXL reads it, and then read by offset for the records FreeXL leaves out.

#include "core/xls_records.h"
#include "core/xls_reader/plain_array.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace xls_reader {

// Little-endian numbers, as the compound file and the records of a workbook hold them.
inline std::uint16_t u16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}
inline std::uint32_t u32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint64_t u64(const unsigned char* p)
{
    return u32(p) | std::uint64_t(u32(p + 4)) << 32;
}

// The compound file finds a stream's sectors by a chain in its allocation table. FreeXL follows
// the workbook stream's chain for as many bytes as the stream declares, so a chain that comes
// back on itself reads the same sectors again and yields cells that are not in the file. The
// chains that lead to the workbook stream are walked here first: each must end inside the file,
// without a loop, and hold what its stream declares. A file that is no compound file is no .xls
// at all.
class CompoundFile {
public:
    explicit CompoundFile(const char* path) : f_(std::fopen(path, "rb")) {}
    ~CompoundFile()
    {
        if (f_)
            std::fclose(f_);
    }
    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    core::xls::StreamFault check();

    // After a sound check that found the workbook stream: its length, and its bytes by offset
    // (false where they are not all inside it or cannot be read).
    bool found() const { return stream_.size() > 0; }
    std::uint64_t length() const { return length_; }
    bool read(std::uint64_t at, void* to, std::size_t n);

private:
    static constexpr std::uint32_t kEnd = 0xFFFFFFFE;
    static constexpr std::uint32_t kFree = 0xFFFFFFFF;
    static constexpr std::uint64_t kMaxSector = 0xFFFFFFFA;

    // Inlined, so that the read is checked against the buffer it fills.
    [[gnu::always_inline]] bool sector(std::uint32_t n, unsigned char (&to)[4096])
    {
        return std::fseek(f_, long((std::uint64_t(n) + 1) * size_), SEEK_SET) == 0 &&
               std::fread(to, 1, size_, f_) == size_;
    }

    core::xls::StreamFault chain(const Array<std::uint32_t>& table, std::uint32_t start, Array<std::uint32_t>& out,
                                 std::uint64_t count);
    core::xls::StreamFault holds(const Array<std::uint32_t>& table, std::uint32_t start, std::uint64_t length,
                                 std::uint64_t unit, std::uint64_t count, Array<std::uint32_t>& sectors);

    std::FILE* f_;
    std::uint64_t size_ = 512;
    std::uint32_t sectors_ = 0;
    Array<std::uint32_t> fat_;
    std::pair<std::uint32_t, std::uint64_t> root_{kEnd, 0};

    // The workbook stream: its sectors in order, of 64 bytes inside the root entry's stream
    // (whose sectors are `root_sectors_`) where it is a small one.
    Array<std::uint32_t> stream_;
    Array<std::uint32_t> root_sectors_;
    bool mini_ = false;
    std::uint64_t length_ = 0;
    unsigned char cache_[4096];
    std::uint32_t cached_ = kFree;
};

} // namespace xls_reader
