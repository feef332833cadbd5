#include "core/xls_reader/stored_cells.h"

#include <freexl.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace xls_reader {

using namespace core::xls;

namespace {

// Record types of BIFF5 and BIFF8.
constexpr std::uint16_t kFormula = 0x0006, kEof = 0x000A, kFilePass = 0x002F, kContinue = 0x003C,
                        kCodePage = 0x0042, kBoundSheet = 0x0085, kRichString = 0x00D6, kBoolErr = 0x0205,
                        kString = 0x0207, kArray = 0x0221, kTable = 0x0236, kSharedFormula = 0x04BC, kBof = 0x0809;

struct Record {
    std::uint16_t type = 0;
    std::uint32_t length = 0;
    std::uint64_t at = 0; // where the body starts
};

// The records of the workbook stream from an offset on; copied, it looks ahead without moving.
class Records {
public:
    Records(CompoundFile& file, std::uint64_t at) : file_(&file), at_(at) {}

    // The next record's head; false at the stream's end, also where the last head or body runs
    // past it (`cut()` tells the type of a record so cut).
    bool next(Record& r)
    {
        unsigned char h[4];
        const std::uint64_t length = file_->length();
        if (at_ > length || length - at_ < 4 || !file_->read(at_, h, 4))
            return false;
        r = {u16(h), u16(h + 2), at_ + 4};
        if (length - r.at < r.length) {
            cut_ = r.type;
            return false;
        }
        at_ = r.at + r.length;
        return true;
    }
    std::uint16_t cut() const { return cut_; }
    // The record's body, at most `n` bytes of it.
    bool body(const Record& r, unsigned char* to, std::uint32_t n) { return file_->read(r.at, to, std::min(n, r.length)); }

private:
    CompoundFile* file_;
    std::uint64_t at_;
    std::uint16_t cut_ = 0;
};

// A text as it is read: UTF-16 units (BIFF8) or bytes of the workbook's code page (BIFF5).
struct Text {
    explicit Text(bool biff8) : biff8(biff8) {}
    void add(const unsigned char* p, std::uint32_t n, unsigned width)
    {
        if (!biff8) {
            bytes.append(reinterpret_cast<const char*>(p), n);
            return;
        }
        for (std::uint32_t i = 0; i < n; ++i)
            units.push_back(width == 2 ? u16(p + 2 * i) : p[i]);
    }
    const bool biff8;
    Array<std::uint16_t> units;
    Array<char> bytes;
};

// The string that starts `from` bytes into a record's body `b`, of `length` bytes. BIFF8: a
// count of characters, an option byte, the characters of one byte (the low bytes of UTF-16) or
// two; BIFF5: a count and bytes. Where the record ends first, the characters go on in the
// CONTINUE records after it, which `after` reads. BIFF8 starts each of these with an option
// byte of its own, at a character's start; Gnumeric leaves it out and goes on with the bytes,
// a character's two in two records where it falls so. Where the option bytes do not fit, the
// bytes are taken as going on. `exact`: nothing follows the characters (a STRING record), which
// tells the two apart where both could be.
bool read_string(Records after, const unsigned char* b, std::uint32_t length, std::uint32_t from, bool biff8,
                 bool exact, Text& text)
{
    if (length < from + (biff8 ? 3 : 2))
        return false;
    const std::uint32_t chars = u16(b + from);
    std::uint32_t at = from + 2;
    unsigned width = 1;
    if (biff8) {
        const unsigned char options = b[at++];
        width = options & 1 ? 2 : 1;
        if (options & 0x08)
            at += 2; // the count of formatting runs, which follow the characters
        if (options & 0x04)
            at += 4; // the size of the phonetic data, which follows too
        if (at > length)
            return false;
    }
    const std::uint64_t bytes = std::uint64_t(chars) * width;
    const std::uint32_t first = std::uint32_t(std::min<std::uint64_t>(bytes, length - at));
    if (first == bytes) {
        text.add(b + at, chars, width);
        return true;
    }

    // The CONTINUE records that follow, one after the other, as far as any reading needs.
    Array<unsigned char> more;
    Array<std::uint64_t> ends;
    Record c;
    while (more.size() < 2 * bytes + ends.size() && after.next(c) && c.type == kContinue && c.length > 0) {
        if (!after.body(c, more.extend(c.length), c.length))
            return false;
        ends.push_back(more.size());
    }
    // Each piece after an option byte; `strict`: the last piece used ends with the characters.
    auto with_options = [&](bool strict, Text* into) {
        if (first % width != 0)
            return false;
        if (into)
            into->add(b + at, first / width, width);
        std::uint64_t rest = chars - first / width, begin = 0;
        for (std::size_t i = 0; i < ends.size() && rest > 0; begin = ends[i++]) {
            if (ends[i] == begin || more[begin] > 1)
                return false;
            const unsigned w = more[begin] ? 2 : 1;
            const std::uint64_t n = std::min(rest, (ends[i] - begin - 1) / w);
            if (into)
                into->add(more.data() + begin + 1, std::uint32_t(n), w);
            rest -= n;
            if (rest == 0 && strict && ends[i] - begin - 1 != n * w)
                return false;
        }
        return rest == 0;
    };
    // The bytes going on: with `exact`, the pieces end where the characters do.
    auto going_on = [&](Text* into) {
        const std::uint64_t rest = bytes - first;
        if (exact ? std::find(ends.begin(), ends.end(), rest) == ends.end() : more.size() < rest)
            return false;
        if (into) {
            Array<unsigned char> all;
            all.append(b + at, first);
            all.append(more.data(), std::size_t(rest));
            into->add(all.data(), chars, width);
        }
        return true;
    };
    if (!biff8)
        return going_on(&text);
    if (exact && with_options(true, nullptr))
        return with_options(true, &text);
    if (exact && going_on(nullptr))
        return going_on(&text);
    if (with_options(false, nullptr))
        return with_options(false, &text);
    return !exact && going_on(&text);
}

// What a formula's expression gives, as far as its last token tells: a number (or a truth
// value, which is no text either), a text, what the formula of another cell gives (a shared or
// array formula, whose expression comes in a record of its own), or it cannot be told.
enum Class { kUnknown, kNumeric, kTextual, kShared };
struct Expression {
    Class kind = kUnknown;
    std::uint32_t row = 0, col = 0; // kShared: the first cell of the shared formula
};

// The bytes that follow a token's first byte; -1 where the walk cannot go on.
long token_size(const unsigned char* p, std::size_t left, bool biff8)
{
    const unsigned t = p[0];
    if (t == 0x01 || t == 0x02) // a shared or array formula's cell; a data table's
        return 4;
    if (t >= 0x03 && t <= 0x16) // operators, parentheses, a missing argument
        return 0;
    switch (t) {
    case 0x17: // a text
        if (biff8)
            return left < 3 ? -1 : 2 + long(p[1]) * (p[2] & 1 ? 2 : 1);
        return left < 2 ? -1 : 1 + long(p[1]);
    case 0x19: // an attribute; a CHOOSE's jump table follows its own
        if (left < 4)
            return -1;
        return p[1] & 0x04 ? 3 + 2 * (long(u16(p + 2)) + 1) : 3;
    case 0x1C: // an error
    case 0x1D: // a truth value
        return 1;
    case 0x1E: // an integer
        return 2;
    case 0x1F: // a number
        return 8;
    default: break;
    }
    if (t < 0x20 || t >= 0x80)
        return -1;
    // The operand tokens by their kind, whatever their class (reference, value, array).
    static const signed char biff8_sizes[32] = {7, 2, 3, 4, 4, 8, 6, 6, 6, 2, 4, 8, 4, 8, -1, -1,
                                                -1, -1, -1, -1, -1, -1, -1, -1, -1, 6, 6, 10, 6, 10, -1, -1};
    static const signed char biff5_sizes[32] = {7, 2, 3, 14, 3, 6, 6, 6, 6, 2, 3, 6, 3, 6, -1, -1,
                                                -1, -1, -1, -1, -1, -1, -1, -1, -1, 24, 17, 20, 17, 20, -1, -1};
    return (biff8 ? biff8_sizes : biff5_sizes)[t & 0x1F];
}

// Functions by their number: those that always give a text, and some that always give a number.
bool gives_text(unsigned f)
{
    static const unsigned short texts[] = {13,  14,  30,  31,  48,  111, 112, 113, 114, 115, 116, 118,
                                           119, 120, 130, 162, 207, 208, 209, 210, 219, 336, 368};
    return std::find(std::begin(texts), std::end(texts), f) != std::end(texts);
}
bool gives_number(unsigned f)
{
    static const unsigned short numbers[] = {0,  4,  5,  6,  7,  15, 16, 17,  18,  19,  20,  21,  22, 23,
                                             24, 25, 26, 27, 32, 33, 39, 109, 183, 197, 212, 213, 337};
    return std::find(std::begin(numbers), std::end(numbers), f) != std::end(numbers);
}

Expression classify(const unsigned char* p, std::size_t n, bool biff8)
{
    Expression e;
    if (n >= 5 && p[0] == 0x01) {
        e.kind = kShared;
        e.row = u16(p + 1);
        e.col = u16(p + 3);
        return e;
    }
    for (std::size_t at = 0; at < n;) {
        const unsigned t = p[at];
        const long size = token_size(p + at, n - at, biff8);
        if (size < 0 || std::size_t(size) > n - at - 1)
            return {};
        const unsigned base = t >= 0x20 ? 0x20 | (t & 0x1F) : t;
        if (t == 0x17 || t == 0x08) // a text; "&"
            e.kind = kTextual;
        else if ((t >= 0x03 && t <= 0x07) || (t >= 0x09 && t <= 0x0E) || (t >= 0x12 && t <= 0x14) ||
                 (t >= 0x1D && t <= 0x1F) || (t == 0x19 && (p[at + 1] & 0x10)))
            e.kind = kNumeric; // arithmetic, comparisons, a truth value or number, SUM
        else if (base == 0x21 || base == 0x22) {
            const unsigned f = base == 0x21 ? u16(p + at + 1) : u16(p + at + 2) & 0x7FFF;
            e.kind = gives_text(f) ? kTextual : gives_number(f) ? kNumeric : kUnknown;
        } else if (t != 0x15 && t != 0x19) // parentheses and other attributes leave it as it is
            e.kind = kUnknown;
        at += 1 + std::size_t(size);
    }
    return e;
}

// The code page's name for iconv.
void charset_name(unsigned code_page, char (&name)[16])
{
    switch (code_page) {
    case 367: std::snprintf(name, sizeof name, "ASCII"); return;
    case 1200: std::snprintf(name, sizeof name, "ISO-8859-1"); return;
    case 1361: std::snprintf(name, sizeof name, "JOHAB"); return;
    case 10000:
    case 32768: std::snprintf(name, sizeof name, "MACINTOSH"); return;
    case 32769: std::snprintf(name, sizeof name, "CP1252"); return;
    default: std::snprintf(name, sizeof name, "CP%u", code_page); return;
    }
}

void put_utf8(std::uint32_t c, Array<char>& out)
{
    char b[4];
    std::size_t n;
    if (c < 0x80) {
        b[0] = char(c);
        n = 1;
    } else if (c < 0x800) {
        b[0] = char(0xC0 | c >> 6);
        b[1] = char(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        b[0] = char(0xE0 | c >> 12);
        b[1] = char(0x80 | (c >> 6 & 0x3F));
        b[2] = char(0x80 | (c & 0x3F));
        n = 3;
    } else {
        b[0] = char(0xF0 | c >> 18);
        b[1] = char(0x80 | (c >> 12 & 0x3F));
        b[2] = char(0x80 | (c >> 6 & 0x3F));
        b[3] = char(0x80 | (c & 0x3F));
        n = 4;
    }
    out.append(b, n);
}

class Reading {
public:
    Reading(CompoundFile& file, std::uint32_t rows, std::uint32_t cols, StoredCells& out)
        : file_(file), rows_(rows), cols_(cols), out_(out)
    {
    }
    ~Reading()
    {
        if (convert_ != iconv_t(-1))
            iconv_close(convert_);
    }
    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    void run()
    {
        std::uint64_t sheet_at = 0;
        if (!globals(sheet_at))
            return;
        Records records(file_, sheet_at);
        Record r;
        if (!records.next(r) || r.type != kBof) {
            out_.fault = kBrokenRecords;
            return;
        }
        // Charts and the like sit inside the sheet's records as BOF ... EOF of their own.
        int depth = 1;
        std::size_t awaiting = kNone; // the cell whose text result comes in the next STRING
        while (depth > 0 && records.next(r)) {
            if (r.type == kBof) {
                ++depth;
                continue;
            }
            if (r.type == kEof) {
                --depth;
                continue;
            }
            if (depth != 1)
                continue;
            if (awaiting != kNone && r.type != kString && r.type != kSharedFormula && r.type != kArray &&
                r.type != kTable && r.type != kContinue) {
                refuse(awaiting, kTextMissing);
                awaiting = kNone;
            }
            const std::uint32_t n = std::min<std::uint32_t>(r.length, sizeof body_);
            if (!wanted(r.type))
                continue;
            if (!records.body(r, body_, n)) {
                out_.fault = kBrokenRecords;
                return;
            }
            switch (r.type) {
            case kFormula: formula(n, awaiting); break;
            case kString:
                if (awaiting != kNone)
                    string_result(records, n, awaiting);
                awaiting = kNone;
                break;
            case kSharedFormula:
                if (n >= 10)
                    shared(u16(body_), body_[4], body_ + 10, std::min<std::uint32_t>(u16(body_ + 8), n - 10));
                break;
            case kArray:
                if (n >= 14)
                    shared(u16(body_), body_[4], body_ + 14, std::min<std::uint32_t>(u16(body_ + 12), n - 14));
                break;
            case kBoolErr: truth_or_error(n); break;
            case kRichString: rich_string(records, n); break;
            default: break;
            }
        }
        if (awaiting != kNone)
            refuse(awaiting, kTextMissing);
        if (wanted(records.cut()))
            out_.fault = kBrokenRecords;
        settle();
    }

private:
    static constexpr std::size_t kNone = ~std::size_t(0);

    static bool wanted(std::uint16_t type)
    {
        return type == kFormula || type == kString || type == kSharedFormula || type == kArray ||
               type == kBoolErr || type == kRichString;
    }

    // The workbook's version, code page and first sheet; false where there is nothing to read.
    bool globals(std::uint64_t& sheet_at)
    {
        Records records(file_, 0);
        Record r;
        unsigned char b[8];
        if (!records.next(r) || r.type != kBof || r.length < 2 || !records.body(r, b, 2))
            return false; // FreeXL has read it as no workbook
        biff8_ = u16(b) >= 0x0600;
        bool sheet = false;
        while (records.next(r) && r.type != kEof) {
            if (r.type == kFilePass) {
                out_.fault = kEncrypted;
                return false;
            }
            if (r.type == kCodePage && r.length >= 2 && records.body(r, b, 2))
                code_page_ = u16(b);
            if (r.type == kBoundSheet && !sheet && r.length >= 4 && records.body(r, b, 4)) {
                sheet_at = u32(b);
                sheet = true;
            }
        }
        if (!sheet)
            return false; // FreeXL has found no sheet either
        return true;
    }

    void refuse(std::size_t cell, int fault, int stage = kCell)
    {
        StoredCell& c = out_.cells[cell];
        c.kind = kError;
        c.stage = stage;
        c.code = fault;
    }

    // A cell's text, into the pool; false where it is not a text of its encoding (the cell is
    // then refused as FreeXL refuses such a text).
    bool keep_text(std::size_t cell, const Text& text)
    {
        StoredCell& c = out_.cells[cell];
        c.text_at = std::uint32_t(out_.texts.size());
        if (biff8_) {
            for (std::size_t i = 0; i < text.units.size(); ++i) {
                std::uint32_t u = text.units[i];
                if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.units.size() && text.units[i + 1] >= 0xDC00 &&
                    text.units[i + 1] < 0xE000)
                    u = 0x10000 + ((u - 0xD800) << 10) + (text.units[++i] - 0xDC00);
                else if (u >= 0xD800 && u < 0xE000)
                    return invalid_text(cell, FREEXL_INVALID_CHARACTER);
                put_utf8(u, out_.texts);
            }
        } else if (text.bytes.size() > 0) {
            if (convert_ == iconv_t(-1)) {
                char name[16];
                charset_name(code_page_, name);
                convert_ = iconv_open("UTF-8", name);
                if (convert_ == iconv_t(-1))
                    return invalid_text(cell, FREEXL_UNSUPPORTED_CHARSET);
            }
            iconv(convert_, nullptr, nullptr, nullptr, nullptr);
            char* in = const_cast<char*>(text.bytes.data());
            std::size_t in_left = text.bytes.size();
            while (in_left > 0) {
                char buffer[1024];
                char* to = buffer;
                std::size_t room = sizeof buffer;
                const std::size_t done = iconv(convert_, &in, &in_left, &to, &room);
                out_.texts.append(buffer, std::size_t(to - buffer));
                if (done == std::size_t(-1) && errno != E2BIG)
                    return invalid_text(cell, FREEXL_INVALID_CHARACTER);
            }
        }
        c.text_length = std::uint32_t(out_.texts.size() - c.text_at);
        return true;
    }

    bool invalid_text(std::size_t cell, int code)
    {
        refuse(cell, code, kValue);
        return false;
    }

    // The cell of a record of `n` bytes, added as `kind`; none where it lies outside the cells
    // read, or the record cannot even name it.
    std::size_t cell_of(std::uint32_t n, char kind)
    {
        if (n < 4) {
            out_.fault = kBrokenRecords;
            return kNone;
        }
        const std::uint32_t row = u16(body_), col = u16(body_ + 2);
        if (row >= rows_ || col >= cols_)
            return kNone;
        StoredCell c{};
        c.row = row;
        c.col = col;
        c.order = std::uint32_t(out_.cells.size());
        c.kind = kind;
        out_.cells.push_back(c);
        return out_.cells.size() - 1;
    }

    void formula(std::uint32_t n, std::size_t& awaiting)
    {
        const std::size_t cell = cell_of(n, kNumber);
        if (cell == kNone)
            return;
        if (n < 20)
            return refuse(cell, kBrokenCell);
        const unsigned char* result = body_ + 6;
        if (u16(result + 6) != 0xFFFF) {
            std::memcpy(&out_.cells[cell].number, result, 8);
            pending_.push_back({cell, expression(n)});
            return;
        }
        switch (result[0]) {
        case 0: // in the STRING record that follows
            out_.cells[cell].kind = 0;
            awaiting = cell;
            pending_.push_back({cell, expression(n)});
            break;
        case 1: refuse(cell, kTruthResult | (result[2] ? 1 : 0) << 8); break;
        case 2:
            if (!error_text(result[2]))
                return refuse(cell, kBrokenCell);
            refuse(cell, kErrorResult | result[2] << 8);
            break;
        case 3: // an empty text: as the cell shows, or no result was stored (below)
            out_.cells[cell].kind = 0;
            pending_.push_back({cell, expression(n)});
            break;
        default: refuse(cell, kBrokenCell); break;
        }
    }

    Expression expression(std::uint32_t n) const
    {
        if (n < 22)
            return {};
        const std::uint32_t size = u16(body_ + 20);
        return size > n - 22 ? Expression{} : classify(body_ + 22, size, biff8_);
    }

    void string_result(const Records& records, std::uint32_t n, std::size_t cell)
    {
        Text text(biff8_);
        if (!read_string(records, body_, n, 0, biff8_, true, text))
            return refuse(cell, kTextMissing);
        if (text.units.size() == 0 && text.bytes.size() == 0) {
            out_.cells[cell].kind = 0; // judged with the empty texts
            return;
        }
        if (keep_text(cell, text))
            out_.cells[cell].kind = kText;
    }

    void shared(std::uint32_t row, std::uint32_t col, const unsigned char* expression, std::uint32_t size)
    {
        Expression e = classify(expression, size, biff8_);
        if (e.kind == kShared)
            e.kind = kUnknown;
        e.row = row;
        e.col = col;
        shared_.push_back(e);
    }

    void truth_or_error(std::uint32_t n)
    {
        const std::size_t cell = cell_of(n, kText);
        if (cell == kNone)
            return;
        if (n < 8)
            return refuse(cell, kBrokenCell);
        // As the .xlsx road reads them: the truth value's name, the error's text.
        const char* text = body_[7] ? error_text(body_[6]) : body_[6] ? "True" : "False";
        if (!text)
            return refuse(cell, kBrokenCell);
        StoredCell& c = out_.cells[cell];
        c.text_at = std::uint32_t(out_.texts.size());
        c.text_length = std::uint32_t(std::strlen(text));
        out_.texts.append(text, c.text_length);
    }

    void rich_string(const Records& records, std::uint32_t n)
    {
        const std::size_t cell = cell_of(n, kText);
        if (cell == kNone)
            return;
        Text text(biff8_);
        if (!read_string(records, body_, n, 6, biff8_, false, text))
            return refuse(cell, kBrokenCell);
        keep_text(cell, text);
    }

    // The formulas whose stored number or empty text is judged by what their expression gives:
    // an empty text where only a number can come is a result never stored (xlwt writes every
    // formula so), a number where only a text can come is no result of it (LibreOffice stores
    // a text result so).
    void settle()
    {
        auto earlier = [](const Expression& a, const Expression& b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        };
        std::sort(shared_.begin(), shared_.end(), earlier);
        for (const Pending& p : pending_) {
            Expression e = p.expression;
            if (e.kind == kShared) {
                const Expression* s = std::lower_bound(shared_.begin(), shared_.end(), e, earlier);
                e.kind = s != shared_.end() && s->row == e.row && s->col == e.col ? s->kind : kUnknown;
            }
            StoredCell& c = out_.cells[p.cell];
            if (c.kind == kNumber && e.kind == kTextual)
                refuse(p.cell, kTextStoredAsNumber);
            else if (c.kind == 0 && e.kind == kNumeric)
                refuse(p.cell, kNoResult);
        }
        std::sort(out_.cells.begin(), out_.cells.end(), [](const StoredCell& a, const StoredCell& b) {
            if (a.row != b.row)
                return a.row < b.row;
            return a.col != b.col ? a.col < b.col : a.order < b.order;
        });
    }

    struct Pending {
        std::size_t cell;
        Expression expression;
    };

    CompoundFile& file_;
    const std::uint32_t rows_, cols_;
    StoredCells& out_;
    bool biff8_ = true;
    unsigned code_page_ = 1252;
    iconv_t convert_ = iconv_t(-1);
    Array<Pending> pending_;
    Array<Expression> shared_;
    unsigned char body_[65535];
};

} // namespace

void read_stored_cells(CompoundFile& file, std::uint32_t rows, std::uint32_t cols, StoredCells& out)
{
    Reading(file, rows, cols, out).run();
}

} // namespace xls_reader
