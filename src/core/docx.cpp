/*
 * Builds a .docx in memory and writes it out in one go. Document holds paragraphs of runs;
 * document_xml turns them into the main part, package zips that part with two fixed ones, and save
 * passes the finished bytes to save_file. save_report drives this path for a single text and then
 * calls the opener, turning exceptions from either step into a message for the caller. Failures
 * below it travel as Error.
 */
#include "core/docx.h"

#include "core/logging.h"
#include "core/save_file.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace core::docx {

namespace {

// Elements and attributes are written by namespace address; the prefix comes from the declarations
// in document_xml.
const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kR =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// The main part's name stands here with a leading slash, in kPackageRels without one, and in
// package() as the zip entry. All three must change together, or a reader cannot find the
// document.
const char kContentTypes[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(</Types>)";

const char kPackageRels[] =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

void write_text(QXmlStreamWriter& w, const QString& segment)
{
    if (segment.isEmpty())
        return;
    w.writeStartElement(kW, QStringLiteral("t"));
    // Word drops leading and trailing blanks of a text element unless told to keep them.
    w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    // The writer escapes markup characters such as < and & itself, so the text must arrive
    // unescaped.
    w.writeCharacters(segment);
    w.writeEndElement();
}

void write_run(QXmlStreamWriter& w, const Run& run)
{
    w.writeStartElement(kW, QStringLiteral("r"));
    // A run that sets neither font nor size gets no rPr and takes the reader's defaults. Where
    // there is one, the format wants it first in the run, with rFonts ahead of sz.
    if (!run.font_name.isEmpty() || !run.east_asia_font.isEmpty() || run.size_pt) {
        w.writeStartElement(kW, QStringLiteral("rPr"));
        if (!run.font_name.isEmpty() || !run.east_asia_font.isEmpty()) {
            w.writeStartElement(kW, QStringLiteral("rFonts"));
            if (!run.font_name.isEmpty()) {
                w.writeAttribute(kW, QStringLiteral("ascii"), run.font_name);
                w.writeAttribute(kW, QStringLiteral("hAnsi"), run.font_name);
            }
            if (!run.east_asia_font.isEmpty())
                w.writeAttribute(kW, QStringLiteral("eastAsia"), run.east_asia_font);
            w.writeEndElement();
        }
        if (run.size_pt) {
            w.writeStartElement(kW, QStringLiteral("sz"));
            // The unit is half a point, rounded to a whole number: 10.5 points gives 21, and 10.3
            // gives 20.6, written as 21.
            w.writeAttribute(kW, QStringLiteral("val"),
                             QString::number(qRound64(*run.size_pt * 2.0)));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    QString segment;
    for (const QChar c : run.text) {
        // A text element cannot carry a break, so the text is split here. "a\n\tb" becomes text a,
        // br, tab, text b; the empty segment between the two marks is skipped by write_text.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            write_text(w, segment);
            segment.clear();
            w.writeEmptyElement(kW, c == QLatin1Char('\n') ? QStringLiteral("br")
                                                           : QStringLiteral("tab"));
        } else {
            segment += c;
        }
    }
    // Writes what follows the last break or tab, or the whole text when there was none.
    write_text(w, segment);
    w.writeEndElement();
}

// The zip must already be open for creating, and each entry is closed before the next begins,
// since a zip is written one entry at a time.
void add_entry(QuaZip& zip, const QString& name, const QByteArray& data)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)))
        throw Error(QStringLiteral("cannot add %1 to the package (zip error %2)")
                        .arg(name)
                        .arg(file.getZipError())
                        .toStdString());
    // A short write and the -1 of a failed one both differ from the size, so one test covers them.
    if (file.write(data) != data.size())
        throw Error(QStringLiteral("cannot write %1 into the package").arg(name).toStdString());
    file.close();
    // Closing completes the entry and can itself fail, so the error is read again after it.
    if (file.getZipError() != 0)
        throw Error(QStringLiteral("cannot finish %1 in the package (zip error %2)")
                        .arg(name)
                        .arg(file.getZipError())
                        .toStdString());
}

} // namespace

Run& Paragraph::add_run(const QString& text)
{
    // Adding at the end of a deque leaves references to its elements valid, so a caller may keep
    // this run while adding others.
    runs.emplace_back();
    runs.back().text = text;
    return runs.back();
}

Paragraph& Document::add_paragraph()
{
    paragraphs.emplace_back();
    return paragraphs.back();
}

QByteArray Document::document_xml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    // Declared before the root element is started, so both land on it. Without them the writer
    // would invent prefixes of its own.
    w.writeNamespace(kW, QStringLiteral("w"));
    w.writeNamespace(kR, QStringLiteral("r"));
    w.writeStartElement(kW, QStringLiteral("document"));
    w.writeStartElement(kW, QStringLiteral("body"));
    for (const Paragraph& p : paragraphs) {
        w.writeStartElement(kW, QStringLiteral("p"));
        for (const Run& r : p.runs)
            write_run(w, r);
        w.writeEndElement();
    }
    // The new document's page: A4 with the common Chinese word-processor margins (twips).
    w.writeStartElement(kW, QStringLiteral("sectPr"));
    // writeEmptyElement leaves the tag open for attributes, so those written next belong to pgSz,
    // and likewise to pgMar below. A twip is a twentieth of a point: 1440 is one inch, 1800 is
    // 1.25 inches. The format wants sectPr as the last child of body, hence after the paragraphs.
    w.writeEmptyElement(kW, QStringLiteral("pgSz"));
    w.writeAttribute(kW, QStringLiteral("w"), QStringLiteral("11906"));
    w.writeAttribute(kW, QStringLiteral("h"), QStringLiteral("16838"));
    w.writeEmptyElement(kW, QStringLiteral("pgMar"));
    for (const auto& [name, value] : {std::pair{"top", "1440"}, {"right", "1800"}, {"bottom", "1440"},
                                      {"left", "1800"}, {"header", "851"}, {"footer", "992"},
                                      {"gutter", "0"}})
        w.writeAttribute(kW, QString::fromLatin1(name), QString::fromLatin1(value));
    w.writeEndElement(); // sectPr
    w.writeEndElement(); // body
    w.writeEndElement(); // document
    w.writeEndDocument();
    // The writer keeps its error state once set, so one test at the end covers every write above.
    // Characters that XML cannot hold may set it too.
    if (w.hasError())
        throw Error("cannot write the document part");
    return out;
}

QByteArray Document::package() const
{
    // Built before the zip is begun, so a failure in the text ends the work early.
    const QByteArray main = document_xml();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        // The block ends the zip object's life before the buffer is read. Closing writes the zip's
        // directory, without which the bytes are no readable package.
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            throw Error(QStringLiteral("cannot start the package (zip error %1)")
                            .arg(zip.getZipError())
                            .toStdString());
        add_entry(zip, QStringLiteral("[Content_Types].xml"), QByteArray(kContentTypes));
        add_entry(zip, QStringLiteral("_rels/.rels"), QByteArray(kPackageRels));
        add_entry(zip, QStringLiteral("word/document.xml"), main);
        zip.close();
        if (zip.getZipError() != 0)
            throw Error(QStringLiteral("cannot finish the package (zip error %1)")
                            .arg(zip.getZipError())
                            .toStdString());
    }
    return buffer.data();
}

QString save_report(const QString& text, const QString& path,
                    const std::function<void(const QString&)>& open, const QString& saved,
                    const QString& logger)
{
    static const QString kSongti = QStringLiteral("宋体");
    QString cause;
    // Saving and opening have separate try blocks: a failure here returns before `open` is called,
    // so the opener never gets a path that was not written.
    try {
        Document document;
        Run& run = document.add_paragraph().add_run(text);
        run.font_name = kSongti;
        run.east_asia_font = kSongti;
        document.save(path);
    } catch (const std::exception& e) {
        cause = QString::fromUtf8(e.what());
    } catch (...) {
        cause = QStringLiteral("未知错误");
    }
    if (!cause.isEmpty()) {
        const QString said = QStringLiteral("保存docx文件时出错: ") + cause;
        get_logger(logger).error(said);
        return said;
    }
    // The document is written by now: the road still ends in its error, which says the file
    // is there, so a missing program to show it is not read as a lost document.
    try {
        open(path);
        return saved;
    } catch (const std::exception& e) {
        cause = QString::fromUtf8(e.what());
    } catch (...) {
        cause = QStringLiteral("未知错误");
    }
    const QString said = QStringLiteral("保存docx文件时出错: 文件已保存，但无法打开：") + cause;
    get_logger(logger).warning(said);
    return said;
}

void Document::save(const QString& path) const
{
    // The whole package exists in memory before the target is touched, so a failure to build it
    // leaves an old file as it was.
    const QByteArray bytes = package();
    try {
        save_file(path, bytes);
    } catch (const SaveError& e) {
        // Callers then meet a single error type, with the cause's text kept.
        throw Error(e.what());
    }
}

} // namespace core::docx
