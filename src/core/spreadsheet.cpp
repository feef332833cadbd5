#include "core/spreadsheet.h"

#include "core/logging.h"
#include "core/save_path.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>
#include <QXmlStreamReader>
#include <freexl.h>
#include <quazip.h>
#include <quazipfile.h>
#include <unzip.h>
#include <zlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/numbers.h"
#include "core/program_tree.h"
#include "core/xls_records.h"

namespace core {

namespace {

[[noreturn]] void fail(const QString& why)
{
    throw SpreadsheetError(why.toStdString());
}

// A refusal for a limit passed, not for anything found wrong in the file.
class LimitPassed : public SpreadsheetError {
public:
    using SpreadsheetError::SpreadsheetError;
};

[[noreturn]] void fail_limit(const QString& why)
{
    throw LimitPassed(why.toStdString());
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes >> 20) + QStringLiteral(" MB");
}

inline bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters of a piece of UTF-8: every byte that does not continue a character.
qint64 characters(const char* p, const char* q)
{
    return std::count_if(p, q, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// What the XML reader is given of a part, in UTF-8 (all markup is ASCII, so it is told apart
// byte by byte). The reader keeps a whole text, tag or comment in memory before it hands it on,
// so none may grow past the limit: a run of blanks is cut short (it says nothing, between
// elements or in a tag), anything else that long refuses the file. Comments and processing
// instructions (the XML declaration with them) are dropped; a document type definition, whose
// entities could blow up a short text, refuses the file. What goes on is copied in runs.
class MarkupFilter {
public:
    MarkupFilter(QString part, qint64 limit) : part_(std::move(part)), limit_(limit) {}

    void feed(QByteArrayView in, QByteArray& to)
    {
        // Nothing grows: what goes on is written straight into room for all of it.
        const qsizetype had = to.size();
        to.resize(had + in.size() + pending_.size());
        out_ = to.data() + had;
        const char* p = in.data();
        const char* const end = p + in.size();
        while (p < end) {
            switch (state_) {
            case Text: {
                const char* q = std::find(p, end, '<');
                if (q > p)
                    text(p, q);
                if (q + 1 < end && q[1] != '!' && q[1] != '?') {
                    // An element's tag, told at once.
                    *out_++ = '<';
                    state_ = Tag;
                    tag_ = 1;
                    blanks_ = 0;
                    ++q;
                } else if (q < end) {
                    state_ = Open;
                    pending_ = "<";
                    ++q;
                }
                p = q;
                break;
            }
            case Open:
                // The character after "<" tells a tag at once; a declaration, comment or
                // instruction is told by up to nine characters, which may come in two pieces.
                if (pending_.size() == 1 && *p != '!' && *p != '?') {
                    *out_++ = '<';
                    state_ = Tag;
                    tag_ = 1;
                    blanks_ = 0;
                } else {
                    pending_ += *p++;
                    opened();
                }
                break;
            case Tag: {
                const char* q = std::find_if_not(p, end, [](char c) { return plain_in_tag(c); });
                if (q > p) {
                    in_tag(p, q);
                    blanks_ = 0;
                    p = q;
                    break;
                }
                if (*p == '>') {
                    *out_++ = '>';
                    state_ = Text;
                    run_ = 0;
                    blank_ = true;
                    ++p;
                } else if (*p == '"' || *p == '\'') {
                    quote_ = *p;
                    state_ = Quoted;
                    in_tag(p, p + 1);
                    ++p;
                } else {
                    // A run of blanks keeps its first.
                    q = std::find_if_not(p, end, [](char c) { return is_blank(c); });
                    if (blanks_ == 0)
                        in_tag(p, p + 1);
                    blanks_ += int(std::min<qint64>(q - p, 2));
                    p = q;
                }
                break;
            }
            case Quoted: {
                const char* q = std::find(p, end, quote_);
                if (q < end) {
                    ++q;
                    state_ = Tag;
                    blanks_ = 0;
                }
                in_tag(p, q);
                p = q;
                break;
            }
            case Comment:     // ends at "-->"
            case Instruction: // ends at "?>"
                for (; p < end && state_ != Text; ++p) {
                    const char c = *p;
                    if (c == '>' && tail_ == (state_ == Comment ? 2 : 1))
                        state_ = Text; // the text around it goes on as one
                    else if (state_ == Comment)
                        tail_ = c == '-' ? std::min(tail_ + 1, 2) : 0;
                    else
                        tail_ = c == '?' ? 1 : 0;
                }
                break;
            case CData: { // ends at "]]>"
                const char* q = p;
                for (; q < end; ++q) {
                    const char c = *q;
                    if (c == '>' && tail_ == 2) {
                        ++q;
                        state_ = Text;
                        break;
                    }
                    tail_ = c == ']' ? std::min(tail_ + 1, 2) : 0;
                }
                run_ += characters(p, q);
                if (run_ > limit_)
                    too_long();
                put(p, q);
                if (state_ == Text) {
                    run_ = 0;
                    blank_ = true;
                }
                p = q;
                break;
            }
            }
        }
        to.resize(out_ - to.data());
    }

    // What was held back at the end goes on; the XML reader judges it.
    void finish(QByteArray& out)
    {
        if (state_ == Open)
            out += pending_;
    }

private:
    enum State { Text, Open, Tag, Quoted, Comment, Instruction, CData };

    // Called with "<" and the characters after it, one more each time, until it is told.
    void opened()
    {
        static constexpr QByteArrayView comment("<!--");
        static constexpr QByteArrayView cdata("<![CDATA[");
        tail_ = 0;
        if (pending_ == comment) {
            state_ = Comment;
            return;
        }
        if (pending_ == "<?") {
            state_ = Instruction;
            return;
        }
        if (pending_ == cdata) {
            put(pending_.cbegin(), pending_.cend());
            state_ = CData;
            run_ = 0;
            return;
        }
        if (comment.startsWith(pending_) || cdata.startsWith(pending_))
            return; // more to come
        fail(QStringLiteral("%1含有文档类型定义（DTD）或无效的声明").arg(part_));
    }

    static bool plain_in_tag(char c) { return !is_blank(c) && c != '>' && c != '"' && c != '\''; }

    // A piece of text: what passes the limit must be blanks of a text that is blanks only, and
    // is dropped.
    void text(const char* p, const char* q)
    {
        if (blank_)
            blank_ = std::all_of(p, q, [](char c) { return is_blank(c); });
        if (blank_) {
            const qint64 room = std::max<qint64>(0, limit_ - run_);
            run_ += q - p;
            put(p, p + std::min<qint64>(q - p, room));
            return;
        }
        run_ += characters(p, q);
        if (run_ > limit_)
            too_long();
        put(p, q);
    }

    void in_tag(const char* p, const char* q)
    {
        tag_ += characters(p, q);
        if (tag_ > limit_)
            too_long();
        put(p, q);
    }

    void put(const char* p, const char* q)
    {
        std::memcpy(out_, p, size_t(q - p));
        out_ += q - p;
    }

    [[noreturn]] void too_long() const
    {
        fail_limit(QStringLiteral("%1中有一段文本或标记超过读取上限%2个字符").arg(part_).arg(limit_));
    }

    const QString part_;
    const qint64 limit_;
    State state_ = Text;
    QByteArray pending_;
    char* out_ = nullptr; // where feed() writes next
    qint64 run_ = 0;    // characters of the current text or CDATA section
    bool blank_ = true; // the current text is blanks so far
    qint64 tag_ = 0;    // characters of the current tag
    int blanks_ = 0;    // blanks in a row inside a tag
    int tail_ = 0;      // how much of an end mark has been seen
    char quote_ = 0;
};

// Tells whether pieces of bytes are UTF-8, a character being allowed to span two pieces.
class Utf8Check {
public:
    bool feed(const char* p, const char* q)
    {
        for (; p < q; ++p) {
            const auto b = static_cast<unsigned char>(*p);
            if (more_ > 0) {
                if ((b & 0xC0) != 0x80)
                    return false;
                --more_;
            } else if (b >= 0x80) {
                if (b >= 0xC2 && b <= 0xDF)
                    more_ = 1;
                else if (b >= 0xE0 && b <= 0xEF)
                    more_ = 2;
                else if (b >= 0xF0 && b <= 0xF4)
                    more_ = 3;
                else
                    return false;
            }
        }
        return true;
    }
    bool complete() const { return more_ == 0; }

private:
    int more_ = 0;
};

// A budget of characters; taking more than is left fails with its message.
struct Budget {
    qint64 left;
    QString message;
    void take(qint64 n)
    {
        if (n > left)
            fail_limit(message);
        left -= n;
    }
};

// What an entry's local header says, and where its data starts in the archive.
struct LocalHeader {
    quint16 flag = 0;
    quint16 method = 0;
    quint32 crc = 0;
    std::optional<quint64> compressed_size; // none where the header leaves it to its zip64 field
    std::optional<quint64> size;            // and that is missing
    quint16 name_length = 0;
    qint64 data = 0;
};

quint16 le16(const char* p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const char* p) { return qFromLittleEndian<quint32>(p); }
quint64 le64(const char* p) { return qFromLittleEndian<quint64>(p); }

QByteArray read_at(QIODevice& device, qint64 at, qint64 n)
{
    if (at < 0 || !device.seek(at))
        return {};
    return device.read(n);
}

// The zip64 fields of an extra field (id 1) that stand in for the 32-bit ones holding
// 0xFFFFFFFF, in the order the format gives them.
std::vector<quint64> zip64_fields(const QByteArray& extra)
{
    std::vector<quint64> fields;
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint16 id = le16(extra.constData() + at);
        const qsizetype n = le16(extra.constData() + at + 2);
        if (at + 4 + n > extra.size())
            break;
        if (id == 1)
            for (qsizetype k = 0; k + 8 <= n; k += 8)
                fields.push_back(le64(extra.constData() + at + 4 + k));
        at += 4 + n;
    }
    return fields;
}

// The local header of the archive's current entry, found as the archive library finds it: the
// end record (the zip64 one where there is one) tells how many bytes stand before the archive
// in the file, the directory entry the header's offset. Nothing when anything on the way is not
// there or not what it should be (the directory entry must carry the entry's name).
std::optional<LocalHeader> local_header(QuaZip& zip, const QByteArray& name)
{
    QIODevice* device = zip.getIoDevice();
    if (!device)
        return std::nullopt;
    const qint64 size = device->size();
    const qint64 tail = std::min<qint64>(size, 0xFFFF + 22 + 20);
    const QByteArray end = read_at(*device, size - tail, tail);
    const qsizetype eocd = end.lastIndexOf(QByteArrayView("PK\x05\x06"));
    if (end.size() != tail || eocd < 0 || eocd + 22 > end.size())
        return std::nullopt;
    qint64 central = size - tail + eocd;
    quint64 directory_size = le32(end.constData() + eocd + 12);
    quint64 directory_at = le32(end.constData() + eocd + 16);
    if (eocd >= 20 && QByteArrayView(end.constData() + eocd - 20, 4) == QByteArrayView("PK\x06\x07")) {
        const qint64 at = qint64(le64(end.constData() + eocd - 20 + 8));
        const QByteArray record = read_at(*device, at, 56);
        if (record.size() == 56 && record.startsWith("PK\x06\x06")) {
            central = at;
            directory_size = le64(record.constData() + 40);
            directory_at = le64(record.constData() + 48);
        }
    }
    if (directory_at + directory_size > quint64(central))
        return std::nullopt;
    const qint64 before = central - qint64(directory_at + directory_size);

    const qint64 entry_at = qint64(unzGetOffset64(zip.getUnzFile())) + before;
    const QByteArray entry = read_at(*device, entry_at, 46);
    if (entry.size() != 46 || !entry.startsWith("PK\x01\x02"))
        return std::nullopt;
    const quint16 n = le16(entry.constData() + 28), e = le16(entry.constData() + 30);
    const QByteArray rest = read_at(*device, entry_at + 46, n + e);
    if (rest.size() != n + e || rest.left(n) != name)
        return std::nullopt;
    quint64 offset = le32(entry.constData() + 42);
    if (offset == 0xFFFFFFFFu) {
        // Behind the sizes that are zip64 as well.
        const std::vector<quint64> fields = zip64_fields(rest.mid(n));
        const size_t k = size_t(le32(entry.constData() + 24) == 0xFFFFFFFFu) + size_t(le32(entry.constData() + 20) == 0xFFFFFFFFu);
        if (fields.size() <= k)
            return std::nullopt;
        offset = fields[k];
    }

    const qint64 header_at = qint64(offset) + before;
    const QByteArray header = read_at(*device, header_at, 30);
    if (header.size() != 30 || !header.startsWith("PK\x03\x04"))
        return std::nullopt;
    LocalHeader local;
    local.flag = le16(header.constData() + 6);
    local.method = le16(header.constData() + 8);
    local.crc = le32(header.constData() + 14);
    const quint32 compressed = le32(header.constData() + 18), plain = le32(header.constData() + 22);
    local.name_length = le16(header.constData() + 26);
    const quint16 extra_length = le16(header.constData() + 28);
    const std::vector<quint64> fields =
        zip64_fields(read_at(*device, header_at + 30 + local.name_length, extra_length));
    size_t next = 0;
    if (plain != 0xFFFFFFFFu)
        local.size = plain;
    else if (next < fields.size())
        local.size = fields[next++];
    if (compressed != 0xFFFFFFFFu)
        local.compressed_size = compressed;
    else if (next < fields.size())
        local.compressed_size = fields[next];
    local.data = header_at + 30 + local.name_length + extra_length;
    return local;
}

// One part of the archive, inflated here in chunks only as the XML reader asks for more, and
// counted as it is inflated. The archive library would compare a part's CRC only once it had been
// read to the size the directory declares, and takes the size from the file's words: here every
// part is inflated to the end of its deflate stream, and its size and CRC-32 must be the ones
// the directory records, or the file is damaged.
class PartStream {
public:
    PartStream(QuaZip& zip, const QString& entry, QString what, const SheetLimits& limits)
        : what_(std::move(what)), entry_(entry), limit_(limits.part_bytes), depth_limit_(limits.depth),
          element_limit_(limits.elements), file_(&zip), filter_(what_, limits.run_chars)
    {
        if (!zip.setCurrentFile(entry))
            fail(QStringLiteral("缺少") + named());
        // What the directory records, without the entry's name and comment.
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip.getUnzFile(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            fail(QStringLiteral("无法读取") + named());
        crc_wanted_ = quint32(info.crc);
        size_wanted_ = info.uncompressed_size;
        if (info.flag & 1)
            fail(QStringLiteral("%1已加密，无法读取").arg(named()));
        const int method = int(info.compression_method);
        if (method != Z_DEFLATED && method != 0)
            fail(QStringLiteral("%1的压缩方式（%2）无法读取").arg(named()).arg(method));
        int opened_method = 0, level = 0;
        const bool opened = file_.open(QIODevice::ReadOnly, &opened_method, &level, true);
        if (method == Z_DEFLATED) {
            if (inflateInit2(&z_.stream, -MAX_WBITS) != Z_OK)
                fail(QStringLiteral("无法读取") + named());
            z_.begun = true;
        }
        // The archive library refuses an entry whose local header disagrees with the directory.
        if (!opened)
            refuse_local_header(zip, info);
    }
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    // The next token; never Invalid: a broken part fails. After the document's root element has
    // ended, EndDocument, whatever follows it.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                // The reader keeps every open element with its namespaces.
                if (++depth_ > depth_limit_)
                    fail_limit(QStringLiteral("%1的元素嵌套超过读取上限%2层").arg(what_).arg(depth_limit_));
                // Each element costs time whether it is kept or not.
                if (++elements_ > element_limit_)
                    fail_limit(QStringLiteral("%1中的元素超过读取上限%2个").arg(what_).arg(element_limit_));
            } else if (token == QXmlStreamReader::EndElement) {
                if (--depth_ == 0)
                    ended_ = true;
            } else if (token == QXmlStreamReader::Invalid) {
                if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    fail(QStringLiteral("%1的XML有误: %2").arg(what_, xml.errorString()));
                if (ended_)
                    return QXmlStreamReader::EndDocument;
                if (!feed())
                    fail(QStringLiteral("%1不完整").arg(what_));
                continue;
            }
            return token;
        }
    }

    // Depth of the element just started (1 for the root).
    int depth() const { return depth_; }

    // The element just started, passed over to its end.
    void skip()
    {
        const int d = depth_;
        while (depth_ >= d && next() != QXmlStreamReader::EndDocument) {
        }
    }

    // The text of the element just started, with its children's, taken from `budget` unless
    // that is null (a text that is not kept).
    QString text(Budget* budget)
    {
        QString out;
        const int d = depth_;
        while (depth_ >= d) {
            const auto token = next();
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token == QXmlStreamReader::Characters) {
                if (budget)
                    budget->take(xml.text().size());
                out += xml.text();
            }
        }
        return out;
    }

    // The rest of the part is inflated and checked, unread: what was read stands only if the
    // whole part is sound.
    void finish()
    {
        while (!ended_stream_)
            inflate_some();
    }

    // Reads the part with `read`; when that fails on what it found, a damaged part is named
    // instead, since damage is the likelier cause (a limit passed says nothing of damage and is
    // not followed by more work).
    template <typename Read>
    void read_checked(Read&& read)
    {
        try {
            read();
        } catch (const LimitPassed&) {
            throw;
        } catch (const SpreadsheetError&) {
            finish();
            throw;
        }
        finish();
    }

    QXmlStreamReader xml;

private:
    // Inflates the next piece into out_ (empty once the stream has ended and been checked).
    void inflate_some()
    {
        out_size_ = 0;
        while (out_size_ == 0 && !ended_stream_) {
            if (avail_in_ == 0 && !raw_done_) {
                const qint64 n = read_raw(in_.get(), qint64(kInPiece));
                if (n < 0)
                    damaged(QStringLiteral("的压缩数据无法读取"));
                raw_done_ = n == 0;
                next_in_ = in_.get();
                avail_in_ = size_t(n);
            }
            if (!z_.begun) {
                out_size_ = std::min(avail_in_, kPiece);
                std::memcpy(out_.get(), next_in_, out_size_);
                next_in_ += out_size_;
                avail_in_ -= out_size_;
                ended_stream_ = raw_done_ && avail_in_ == 0;
            } else {
                z_.stream.next_in = reinterpret_cast<Bytef*>(next_in_);
                z_.stream.avail_in = uInt(avail_in_);
                z_.stream.next_out = reinterpret_cast<Bytef*>(out_.get());
                z_.stream.avail_out = uInt(kPiece);
                const int r = inflate(&z_.stream, Z_NO_FLUSH);
                out_size_ = kPiece - z_.stream.avail_out;
                next_in_ = reinterpret_cast<char*>(z_.stream.next_in);
                avail_in_ = z_.stream.avail_in;
                if (r == Z_STREAM_END)
                    ended_stream_ = true;
                else if (r == Z_BUF_ERROR || (r == Z_OK && out_size_ == 0)) {
                    if (raw_done_ && avail_in_ == 0)
                        damaged(QStringLiteral("的压缩数据不完整"));
                } else if (r != Z_OK) {
                    damaged(QStringLiteral("的压缩数据无效"));
                }
            }
            inflated_ += qint64(out_size_);
            if (inflated_ > limit_)
                fail_limit(QStringLiteral("%1解压后超过读取上限%2").arg(what_, megabytes(limit_)));
            crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(out_.get()), out_size_);
        }
        if (!ended_stream_)
            return;
        if (quint64(inflated_) != size_wanted_)
            damaged(QStringLiteral("解压后为%1字节，与记录的%2字节不符").arg(inflated_).arg(size_wanted_));
        if (crc_ != crc_wanted_)
            damaged(QStringLiteral("的CRC-32校验值与记录不符"));
    }

    // The compressed data: through the archive library, or straight from the archive where the
    // library refuses the entry (then only to name what is wrong).
    qint64 read_raw(char* to, qint64 n)
    {
        if (!archive_)
            return file_.read(to, n);
        n = std::min(n, raw_left_);
        if (n == 0)
            return 0;
        if (!archive_->seek(raw_at_))
            return -1;
        const qint64 got = archive_->read(to, n);
        if (got == 0)
            return -1; // the archive ends before the data the directory records
        if (got > 0) {
            raw_at_ += got;
            raw_left_ -= got;
        }
        return got;
    }

    // The refusal of an entry whose local header disagrees with the directory, with its cause.
    // The data is read as the directory records it (from where the local header says it
    // starts) and checked as every part is: data that is not what the directory records is
    // named as damaged data. Where it is, the local header alone is wrong, and the fields that
    // disagree are named.
    [[noreturn]] void refuse_local_header(QuaZip& zip, const unz_file_info64& info)
    {
        QByteArray name(qsizetype(info.size_filename), '\0');
        if (unzGetCurrentFileInfo64(zip.getUnzFile(), nullptr, name.data(), uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
            fail(QStringLiteral("无法读取") + named());
        const std::optional<LocalHeader> local = local_header(zip, name);
        if (!local)
            damaged(QStringLiteral("的本地文件头缺失或无法读取"));
        QStringList differ;
        if (local->method != info.compression_method)
            differ << QStringLiteral("压缩方式");
        // With bit 3 the sizes and the CRC follow the data, and the header holds none.
        if (!(local->flag & 8)) {
            if (local->crc != quint32(info.crc))
                differ << QStringLiteral("CRC-32校验值");
            if (local->compressed_size && *local->compressed_size != info.compressed_size)
                differ << QStringLiteral("压缩后大小");
            if (local->size && *local->size != info.uncompressed_size)
                differ << QStringLiteral("大小");
        }
        if (local->name_length != info.size_filename)
            differ << QStringLiteral("文件名长度");
        if (differ.isEmpty())
            fail(QStringLiteral("无法读取") + named());
        archive_ = zip.getIoDevice();
        raw_at_ = local->data;
        raw_left_ = qint64(std::min<quint64>(info.compressed_size, quint64(std::numeric_limits<qint64>::max())));
        finish();
        damaged(QStringLiteral("的本地文件头与目录中的记录不符（%1）").arg(differ.join(QStringLiteral("、"))));
    }

    // The part with its entry, as a message names it. The workbook names its parts itself: the
    // entry is the file's words, quoted.
    QString named() const { return QStringLiteral("%1（%2）").arg(what_, core::quoted(entry_)); }

    [[noreturn]] void damaged(const QString& how) const
    {
        fail(QStringLiteral("文件已损坏：") + named() + how);
    }

    bool feed()
    {
        if (done_)
            return false;
        QByteArray chunk;
        inflate_some();
        if (out_size_ == 0) {
            done_ = true;
            if (!utf8_.complete())
                fail(QStringLiteral("%1的文字编码无效").arg(what_));
            filter_.finish(chunk);
        } else {
            const char* bytes = out_.get();
            qint64 n = qint64(out_size_);
            if (!encoding_) {
                encoding_ = encoding(bytes, n);
                if (*encoding_ == QStringConverter::Utf8 && n >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
                    bytes += 3; // the byte order mark says nothing more
                    n -= 3;
                } else if (*encoding_ != QStringConverter::Utf8) {
                    decoder_.emplace(*encoding_);
                }
            }
            if (!decoder_) {
                if (!utf8_.feed(bytes, bytes + n))
                    fail(QStringLiteral("%1的文字编码无效").arg(what_));
                filter_.feed(QByteArrayView(bytes, n), chunk);
            } else {
                const QString text = (*decoder_)(QByteArrayView(bytes, n));
                if (decoder_->hasError())
                    fail(QStringLiteral("%1的文字编码无效").arg(what_));
                filter_.feed(text.toUtf8(), chunk);
            }
        }
        // Without its declaration (dropped) the reader takes the bytes as UTF-8, as they are.
        xml.addData(chunk);
        return true;
    }

    // A part is UTF-8 or UTF-16, told by its first bytes.
    static QStringConverter::Encoding encoding(const char* b, qint64 n)
    {
        if (n >= 2 && ((b[0] == '\xFF' && b[1] == '\xFE') || (b[0] == '<' && b[1] == '\0')))
            return QStringConverter::Utf16LE;
        if (n >= 2 && ((b[0] == '\xFE' && b[1] == '\xFF') || (b[0] == '\0' && b[1] == '<')))
            return QStringConverter::Utf16BE;
        return QStringConverter::Utf8;
    }

    QIODevice* archive_ = nullptr; // where the data is read from the archive itself
    qint64 raw_at_ = 0;
    qint64 raw_left_ = 0;
    const QString what_;
    const QString entry_;
    const qint64 limit_;
    const int depth_limit_;
    const qint64 element_limit_;
    QuaZipFile file_;
    MarkupFilter filter_;
    std::optional<QStringConverter::Encoding> encoding_;
    std::optional<QStringDecoder> decoder_; // for a part in UTF-16
    Utf8Check utf8_;
    // Ended however the stream goes, also when its constructor fails.
    struct Inflater {
        z_stream stream{};
        bool begun = false;
        Inflater() = default;
        Inflater(const Inflater&) = delete;
        Inflater& operator=(const Inflater&) = delete;
        ~Inflater()
        {
            if (begun)
                inflateEnd(&stream);
        }
    } z_;
    static constexpr size_t kInPiece = 16 * 1024; // deflated, so it inflates to several pieces
    static constexpr size_t kPiece = 64 * 1024;
    std::unique_ptr<char[]> in_{new char[kInPiece]}; // not cleared: only what is read is used
    std::unique_ptr<char[]> out_{new char[kPiece]};
    char* next_in_ = nullptr;
    size_t avail_in_ = 0;
    size_t out_size_ = 0;
    bool raw_done_ = false;
    bool ended_stream_ = false;
    quint32 crc_wanted_ = 0;
    quint64 size_wanted_ = 0;
    uLong crc_ = 0;
    qint64 inflated_ = 0;
    qint64 elements_ = 0;
    int depth_ = 0;
    bool ended_ = false;
    bool done_ = false;
};

const QString kSheetPart = QStringLiteral("工作表");
const QString kSharedPart = QStringLiteral("共享字符串表");

// The parts that the workbook's relationships name: its first sheet and its shared strings.
struct WorkbookParts {
    QString sheet;
    QString strings;
    bool strings_named = false; // by a relationship, so the part must exist
};

// A relationship's target as an entry of the archive: from the archive's root, or from the
// workbook's folder.
QString workbook_target(const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

WorkbookParts workbook_parts(QuaZip& zip, const SheetLimits& limits)
{
    QString rel_id;
    {
        PartStream wb(zip, QStringLiteral("xl/workbook.xml"), QStringLiteral("工作簿"), limits);
        wb.read_checked([&] {
            while (rel_id.isEmpty() && wb.next() != QXmlStreamReader::EndDocument) {
                if (wb.xml.tokenType() == QXmlStreamReader::StartElement && wb.xml.name() == u"sheet") {
                    for (const QXmlStreamAttribute& a : wb.xml.attributes())
                        if (a.name() == u"id")
                            rel_id = a.value().toString();
                }
            }
        });
    }
    if (rel_id.isEmpty())
        fail(QStringLiteral("工作簿中没有工作表"));
    WorkbookParts parts;
    PartStream rels(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("工作簿关系表"), limits);
    rels.read_checked([&] {
        while (rels.next() != QXmlStreamReader::EndDocument) {
            if (rels.xml.tokenType() != QXmlStreamReader::StartElement || rels.xml.name() != u"Relationship")
                continue;
            const QXmlStreamAttributes attrs = rels.xml.attributes();
            const QString target = workbook_target(attrs.value(QStringLiteral("Target")).toString());
            if (parts.sheet.isEmpty() && attrs.value(QStringLiteral("Id")) == rel_id) {
                parts.sheet = target;
            } else if (!parts.strings_named && attrs.value(QStringLiteral("Type")).endsWith(u"/sharedStrings")) {
                parts.strings = target;
                parts.strings_named = true;
            }
        }
    });
    if (parts.sheet.isEmpty())
        fail(QStringLiteral("找不到第一个工作表"));
    // A workbook that names no shared strings may still have them under their usual name.
    if (!parts.strings_named)
        parts.strings = QStringLiteral("xl/sharedStrings.xml");
    return parts;
}

// The text of a string item (<si> or <is>): its texts and those of its runs, not its phonetic
// hints.
QString string_item(PartStream& part, Budget& budget)
{
    QString text;
    const int d = part.depth();
    while (part.next() != QXmlStreamReader::EndDocument && part.depth() >= d) {
        if (part.xml.tokenType() != QXmlStreamReader::StartElement)
            continue;
        if (part.xml.name() == u"t")
            text += part.text(&budget);
        else if (part.xml.name() == u"rPh")
            part.skip();
    }
    return text;
}

// "C12" -> (11, 2); at most three letters, as far as a sheet reaches.
bool cell_position(QStringView ref, int& row, int& col)
{
    col = 0;
    int i = 0;
    while (i < ref.size() && i < 4 && ref[i].toUpper() >= u'A' && ref[i].toUpper() <= u'Z')
        col = col * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    if (i == 0 || i > 3)
        return false;
    bool ok = false;
    row = ref.mid(i).toInt(&ok) - 1;
    --col;
    return ok && row >= 0 && col >= 0;
}

// "C12" from (11, 2), as the user finds the cell in the spreadsheet program.
QString cell_name(int row, int col)
{
    return column_letters(col) + QString::number(row + 1);
}

// The refusals of a formula's stored result, the same on both roads.
QString formula_without_result(int row, int col)
{
    return QStringLiteral("单元格%1是没有保存计算结果的公式（请在Excel中打开并保存后再导入）").arg(cell_name(row, col));
}

QString formula_truth_result(int row, int col, bool value)
{
    return QStringLiteral("单元格%1的公式结果是逻辑值%2，不是数值（请改为数值后再导入）")
        .arg(cell_name(row, col), value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

QString formula_error_result(int row, int col, const QString& error)
{
    return QStringLiteral("单元格%1的公式结果是错误值%2（请在表格程序中改正后再导入）").arg(cell_name(row, col), error);
}

// The cells kept, counted against their limit.
class Keeper {
public:
    Keeper(Sheet& sheet, int limit) : sheet_(sheet), limit_(limit) {}
    void count()
    {
        if (++kept_ > limit_)
            fail_limit(QStringLiteral("要读取的单元格超过读取上限%1个").arg(limit_));
    }
    // Cells come in the sheet's order, as a rule: each goes in at the end, found without a search.
    void put(int row, int col, QVariant value)
    {
        auto& rows = sheet_.cells;
        if (last_ == rows.end() || last_->first != row)
            last_ = rows.try_emplace(rows.empty() || rows.rbegin()->first < row ? rows.end() : rows.lower_bound(row), row);
        auto& cells = last_->second;
        const auto at = cells.empty() || cells.rbegin()->first < col ? cells.end() : cells.lower_bound(col);
        cells.insert_or_assign(at, col, Cell{std::move(value)});
        sheet_.columns = std::max(sheet_.columns, col + 1);
    }

private:
    Sheet& sheet_;
    const int limit_;
    int kept_ = 0;
    std::map<int, std::map<int, Cell>>::iterator last_ = sheet_.cells.end();
};

constexpr qint64 kInMemory = qint64(16) << 20;

Budget text_budget(const SheetLimits& limits)
{
    return {limits.text_chars,
            QStringLiteral("要读取的单元格文本共超过读取上限%1个字符").arg(limits.text_chars)};
}

// `bytes`: the whole file, or empty when it is read from the disk.
Sheet read_xlsx(const QString& path, QByteArray bytes, const SheetWindow& window, const SheetLimits& limits)
{
    QBuffer buffer(&bytes);
    std::optional<QuaZip> zip_holder;
    if (!bytes.isEmpty() && buffer.open(QIODevice::ReadOnly))
        zip_holder.emplace(&buffer);
    else
        zip_holder.emplace(path);
    QuaZip& zip = *zip_holder;
    if (!zip.open(QuaZip::mdUnzip))
        fail(QStringLiteral("文件不是有效的xlsx表格"));
    // A part is found by walking the archive's directory, each entry remembered on the way, and
    // a directory can hold millions of them: only so many are walked.
    int entries = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile())
        if (++entries > limits.entries)
            fail_limit(QStringLiteral("文件中的条目超过读取上限%1个").arg(limits.entries));
    const WorkbookParts parts = workbook_parts(zip, limits);

    Sheet sheet;
    Keeper keeper(sheet, limits.cells);
    Budget budget = text_budget(limits);
    struct SharedCell {
        int row, col, index;
        bool formula; // an empty text is then what the cell shows: nothing
    };
    std::vector<SharedCell> shared; // resolved once the sheet is read, from what it needs
    {
        PartStream xml(zip, parts.sheet, kSheetPart, limits);
        int next_row = -1, next_col = 0;
        xml.read_checked([&] {
            while (xml.next() != QXmlStreamReader::EndDocument) {
                if (xml.xml.tokenType() != QXmlStreamReader::StartElement)
                    continue;
                const bool is_row = xml.xml.name() == u"row";
                if (!is_row && xml.xml.name() != u"c")
                    continue;
                const auto attrs = xml.xml.attributes();
                if (is_row) {
                    const QStringView r = attrs.value(QStringLiteral("r"));
                    bool ok = true;
                    next_row = r.isEmpty() ? next_row + 1 : r.toInt(&ok) - 1;
                    if (!ok || next_row < 0)
                        fail(QStringLiteral("行号无效: \"%1\"").arg(core::quoted(r.toString())));
                    next_col = 0;
                    continue;
                }
                int row = std::max(next_row, 0), col = next_col;
                const QStringView ref = attrs.value(QStringLiteral("r"));
                if (!ref.isEmpty() && !cell_position(ref, row, col))
                    fail(QStringLiteral("单元格位置无效: \"%1\"").arg(core::quoted(ref.toString())));
                next_col = col + 1;
                if (row >= window.rows || col >= window.columns) {
                    xml.skip(); // not read, so it cannot fail the reading
                    continue;
                }
                const QStringView type = attrs.value(QStringLiteral("t")); // attrs outlives it
                QString v;
                bool has_v = false;
                bool formula = false;
                const int d = xml.depth();
                while (xml.next() != QXmlStreamReader::EndDocument && xml.depth() >= d) {
                    if (xml.xml.tokenType() != QXmlStreamReader::StartElement)
                        continue;
                    if (xml.xml.name() == u"f") {
                        formula = true;
                        xml.skip();
                    } else if (xml.xml.name() == u"v") {
                        // A number's text is not kept.
                        v = xml.text(type == u"str" || type == u"e" ? &budget : nullptr);
                        has_v = true;
                    } else if (xml.xml.name() == u"is") {
                        v = string_item(xml, budget);
                        has_v = true;
                    } else {
                        xml.skip();
                    }
                }
                if (formula) {
                    // An empty text is what the cell shows; an empty value of any other type
                    // was never computed. Truth values and errors are no data.
                    if (type == u"str" && has_v && v.isEmpty())
                        continue;
                    if (v.isEmpty())
                        fail(formula_without_result(row, col));
                    if (type == u"b")
                        fail(formula_truth_result(row, col, v == u"1"));
                    if (type == u"e")
                        fail(formula_error_result(row, col, core::quoted(v)));
                }
                if (!has_v)
                    continue; // a styled cell without content is empty
                keeper.count();
                if (type == u"s") {
                    bool ok = false;
                    const int k = v.toInt(&ok);
                    if (!ok || k < 0)
                        fail(QStringLiteral("共享字符串索引无效: \"%1\"").arg(core::quoted(v)));
                    shared.push_back({row, col, k, formula});
                } else if (type == u"str" || type == u"inlineStr" || type == u"e") {
                    keeper.put(row, col, v);
                } else if (type == u"b") {
                    keeper.put(row, col, v == u"1" ? QStringLiteral("True") : QStringLiteral("False"));
                } else {
                    const auto number = parse_number(v);
                    if (!number)
                        fail(QStringLiteral("单元格%1的数值无效: \"%2\"").arg(cell_name(row, col), core::quoted(v)));
                    keeper.put(row, col, *number);
                }
            }
        });
    }
    if (shared.empty())
        return sheet;

    // Only the strings that the cells read refer to are kept, and reading stops after the last.
    std::map<int, std::optional<QString>> strings;
    for (const SharedCell& c : shared)
        strings.emplace(c.index, std::nullopt);
    if (parts.strings_named || zip.setCurrentFile(parts.strings)) {
        PartStream xml(zip, parts.strings, kSharedPart, limits);
        const int last = strings.rbegin()->first;
        int index = -1;
        xml.read_checked([&] {
            while (index < last && xml.next() != QXmlStreamReader::EndDocument) {
                if (xml.xml.tokenType() != QXmlStreamReader::StartElement || xml.xml.name() != u"si")
                    continue;
                const auto wanted = strings.find(++index);
                if (wanted == strings.end())
                    xml.skip();
                else
                    wanted->second = string_item(xml, budget);
            }
        });
    }
    for (const SharedCell& c : shared) {
        const std::optional<QString>& text = strings.at(c.index);
        if (!text)
            fail(QStringLiteral("共享字符串索引无效: %1").arg(c.index));
        if (!c.formula || !text->isEmpty())
            keeper.put(c.row, c.col, *text);
    }
    return sheet;
}

// The .xls road. FreeXL sets aside memory for every cell that a sheet of the file declares, so a
// file of a few kilobytes can ask for gigabytes, and a damaged file could keep it busy: it runs
// in a program of its own under limits of memory and time and sends back the cells inside the
// window through a pipe. The program is started afresh (spawned, not a copy of this process by
// fork): a copy would inherit the locks that this program's other threads hold at that moment,
// and FreeXL's text conversion could wait on one of them for ever.

QStringList& reader_override()
{
    static QStringList programs;
    return programs;
}

QString xls_reader_program()
{
    const QStringList candidates = xls_reader_candidates();
    for (const QString& program : candidates)
        if (QFileInfo(program).isExecutable())
            return program;
    fail(QStringLiteral("找不到读取.xls文件的程序（%1），%2").arg(candidates.value(0), reinstall_advice()));
}

QString xls_failure(int stage, int code, int row, int col, qint64 memory)
{
    if (stage == xls::kCell) {
        const int detail = code >> 8;
        switch (code & 0xFF) {
        case xls::kNoResult: return formula_without_result(row, col);
        case xls::kTruthResult: return formula_truth_result(row, col, detail != 0);
        case xls::kErrorResult: return formula_error_result(row, col, QString::fromLatin1(xls::error_text(detail)));
        case xls::kTextStoredAsNumber:
            return QStringLiteral("单元格%1的公式得出文本，但文件中为它保存的结果是数值，读不出它的文本"
                                  "（LibreOffice保存.xls时如此；请另存为.xlsx后再导入）")
                .arg(cell_name(row, col));
        case xls::kTextMissing:
            return QStringLiteral("文件已损坏：单元格%1的公式结果（文本）缺失或不完整").arg(cell_name(row, col));
        case xls::kBrokenCell: return QStringLiteral("文件已损坏：单元格%1的记录不完整或无效").arg(cell_name(row, col));
        case xls::kEncrypted: return QStringLiteral("文件已加密（设有打开密码），无法读取");
        default: return QStringLiteral("文件已损坏：第一个工作表的记录不完整，或不在工作簿所记的位置");
        }
    }
    if (stage == xls::kStream && code == xls::kNotCompound)
        return QStringLiteral("文件不是可读的Excel表格（.xlsx或.xls）");
    if (stage == xls::kStream) {
        const QString how = code == xls::kLoop      ? QStringLiteral("成环，读取不会结束")
                            : code == xls::kOutside ? QStringLiteral("指向文件之外")
                                                    : QStringLiteral("比它记录的长度短");
        return QStringLiteral("文件已损坏：工作簿数据流的扇区链%1").arg(how);
    }
    if (code == FREEXL_INSUFFICIENT_MEMORY)
        // FreeXL answers so as well when a damaged record asks it for an absurd amount.
        return QStringLiteral("读取这个.xls文件需要的内存超过上限%1（文件声明的表格过大，或文件已损坏）").arg(megabytes(memory));
    // Not a compound file, or one without a workbook: no spreadsheet. Anything else FreeXL
    // refuses is a damaged one.
    if (stage == xls::kOpen && (code == FREEXL_INVALID_CFBF_HEADER || code == FREEXL_BIFF_WORKBOOK_NOT_FOUND))
        return QStringLiteral("文件不是可读的Excel表格（.xlsx或.xls；FreeXL错误码 %1）").arg(code);
    if (code == FREEXL_INVALID_CHARACTER || code == FREEXL_UNSUPPORTED_CHARSET)
        return QStringLiteral("文件中的文字无法按它声明的编码读取（FreeXL错误码 %1）").arg(code);
    switch (stage) {
    case xls::kOpen: return QStringLiteral("文件已损坏：无法读取其中的工作簿（FreeXL错误码 %1）").arg(code);
    case xls::kSelect: return QStringLiteral("文件已损坏：无法选择第一个工作表（FreeXL错误码 %1）").arg(code);
    case xls::kDimensions: return QStringLiteral("文件已损坏：无法读取工作表大小（FreeXL错误码 %1）").arg(code);
    default: return QStringLiteral("文件已损坏：无法读取单元格%1（FreeXL错误码 %2）").arg(cell_name(row, col)).arg(code);
    }
}

QString system_text(int error_number)
{
    return QString::fromLocal8Bit(std::strerror(error_number));
}

[[noreturn]] void fail_too_slow(int seconds)
{
    fail(QStringLiteral("读取.xls文件超过%1秒仍未完成，已停止读取（文件可能已损坏）").arg(seconds));
}

constexpr int kPipeBytes = 1 << 20;

Sheet read_xls(const QString& path, const SheetWindow& window, const SheetLimits& limits)
{
    const QByteArray program = QFile::encodeName(xls_reader_program());
    std::vector<QByteArray> args{program, QFile::encodeName(path),
                                 QByteArray::number(std::max(window.rows, 0)),
                                 QByteArray::number(std::max(window.columns, 0)),
                                 QByteArray::number(limits.xls_bytes),
                                 QByteArray::number(limits.xls_seconds)};
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        fail(QStringLiteral("无法开始读取.xls文件: %1").arg(system_text(errno)));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // A larger pipe lets the reader's output come in fewer, larger reads (where the system
    // allows it; the default serves too).
    ::fcntl(fds[0], F_SETPIPE_SZ, kPipeBytes);
    if (spawned != 0) {
        ::close(fds[0]);
        fail(QStringLiteral("无法开始读取.xls文件: %1").arg(system_text(spawned)));
    }
    // However the reading ends, the reader goes and is waited for.
    struct Child {
        pid_t pid;
        int fd;
        bool reaped = false;
        int status = 0;
        int wait()
        {
            while (!reaped && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            reaped = true;
            return status;
        }
        ~Child()
        {
            ::close(fd);
            if (!reaped) {
                ::kill(pid, SIGKILL);
                wait();
            }
        }
    } child{pid, fds[0]};

    Sheet sheet;
    Keeper keeper(sheet, limits.cells);
    Budget budget = text_budget(limits);
    QByteArray pending;
    bool done = false;
    std::optional<std::array<std::int32_t, 4>> error;
    auto int_at = [&pending](qsizetype at) {
        std::int32_t v;
        std::memcpy(&v, pending.constData() + at, 4);
        return v;
    };
    const QDeadlineTimer deadline(std::chrono::seconds(limits.xls_seconds));
    for (;;) {
        // Whole records off the front.
        qsizetype used = 0;
        for (;;) {
            const qsizetype left = pending.size() - used;
            if (left < 1)
                break;
            const char kind = pending[used];
            if (kind == xls::kDone) {
                done = true;
                used += 1;
                break;
            }
            if (left < 9)
                break;
            const std::int32_t a = int_at(used + 1), b = int_at(used + 5);
            if (kind == xls::kError) {
                if (left < 18)
                    break;
                error = {a, b, int_at(used + 10), int_at(used + 14)};
                used += 18;
            } else if (kind == xls::kNumber) {
                if (left < 17)
                    break;
                double v;
                std::memcpy(&v, pending.constData() + used + 9, 8);
                keeper.count();
                keeper.put(a, b, v);
                used += 17;
            } else if (kind == xls::kText) {
                if (left < 13)
                    break;
                const std::int32_t n = int_at(used + 9);
                if (n > 3 * budget.left) // UTF-8 takes at most three bytes a character
                    fail_limit(budget.message);
                if (left < 13 + n)
                    break;
                const QString text = QString::fromUtf8(pending.constData() + used + 13, n);
                keeper.count();
                budget.take(text.size());
                keeper.put(a, b, text);
                used += 13 + n;
            } else {
                fail(QStringLiteral("读取.xls文件失败：读取进程的回答无效"));
            }
        }
        pending.remove(0, used);
        if (done || error)
            break;
        pollfd ready{child.fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(std::min<qint64>(deadline.remainingTime(), INT_MAX)));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            fail_too_slow(limits.xls_seconds);
        // Read straight behind what is pending, as much as the pipe holds.
        const qsizetype had = pending.size();
        pending.resize(had + kPipeBytes);
        const ssize_t n = ::read(child.fd, pending.data() + had, kPipeBytes);
        pending.resize(had + std::max<ssize_t>(n, 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
    }
    const int status = child.wait();
    if (error)
        fail(xls_failure((*error)[0], (*error)[1], (*error)[2], (*error)[3], limits.xls_bytes));
    if (!done) {
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
            fail_too_slow(limits.xls_seconds);
        if (WIFSIGNALED(status))
            fail(QStringLiteral("读取.xls文件的进程异常结束（信号%1），文件可能已损坏，或读取它需要的内存超过上限%2")
                     .arg(WTERMSIG(status))
                     .arg(megabytes(limits.xls_bytes)));
        fail(QStringLiteral("读取.xls文件的进程异常结束（状态%1）").arg(WEXITSTATUS(status)));
    }
    return sheet;
}

} // namespace

QStringList xls_reader_candidates()
{
    if (!reader_override().isEmpty())
        return reader_override();
    return {QDir::cleanPath(program_folder() + QStringLiteral("/../lib/tesmorak/" TESMORAK_XLS_READER_NAME))};
}

void set_xls_reader_candidates(const QStringList& programs)
{
    reader_override() = programs;
}

QString column_letters(int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

QString Cell::text() const
{
    if (is_number())
        return decimal_text(value.toDouble());
    return value.toString();
}

const Cell& Sheet::at(int row, int column) const
{
    static const Cell empty;
    const auto r = cells.find(row);
    if (r == cells.end())
        return empty;
    const auto c = r->second.find(column);
    return c == r->second.end() ? empty : c->second;
}

Sheet read_first_sheet(const QString& path, SheetWindow window, SheetLimits limits)
{
    // Opened without waiting, so that a pipe chosen by mistake is refused instead of waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == EACCES || e == EPERM)
            fail(read_cause(e) + QStringLiteral(": ") + path);
        fail(QStringLiteral("无法打开文件: %1（%2）").arg(path, read_cause(e)));
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char magic[4] = {};
    const bool got = regular && ::read(fd, magic, sizeof magic) >= 0;
    const int e = errno;
    const bool zip = got && std::memcmp(magic, "PK\x03\x04", 4) == 0;
    // The archive is read by many small reads and seeks: a file of a usual size is read into
    // memory at once, a larger one from the disk as it goes.
    QByteArray whole;
    if (zip && info.st_size <= kInMemory) {
        whole.resize(qsizetype(info.st_size));
        for (qsizetype at = 0; at < whole.size();) {
            const ssize_t n = ::pread(fd, whole.data() + at, size_t(whole.size() - at), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                whole.clear(); // read from the disk after all
                break;
            }
            at += n;
        }
    }
    ::close(fd);
    if (!regular)
        fail(QString::fromUtf8(S_ISDIR(info.st_mode) ? "这是文件夹，不是文件: %1" : "不是普通文件: %1").arg(path));
    if (!got)
        fail(QStringLiteral("无法读取文件: %1（%2）").arg(path, read_cause(e)));
    if (zip)
        return read_xlsx(path, std::move(whole), window, limits);
    return read_xls(path, window, limits);
}

} // namespace core
