// The program that reads the first sheet of an .xls file with FreeXL for the spreadsheet reader
// (core/spreadsheet.cpp), which starts it afresh for each file: FreeXL sets aside memory for
// every cell that a sheet declares, and a damaged file could keep it busy, so it runs apart
// under limits of memory and time. Arguments: the file, the rows and the columns to read, the
// memory it may take beyond its own start and the seconds of processor time. The cells go to
// standard output as the records of core/xls_records.h.

#include "core/xls_records.h"

#include <freexl.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

using namespace core::xls;

void write_all(const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            _exit(3);
        p += w;
        n -= size_t(w);
    }
}

// The records go out in large writes: one write per cell would wake the reader once per cell.
char out_buffer[256 * 1024];
size_t out_used = 0;

void flush()
{
    write_all(out_buffer, out_used);
    out_used = 0;
}

void put(const void* data, size_t n)
{
    if (out_used + n > sizeof out_buffer) {
        flush();
        if (n > sizeof out_buffer) {
            write_all(data, n);
            return;
        }
    }
    std::memcpy(out_buffer + out_used, data, n);
    out_used += n;
}

void send(char kind, std::int32_t a, std::int32_t b)
{
    char head[9];
    head[0] = kind;
    std::memcpy(head + 1, &a, 4);
    std::memcpy(head + 5, &b, 4);
    put(head, sizeof head);
}

[[noreturn]] void error(Stage stage, int code, int row = 0, int col = 0)
{
    send(kError, stage, code);
    send(kError, row, col);
    flush();
    _exit(0);
}

// A growing array of plain values on the C heap: the program needs no C++ runtime library, so
// it starts faster.
template <typename T>
class Array {
public:
    explicit Array(std::size_t n = 0) : p_(static_cast<T*>(std::calloc(n ? n : 1, sizeof(T)))), n_(n), cap_(n ? n : 1)
    {
        if (!p_)
            _exit(4);
    }
    ~Array() { std::free(p_); }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    void push_back(T v)
    {
        if (n_ == cap_) {
            T* q = static_cast<T*>(std::realloc(p_, 2 * cap_ * sizeof(T)));
            if (!q)
                _exit(4);
            p_ = q;
            cap_ *= 2;
        }
        p_[n_++] = v;
    }
    std::size_t size() const { return n_; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }
    T* data() { return p_; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + n_; }

private:
    T* p_;
    std::size_t n_, cap_;
};

// The compound file that holds an .xls finds a stream's sectors by a chain in its allocation
// table. FreeXL follows the workbook stream's chain for as many bytes as the stream declares, so
// a chain that comes back on itself reads the same sectors again and yields cells that are not
// in the file. The chains that lead to the workbook stream are walked here first: each must end
// inside the file, without a loop, and hold what its stream declares. A file that is no compound
// file is no .xls at all.
class CompoundFile {
public:
    explicit CompoundFile(const char* path) : f_(std::fopen(path, "rb")) {}
    ~CompoundFile()
    {
        if (f_)
            std::fclose(f_);
    }

    StreamFault check()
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
                const std::uint64_t length = shift == 9 ? u32(e + 120) : u64(e + 120);
                if (length >= cutoff)
                    return holds(fat_, start, length, size_, sectors_);
                // A small stream lies in the mini stream (the root entry's stream), found by the
                // mini table; its sectors of 64 bytes lie inside the mini stream.
                Array<std::uint32_t> mini_sectors, mini_table;
                if (const StreamFault fault = chain(fat_, u32(h + 0x3C), mini_sectors, sectors_); fault != kSound)
                    return fault;
                for (std::uint32_t m : mini_sectors) {
                    if (!sector(m, s))
                        return kOutside;
                    for (std::uint32_t i = 0; i < per; ++i)
                        mini_table.push_back(u32(s + 4 * i));
                }
                if (const StreamFault fault = holds(fat_, root_.first, root_.second, size_, sectors_); fault != kSound)
                    return fault;
                return holds(mini_table, start, length, 64, (root_.second + 63) / 64);
            }
        }
        return kSound; // no workbook stream: FreeXL names it
    }

private:
    static constexpr std::uint32_t kEnd = 0xFFFFFFFE;
    static constexpr std::uint32_t kFree = 0xFFFFFFFF;
    static constexpr std::uint64_t kMaxSector = 0xFFFFFFFA;

    static std::uint16_t u16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }
    static std::uint32_t u32(const unsigned char* p)
    {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    static std::uint64_t u64(const unsigned char* p) { return u32(p) | std::uint64_t(u32(p + 4)) << 32; }

    static bool workbook_name(const unsigned char* e)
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

    // Inlined, so that the read is checked against the buffer it fills.
    [[gnu::always_inline]] bool sector(std::uint32_t n, unsigned char (&to)[4096])
    {
        return std::fseek(f_, long((std::uint64_t(n) + 1) * size_), SEEK_SET) == 0 &&
               std::fread(to, 1, size_, f_) == size_;
    }

    // The sectors of the chain from `start`, in order; it must end inside the table and among the
    // `count` sectors there are.
    StreamFault chain(const Array<std::uint32_t>& table, std::uint32_t start, Array<std::uint32_t>& out,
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
    StreamFault holds(const Array<std::uint32_t>& table, std::uint32_t start, std::uint64_t length,
                      std::uint64_t unit, std::uint64_t count)
    {
        if (length == 0)
            return kSound;
        Array<std::uint32_t> sectors;
        if (const StreamFault fault = chain(table, start, sectors, count); fault != kSound)
            return fault;
        return sectors.size() * unit < length ? kShort : kSound;
    }

    std::FILE* f_;
    std::uint64_t size_ = 512;
    std::uint32_t sectors_ = 0;
    Array<std::uint32_t> fat_;
    std::pair<std::uint32_t, std::uint64_t> root_{kEnd, 0};
};

// The address space now, in bytes.
rlim_t address_space()
{
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

void limit(int resource, rlim_t value)
{
    rlimit l{};
    if (getrlimit(resource, &l) != 0)
        return;
    l.rlim_cur = l.rlim_max == RLIM_INFINITY ? value : std::min(value, l.rlim_max);
    setrlimit(resource, &l);
}

unsigned long long number(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        _exit(2);
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return 2;
    const char* const path = argv[1];
    const unsigned long long rows_wanted = number(argv[2]);
    const unsigned long long cols_wanted = number(argv[3]);
    limit(RLIMIT_AS, address_space() + rlim_t(number(argv[4])));
    limit(RLIMIT_CPU, rlim_t(number(argv[5])));

    if (const StreamFault fault = CompoundFile(path).check(); fault != kSound)
        error(kStream, fault);
    const void* handle = nullptr;
    int rc = freexl_open(path, &handle);
    // Out of memory part-way, FreeXL can answer success without a handle.
    if (rc == FREEXL_OK && !handle)
        rc = FREEXL_INSUFFICIENT_MEMORY;
    if (rc != FREEXL_OK)
        error(kOpen, rc);
    if ((rc = freexl_select_active_worksheet(handle, 0)) != FREEXL_OK)
        error(kSelect, rc);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if ((rc = freexl_worksheet_dimensions(handle, &rows, &cols)) != FREEXL_OK)
        error(kDimensions, rc);
    const unsigned int row_end = unsigned(std::min<unsigned long long>(rows, rows_wanted));
    const unsigned int col_end = unsigned(std::min<unsigned long long>(cols, cols_wanted));
    for (unsigned int r = 0; r < row_end; ++r) {
        for (unsigned int c = 0; c < col_end; ++c) {
            FreeXL_CellValue value;
            if ((rc = freexl_get_cell_value(handle, r, (unsigned short)c, &value)) != FREEXL_OK)
                error(kValue, rc, int(r), int(c));
            switch (value.type) {
            case FREEXL_CELL_INT:
            case FREEXL_CELL_DOUBLE: {
                const double v = value.type == FREEXL_CELL_INT ? double(value.value.int_value)
                                                               : value.value.double_value;
                send(kNumber, std::int32_t(r), std::int32_t(c));
                put(&v, sizeof v);
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const std::int32_t n = std::int32_t(std::strlen(value.value.text_value));
                send(kText, std::int32_t(r), std::int32_t(c));
                put(&n, sizeof n);
                put(value.value.text_value, size_t(n));
                break;
            }
            default:
                break;
            }
        }
    }
    const char done = kDone;
    put(&done, 1);
    flush();
    return 0;
}
