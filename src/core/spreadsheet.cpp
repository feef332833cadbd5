#include "core/spreadsheet.h"

#include "core/logging.h"
#include "core/save_path.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <freexl.h>
#include <quazip.h>
#include <quazipfile.h>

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
#include <map>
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

QString megabytes(qint64 bytes)
{
    return QString::number(bytes >> 20) + QStringLiteral(" MB");
}

bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// What the XML reader is given of a part. The reader keeps a whole text, tag or comment in
// memory before it hands it on, so none may grow past the limit: a run of blanks is cut short
// (it says nothing, between elements or in a tag), anything else that long refuses the file.
// Comments and processing instructions are dropped; a document type definition, whose entities
// could blow up a short text, refuses the file.
class MarkupFilter {
public:
    MarkupFilter(QString part, qint64 limit) : part_(std::move(part)), limit_(limit) {}

    void feed(QStringView in, QString& out)
    {
        out.reserve(out.size() + in.size() + pending_.size());
        const char16_t* p = in.utf16();
        const char16_t* const end = p + in.size();
        while (p < end) {
            // Ordinary characters go on in one piece; the rest one by one.
            const char16_t* q = p;
            if (state_ == Text) {
                while (q < end && *q != u'<')
                    ++q;
                if (q > p) {
                    text(p, q, out);
                    p = q;
                    continue;
                }
            } else if (state_ == Tag || state_ == Quoted) {
                while (q < end && plain_in_tag(*q))
                    ++q;
                if (q > p) {
                    if (tag_ + (q - p) > limit_)
                        too_long();
                    tag_ += q - p;
                    blanks_ = 0;
                    out.append(QStringView(p, q - p));
                    p = q;
                    continue;
                }
            }
            step(*p++, out);
        }
    }

    // What was held back at the end goes on; the XML reader judges it.
    void finish(QString& out)
    {
        if (state_ == Open)
            out += pending_;
    }

private:
    enum State { Text, Open, Tag, Quoted, Comment, Instruction, CData };

    void step(char16_t c, QString& out)
    {
        switch (state_) {
        case Text:
            if (c == u'<') {
                state_ = Open;
                pending_ = QStringLiteral("<");
            } else {
                text(&c, &c + 1, out);
            }
            return;
        case Open:
            pending_ += QChar(c);
            opened(out);
            return;
        case Tag:
            if (c == u'>') {
                out += QChar(c);
                state_ = Text;
                run_ = 0;
                blank_ = true;
                return;
            }
            if (is_blank(c)) {
                if (++blanks_ > 1)
                    return;
            } else {
                blanks_ = 0;
            }
            if (c == u'"' || c == u'\'') {
                quote_ = c;
                state_ = Quoted;
            }
            in_tag(c, out);
            return;
        case Quoted:
            if (c == quote_) {
                state_ = Tag;
                blanks_ = 0;
            }
            in_tag(c, out);
            return;
        case Comment: // ends at "-->"
            if (c == u'>' && tail_ == 2)
                state_ = Text; // the text around it goes on as one
            tail_ = c == u'-' ? std::min(tail_ + 1, 2) : 0;
            return;
        case Instruction: // ends at "?>"
            if (c == u'>' && tail_ == 1)
                state_ = Text;
            tail_ = c == u'?' ? 1 : 0;
            return;
        case CData: // ends at "]]>"
            out += QChar(c);
            if (++run_ > limit_)
                too_long();
            if (c == u'>' && tail_ == 2) {
                state_ = Text;
                run_ = 0;
                blank_ = true;
            }
            tail_ = c == u']' ? std::min(tail_ + 1, 2) : 0;
            return;
        }
    }

    void opened(QString& out)
    {
        static const QString comment = QStringLiteral("<!--");
        static const QString cdata = QStringLiteral("<![CDATA[");
        tail_ = 0;
        if (pending_ == comment) {
            state_ = Comment;
            return;
        }
        if (pending_ == u"<?") {
            state_ = Instruction;
            return;
        }
        if (pending_ == cdata) {
            out += pending_;
            state_ = CData;
            run_ = 0;
            return;
        }
        if (pending_.at(1) == u'!') {
            if (comment.startsWith(pending_) || cdata.startsWith(pending_))
                return; // more to come
            fail(QStringLiteral("%1含有文档类型定义（DTD）或无效的声明").arg(part_));
        }
        // An element's tag; its second character is read as part of it.
        const char16_t second = pending_.at(1).unicode();
        out += QLatin1Char('<');
        state_ = Tag;
        tag_ = 1;
        blanks_ = 0;
        step(second, out);
    }

    static bool plain_in_tag(char16_t c)
    {
        return !is_blank(c) && c != u'>' && c != u'"' && c != u'\'';
    }

    // A piece of text: what passes the limit must be blanks of a text that is blanks only, and
    // is dropped.
    void text(const char16_t* p, const char16_t* q, QString& out)
    {
        const qint64 room = std::max<qint64>(0, limit_ - run_);
        const char16_t* const kept = q - p <= room ? q : p + room;
        for (const char16_t* b = p; blank_ && b < q; ++b)
            blank_ = is_blank(*b);
        run_ += q - p;
        if (kept < q && !blank_)
            too_long();
        out.append(QStringView(p, kept - p));
    }

    void in_tag(char16_t c, QString& out)
    {
        out += QChar(c);
        if (++tag_ > limit_)
            too_long();
    }

    [[noreturn]] void too_long() const
    {
        fail(QStringLiteral("%1中有一段文本或标记超过读取上限%2个字符").arg(part_).arg(limit_));
    }

    const QString part_;
    const qint64 limit_;
    State state_ = Text;
    QString pending_;
    qint64 run_ = 0;   // characters of the current text or CDATA section
    bool blank_ = true; // the current text is blanks so far
    qint64 tag_ = 0;   // characters of the current tag
    int blanks_ = 0;   // blanks in a row inside a tag
    int tail_ = 0;     // how much of an end mark has been seen
    char16_t quote_ = 0;
};

// A budget of characters; taking more than is left fails with its message.
struct Budget {
    qint64 left;
    QString message;
    void take(qint64 n)
    {
        if (n > left)
            fail(message);
        left -= n;
    }
};

// One part of the archive, inflated in chunks only as the XML reader asks for more, and counted
// as it is inflated.
class PartStream {
public:
    PartStream(QuaZip& zip, const QString& entry, QString what, const SheetLimits& limits)
        : what_(std::move(what)), limit_(limits.part_bytes), depth_limit_(limits.depth), file_(&zip),
          filter_(what_, limits.run_chars)
    {
        // The workbook names its sheet's part itself: that name is the file's words.
        if (!zip.setCurrentFile(entry))
            fail(QStringLiteral("缺少%1（%2）").arg(what_, core::quoted(entry)));
        if (!file_.open(QIODevice::ReadOnly))
            fail(QStringLiteral("无法读取%1（%2）").arg(what_, core::quoted(entry)));
    }

    // The next token; never Invalid: a broken part fails. After the document's root element has
    // ended, EndDocument, whatever follows it.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                // The reader keeps every open element with its namespaces.
                if (++depth_ > depth_limit_)
                    fail(QStringLiteral("%1的元素嵌套超过读取上限%2层").arg(what_).arg(depth_limit_));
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

    // The text of the element just started, with its children's, taken from `budget`.
    QString text(Budget& budget)
    {
        QString out;
        const int d = depth_;
        while (depth_ >= d) {
            const auto token = next();
            if (token == QXmlStreamReader::EndDocument)
                break;
            if (token == QXmlStreamReader::Characters) {
                budget.take(xml.text().size());
                out += xml.text();
            }
        }
        return out;
    }

    QXmlStreamReader xml;

private:
    bool feed()
    {
        if (done_)
            return false;
        char bytes[64 * 1024];
        const qint64 n = file_.read(bytes, sizeof bytes);
        if (n < 0)
            fail(QStringLiteral("%1的压缩数据已损坏").arg(what_));
        QString chunk;
        if (n == 0) {
            done_ = true;
            file_.close();
            if (file_.getZipError() != 0)
                fail(QStringLiteral("%1的压缩数据校验失败，文件已损坏").arg(what_));
            filter_.finish(chunk);
        } else {
            inflated_ += n;
            if (inflated_ > limit_)
                fail(QStringLiteral("%1解压后超过读取上限%2").arg(what_, megabytes(limit_)));
            if (!decoder_)
                decoder_.emplace(encoding(bytes, n));
            const QString text = (*decoder_)(QByteArrayView(bytes, n));
            if (decoder_->hasError())
                fail(QStringLiteral("%1的文字编码无效").arg(what_));
            filter_.feed(text, chunk);
        }
        // Given as text, the reader keeps to our decoding whatever the declaration says.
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

    const QString what_;
    const qint64 limit_;
    const int depth_limit_;
    QuaZipFile file_;
    MarkupFilter filter_;
    std::optional<QStringDecoder> decoder_;
    qint64 inflated_ = 0;
    int depth_ = 0;
    bool ended_ = false;
    bool done_ = false;
};

const QString kSheetPart = QStringLiteral("工作表");
const QString kSharedPart = QStringLiteral("共享字符串表");

// "xl/worksheets/sheet1.xml" of the first sheet that the workbook lists.
QString first_sheet_entry(QuaZip& zip, const SheetLimits& limits)
{
    QString rel_id;
    {
        PartStream wb(zip, QStringLiteral("xl/workbook.xml"), QStringLiteral("工作簿"), limits);
        while (rel_id.isEmpty() && wb.next() != QXmlStreamReader::EndDocument) {
            if (wb.xml.tokenType() == QXmlStreamReader::StartElement && wb.xml.name() == u"sheet") {
                for (const QXmlStreamAttribute& a : wb.xml.attributes())
                    if (a.name() == u"id")
                        rel_id = a.value().toString();
            }
        }
    }
    if (rel_id.isEmpty())
        fail(QStringLiteral("工作簿中没有工作表"));
    PartStream rels(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("工作簿关系表"), limits);
    while (rels.next() != QXmlStreamReader::EndDocument) {
        if (rels.xml.tokenType() == QXmlStreamReader::StartElement && rels.xml.name() == u"Relationship" &&
            rels.xml.attributes().value(QStringLiteral("Id")) == rel_id) {
            const QString target = rels.xml.attributes().value(QStringLiteral("Target")).toString();
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    fail(QStringLiteral("找不到第一个工作表"));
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
            text += part.text(budget);
        else if (part.xml.name() == u"rPh")
            part.skip();
    }
    return text;
}

// "C12" -> (11, 2); at most three letters, as far as a sheet reaches.
bool cell_position(const QString& ref, int& row, int& col)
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

// The cells kept, counted against their limit.
class Keeper {
public:
    Keeper(Sheet& sheet, int limit) : sheet_(sheet), limit_(limit) {}
    void count()
    {
        if (++kept_ > limit_)
            fail(QStringLiteral("要读取的单元格超过读取上限%1个").arg(limit_));
    }
    void put(int row, int col, QVariant value)
    {
        sheet_.cells[row][col].value = std::move(value);
        sheet_.columns = std::max(sheet_.columns, col + 1);
    }

private:
    Sheet& sheet_;
    const int limit_;
    int kept_ = 0;
};

Budget text_budget(const SheetLimits& limits)
{
    return {limits.text_chars,
            QStringLiteral("要读取的单元格文本共超过读取上限%1个字符").arg(limits.text_chars)};
}

Sheet read_xlsx(const QString& path, const SheetWindow& window, const SheetLimits& limits)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        fail(QStringLiteral("文件不是有效的xlsx表格"));
    // A part is found by walking the archive's directory, each entry remembered on the way, and
    // a directory can hold millions of them: only so many are walked.
    int entries = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile())
        if (++entries > limits.entries)
            fail(QStringLiteral("文件中的条目超过读取上限%1个").arg(limits.entries));
    const QString entry = first_sheet_entry(zip, limits);

    Sheet sheet;
    Keeper keeper(sheet, limits.cells);
    Budget budget = text_budget(limits);
    struct SharedCell {
        int row, col, index;
    };
    std::vector<SharedCell> shared; // resolved once the sheet is read, from what it needs
    {
        PartStream xml(zip, entry, kSheetPart, limits);
        int next_row = -1, next_col = 0;
        while (xml.next() != QXmlStreamReader::EndDocument) {
            if (xml.xml.tokenType() != QXmlStreamReader::StartElement)
                continue;
            const auto attrs = xml.xml.attributes();
            if (xml.xml.name() == u"row") {
                const QString r = attrs.value(QStringLiteral("r")).toString();
                bool ok = true;
                next_row = r.isEmpty() ? next_row + 1 : r.toInt(&ok) - 1;
                if (!ok || next_row < 0)
                    fail(QStringLiteral("行号无效: \"%1\"").arg(core::quoted(r)));
                next_col = 0;
                continue;
            }
            if (xml.xml.name() != u"c")
                continue;
            int row = std::max(next_row, 0), col = next_col;
            const QString ref = attrs.value(QStringLiteral("r")).toString();
            if (!ref.isEmpty() && !cell_position(ref, row, col))
                fail(QStringLiteral("单元格位置无效: \"%1\"").arg(core::quoted(ref)));
            next_col = col + 1;
            if (row >= window.rows || col >= window.columns) {
                xml.skip(); // not read, so it cannot fail the reading
                continue;
            }
            const QString type = attrs.value(QStringLiteral("t")).toString();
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
                    Budget probe = budget; // a number's text is not kept
                    v = xml.text(type == u"str" || type == u"e" ? budget : probe);
                    has_v = true;
                } else if (xml.xml.name() == u"is") {
                    v = string_item(xml, budget);
                    has_v = true;
                } else {
                    xml.skip();
                }
            }
            if (formula && v.isEmpty())
                fail(QStringLiteral("单元格%1是没有保存计算结果的公式（请在Excel中打开并保存后再导入）")
                         .arg(cell_name(row, col)));
            if (!has_v)
                continue; // a styled cell without content is empty
            keeper.count();
            if (type == u"s") {
                bool ok = false;
                const int k = v.toInt(&ok);
                if (!ok || k < 0)
                    fail(QStringLiteral("共享字符串索引无效: \"%1\"").arg(core::quoted(v)));
                shared.push_back({row, col, k});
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
    }
    if (shared.empty())
        return sheet;

    // Only the strings that the cells read refer to are kept, and reading stops after the last.
    std::map<int, std::optional<QString>> strings;
    for (const SharedCell& c : shared)
        strings.emplace(c.index, std::nullopt);
    if (zip.setCurrentFile(QStringLiteral("xl/sharedStrings.xml"))) {
        PartStream xml(zip, QStringLiteral("xl/sharedStrings.xml"), kSharedPart, limits);
        const int last = strings.rbegin()->first;
        int index = -1;
        while (index < last && xml.next() != QXmlStreamReader::EndDocument) {
            if (xml.xml.tokenType() != QXmlStreamReader::StartElement || xml.xml.name() != u"si")
                continue;
            const auto wanted = strings.find(++index);
            if (wanted == strings.end())
                xml.skip();
            else
                wanted->second = string_item(xml, budget);
        }
    }
    for (const SharedCell& c : shared) {
        const std::optional<QString>& text = strings.at(c.index);
        if (!text)
            fail(QStringLiteral("共享字符串索引无效: %1").arg(c.index));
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
    fail(QStringLiteral("找不到读取.xls文件的程序（%1），请重新安装本程序").arg(candidates.value(0)));
}

QString xls_failure(int stage, int code, int row, int col, qint64 memory)
{
    if (code == FREEXL_INSUFFICIENT_MEMORY)
        return QStringLiteral("读取这个.xls文件需要的内存超过上限%1（文件声明的表格过大）").arg(megabytes(memory));
    switch (stage) {
    case xls::kOpen: return QStringLiteral("文件不是可读的Excel表格（.xlsx或.xls；FreeXL错误码 %1）").arg(code);
    case xls::kSelect: return QStringLiteral("无法选择第一个工作表");
    case xls::kDimensions: return QStringLiteral("无法读取工作表大小");
    default: return QStringLiteral("无法读取单元格%1").arg(cell_name(row, col));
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
                    fail(budget.message);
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
        char bytes[64 * 1024];
        const ssize_t n = ::read(child.fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(bytes, n);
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
    ::close(fd);
    if (!regular)
        fail(QString::fromUtf8(S_ISDIR(info.st_mode) ? "这是文件夹，不是文件: %1" : "不是普通文件: %1").arg(path));
    if (!got)
        fail(QStringLiteral("无法读取文件: %1（%2）").arg(path, read_cause(e)));
    if (std::memcmp(magic, "PK\x03\x04", 4) == 0)
        return read_xlsx(path, window, limits);
    return read_xls(path, window, limits);
}

} // namespace core
