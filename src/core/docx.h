#pragma once
// A small word-processor document writer (.docx, Office Open XML): a document of paragraphs,
// each of runs; a run carries its text and its own fonts and size. Saving replaces the file
// whole or leaves it untouched.

#include <QByteArray>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>

namespace core::docx {

// Building or saving a document failed; what() says why.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Run {
    // Line feeds become line breaks and tabs become tab characters of the run.
    QString text;
    // The Latin font (w:ascii and w:hAnsi); empty writes none.
    QString font_name;
    // The East Asian font (w:eastAsia); empty writes none.
    QString east_asia_font;
    // In points; written in half points.
    std::optional<double> size_pt;
};

struct Paragraph {
    std::deque<Run> runs;
    Run& add_run(const QString& text = QString());
};

class Document {
public:
    // References stay valid while more paragraphs are added.
    Paragraph& add_paragraph();

    // The main part, word/document.xml.
    QByteArray document_xml() const;
    // The whole package as it is written to disk.
    QByteArray package() const;
    // Writes the package to `path` through the save road (save_file.h): the whole file or the
    // old one. Throws Error, whose text is the cause.
    void save(const QString& path) const;

    std::deque<Paragraph> paragraphs;
};

// The report road of the calculation tabs: `text` as one paragraph of one run in 宋体 saved at
// `path`, then handed to `open` (which throws when nothing can show it). Answers the board's
// text: `saved`; "保存docx文件时出错: <cause>" when nothing was written, and
// "保存docx文件时出错: 文件已保存，但无法打开：<cause>" when the document is there but could not be
// shown. A failure also goes to the log `logger`.
QString save_report(const QString& text, const QString& path,
                    const std::function<void(const QString&)>& open, const QString& saved,
                    const QString& logger);

} // namespace core::docx
