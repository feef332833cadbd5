#include "core/spreadsheet.h"

#include "core/logging.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <freexl.h>
#include <quazip.h>
#include <quazipfile.h>

#include "core/numbers.h"

namespace core {

namespace {

[[noreturn]] void fail(const QString& why)
{
    throw SpreadsheetError(why.toStdString());
}

QByteArray zip_entry(QuaZip& zip, const QString& name)
{
    if (!zip.setCurrentFile(name))
        fail(QStringLiteral("缺少 %1").arg(name));
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法读取 %1").arg(name));
    return file.readAll();
}

// "xl/worksheets/sheet1.xml" of the first sheet that the workbook lists.
QString first_sheet_entry(QuaZip& zip)
{
    QString rel_id;
    QXmlStreamReader wb(zip_entry(zip, QStringLiteral("xl/workbook.xml")));
    while (!wb.atEnd() && rel_id.isEmpty()) {
        if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == u"sheet") {
            for (const QXmlStreamAttribute& a : wb.attributes())
                if (a.name() == u"id")
                    rel_id = a.value().toString();
        }
    }
    if (rel_id.isEmpty())
        fail(QStringLiteral("工作簿中没有工作表"));
    QXmlStreamReader rels(zip_entry(zip, QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == u"Relationship" &&
            rels.attributes().value(QStringLiteral("Id")) == rel_id) {
            QString target = rels.attributes().value(QStringLiteral("Target")).toString();
            if (target.startsWith(QLatin1Char('/')))
                return target.mid(1);
            return QStringLiteral("xl/") + target;
        }
    }
    fail(QStringLiteral("找不到第一个工作表"));
}

QStringList shared_strings(QuaZip& zip)
{
    QStringList strings;
    if (!zip.setCurrentFile(QStringLiteral("xl/sharedStrings.xml")))
        return strings;
    QXmlStreamReader xml(zip_entry(zip, QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    bool in_si = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"si") {
                in_si = true;
                current.clear();
            } else if (in_si && xml.name() == u"t") {
                current += xml.readElementText();
            } else if (in_si && xml.name() == u"rPh") {
                xml.skipCurrentElement(); // phonetic hints are no part of the text
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"si") {
            strings << current;
            in_si = false;
        }
    }
    return strings;
}

// "C12" -> (11, 2).
bool cell_position(const QString& ref, int& row, int& col)
{
    col = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter())
        col = col * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    bool ok = false;
    row = ref.mid(i).toInt(&ok) - 1;
    --col;
    return ok && row >= 0 && col >= 0;
}

void put(Sheet& sheet, int row, int col, QVariant value)
{
    sheet.cells[row][col].value = std::move(value);
    sheet.columns = std::max(sheet.columns, col + 1);
}

// "C12" from (11, 2), as the user finds the cell in the spreadsheet program.
QString cell_name(int row, int col)
{
    QString letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

Sheet read_xlsx(const QByteArray& bytes, const SheetWindow& window)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        fail(QStringLiteral("文件不是有效的xlsx表格"));
    const QString entry = first_sheet_entry(zip);
    const QStringList strings = shared_strings(zip);
    QXmlStreamReader xml(zip_entry(zip, entry));
    Sheet sheet;
    int next_row = 0, next_col = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"row") {
            const auto r = xml.attributes().value(QStringLiteral("r"));
            next_row = r.isEmpty() ? next_row + 1 : r.toInt() - 1;
            next_col = 0;
            continue;
        }
        if (xml.name() != u"c")
            continue;
        const auto attrs = xml.attributes();
        int row = next_row, col = next_col;
        const QString ref = attrs.value(QStringLiteral("r")).toString();
        if (!ref.isEmpty() && !cell_position(ref, row, col))
            fail(QStringLiteral("单元格位置无效: \"%1\"").arg(core::quoted(ref)));
        next_col = col + 1;
        if (row >= window.rows || col >= window.columns) {
            xml.skipCurrentElement(); // not read, so it cannot fail the reading
            continue;
        }
        const QString type = attrs.value(QStringLiteral("t")).toString();
        QString v;
        bool has_v = false;
        bool formula = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"f") {
                formula = true;
                xml.skipCurrentElement();
            } else if (xml.name() == u"v") {
                v = xml.readElementText();
                has_v = true;
            } else if (xml.name() == u"is") {
                QString text;
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"t")
                        text += xml.readElementText();
                    else
                        xml.skipCurrentElement();
                }
                v = text;
                has_v = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        if (formula && v.isEmpty())
            fail(QStringLiteral("单元格%1是没有保存计算结果的公式（请在Excel中打开并保存后再导入）")
                     .arg(cell_name(row, col)));
        if (!has_v)
            continue; // a styled cell without content is empty
        if (type == u"s") {
            const int k = v.toInt();
            if (k < 0 || k >= strings.size())
                fail(QStringLiteral("共享字符串索引无效: \"%1\"").arg(core::quoted(v)));
            put(sheet, row, col, strings[k]);
        } else if (type == u"str" || type == u"inlineStr" || type == u"e") {
            put(sheet, row, col, v);
        } else if (type == u"b") {
            put(sheet, row, col, v == u"1" ? QStringLiteral("True") : QStringLiteral("False"));
        } else {
            const auto number = parse_number(v);
            if (!number)
                fail(QStringLiteral("单元格%1的数值无效: \"%2\"").arg(cell_name(row, col), core::quoted(v)));
            put(sheet, row, col, *number);
        }
    }
    if (xml.hasError())
        fail(QStringLiteral("工作表XML有误: %1").arg(xml.errorString()));
    return sheet;
}

Sheet read_xls(const QString& path, const SheetWindow& window)
{
    const void* handle = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (rc != FREEXL_OK) {
        if (handle)
            freexl_close(handle);
        fail(QStringLiteral("文件不是可读的Excel表格（.xlsx或.xls；FreeXL错误码 %1）").arg(rc));
    }
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK)
        fail(QStringLiteral("无法选择第一个工作表"));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
        fail(QStringLiteral("无法读取工作表大小"));
    Sheet sheet;
    const unsigned int row_end = std::min<unsigned int>(rows, unsigned(std::max(window.rows, 0)));
    const unsigned int col_end = std::min<unsigned int>(cols, unsigned(std::max(window.columns, 0)));
    for (unsigned int r = 0; r < row_end; ++r) {
        for (unsigned int c = 0; c < col_end; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle, r, (unsigned short)c, &value) != FREEXL_OK)
                fail(QStringLiteral("无法读取单元格%1").arg(cell_name(int(r), int(c))));
            switch (value.type) {
            case FREEXL_CELL_INT: put(sheet, int(r), int(c), double(value.value.int_value)); break;
            case FREEXL_CELL_DOUBLE: put(sheet, int(r), int(c), value.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                put(sheet, int(r), int(c), QString::fromUtf8(value.value.text_value));
                break;
            default: break;
            }
        }
    }
    return sheet;
}

} // namespace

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

Sheet read_first_sheet(const QString& path, SheetWindow window)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("无法打开文件: %1").arg(path));
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.startsWith("PK\x03\x04"))
        return read_xlsx(bytes, window);
    return read_xls(path, window);
}

} // namespace core
