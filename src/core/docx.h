#pragma once
// A small word-processor document writer (.docx, Office Open XML): a document of paragraphs,
// each of runs; a run carries its text and its own fonts and size. Saving replaces the file
// whole or leaves it untouched.

#include <QByteArray>
#include <QString>
#include <deque>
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
    // Writes the package to `path` atomically; throws Error.
    void save(const QString& path) const;

    std::deque<Paragraph> paragraphs;
};

} // namespace core::docx
