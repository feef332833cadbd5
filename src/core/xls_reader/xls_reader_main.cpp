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
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void send(char kind, std::int32_t a, std::int32_t b)
{
    char head[9];
    head[0] = kind;
    std::memcpy(head + 1, &a, 4);
    std::memcpy(head + 5, &b, 4);
    write_all(head, sizeof head);
}

[[noreturn]] void error(Stage stage, int code, int row = 0, int col = 0)
{
    send(kError, stage, code);
    send(kError, row, col);
    _exit(0);
}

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
                write_all(&v, sizeof v);
                break;
            }
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: {
                const std::int32_t n = std::int32_t(std::strlen(value.value.text_value));
                send(kText, std::int32_t(r), std::int32_t(c));
                write_all(&n, sizeof n);
                write_all(value.value.text_value, size_t(n));
                break;
            }
            default:
                break;
            }
        }
    }
    const char done = kDone;
    write_all(&done, 1);
    return 0;
}
