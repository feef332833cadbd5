// The program that reads the first sheet of an .xls file with FreeXL for the spreadsheet reader
// (core/spreadsheet.cpp), which starts it afresh for each file: FreeXL sets aside memory for
// every cell that a sheet declares, and a damaged file could keep it busy, so it runs apart
// under limits of memory and time. Arguments: the file, the rows and the columns to read, the
// memory it may take beyond its own start and the seconds of processor time. The cells that
// FreeXL leaves out or misreads (formulas, truth values, errors, rich texts) it reads from the
// workbook stream itself (stored_cells.h). The cells go to standard output as the records of
// core/xls_records.h.

#include "core/xls_reader/compound_file.h"
#include "core/xls_reader/stored_cells.h"
#include "core/xls_records.h"

#include <freexl.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace core::xls;
using namespace xls_reader;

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

} // namespace

void xls_reader::out_of_memory()
{
    error(kOpen, FREEXL_INSUFFICIENT_MEMORY);
}

namespace {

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

    CompoundFile file(path);
    if (const StreamFault fault = file.check(); fault != kSound)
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

    // FreeXL leaves formulas out and reads truth values and errors as numbers: these cells come
    // from the records themselves, in place of what FreeXL has for them.
    StoredCells stored;
    if (!file.found())
        error(kCell, kBrokenRecords, -1, -1);
    read_stored_cells(file, std::uint32_t(std::min<unsigned long long>(rows_wanted, UINT32_MAX)),
                      std::uint32_t(std::min<unsigned long long>(cols_wanted, UINT32_MAX)), stored);
    if (stored.fault != 0)
        error(kCell, stored.fault, -1, -1);
    std::size_t next = 0;
    // The stored cell at (r, c) where there is one, the last record for it counting.
    auto stored_at = [&](unsigned r, unsigned c) -> const StoredCell* {
        if (next >= stored.cells.size() || stored.cells[next].row != r || stored.cells[next].col != c)
            return nullptr;
        while (next + 1 < stored.cells.size() && stored.cells[next + 1].row == r && stored.cells[next + 1].col == c)
            ++next;
        return &stored.cells[next++];
    };
    auto send_stored = [&](const StoredCell& cell) {
        const std::int32_t r = std::int32_t(cell.row), c = std::int32_t(cell.col);
        if (cell.kind == kNumber) {
            send(kNumber, r, c);
            put(&cell.number, sizeof cell.number);
        } else if (cell.kind == kText) {
            const std::int32_t n = std::int32_t(cell.text_length);
            send(kText, r, c);
            put(&n, sizeof n);
            put(stored.texts.data() + cell.text_at, cell.text_length);
        } else if (cell.kind == kError) {
            error(Stage(cell.stage), cell.code, r, c);
        }
    };
    for (unsigned int r = 0; r < row_end; ++r) {
        for (unsigned int c = 0; c < col_end; ++c) {
            if (const StoredCell* cell = stored_at(r, c)) {
                send_stored(*cell);
                continue;
            }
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
        // Stored cells right of what the sheet declares.
        while (next < stored.cells.size() && stored.cells[next].row == r)
            send_stored(*stored_at(r, stored.cells[next].col));
    }
    // And below it.
    while (next < stored.cells.size())
        send_stored(*stored_at(stored.cells[next].row, stored.cells[next].col));
    const char done = kDone;
    put(&done, 1);
    flush();
    return 0;
}
