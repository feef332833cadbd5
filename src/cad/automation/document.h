#pragma once
// An open drawing: its model space, dimension styles, commands, saving, closing and plotting.

#include "cad/automation/space.h"
#include <QStringList>

namespace cad {

namespace model { class Drawing; }

class DimStyle {
public:
    DimStyle() = default;
    QString Name() const;
private:
    friend class DimStyleTable;
    friend class Document;
    DimStyle(std::shared_ptr<detail::DocState> doc, QString name)
        : doc_(std::move(doc)), name_(std::move(name)) {}
    std::shared_ptr<detail::DocState> doc_;
    QString name_;
};

class DimStyleTable {
public:
    int Count() const;
    // The style of that name; an unknown name is an error naming it.
    DimStyle Item(const QString& name) const;
    QStringList Names() const;
private:
    friend class Document;
    explicit DimStyleTable(std::shared_ptr<detail::DocState> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<detail::DocState> doc_;
};

// Plot settings of the active layout. Only what means something here is honoured: the style
// sheet (a name containing "monochrome" plots all black), the rotation (0..3 quarter turns),
// the plot type (1 extents, 2 limits) and centring; the rest is kept and ignored.
class Layout {
public:
    QString ConfigName() const;
    void setConfigName(const QString& name);
    QString StyleSheet() const;
    void setStyleSheet(const QString& name);
    bool PlotWithLineweights() const;
    void setPlotWithLineweights(bool on);
    int PlotRotation() const;
    void setPlotRotation(int quarter_turns);   // 0..3, else an error
    int PlotType() const;
    void setPlotType(int type);                // 0..5 as AutoCAD numbers them, else an error
    bool CenterPlot() const;
    void setCenterPlot(bool on);
private:
    friend class Document;
    explicit Layout(std::shared_ptr<detail::DocState> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<detail::DocState> doc_;
};

class Plotter {
public:
    // Renders model space with the active layout's settings to a PDF (an ISO A-size sheet, landscape
    // or portrait as the drawing fits best) synchronously; true only when the file was written.
    // Otherwise `why`, when given, receives the cause (in the user's words where it is a save).
    bool PlotToFile(const QString& path, QString* why = nullptr);
private:
    friend class Document;
    explicit Plotter(std::shared_ptr<detail::DocState> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<detail::DocState> doc_;
};

class Document {
public:
    Document() = default;

    QString Name() const;       // file name
    QString FullName() const;   // absolute path it was opened from or last saved to ("" if none)

    Space ModelSpace() const;
    DimStyleTable DimStyles() const;
    DimStyle ActiveDimStyle() const;
    void setActiveDimStyle(const DimStyle& style);

    // Only "Z\nE\n" (zoom to extents) is understood; any other command string is an error.
    void SendCommand(const QString& command);
    // Recomputes extents; kept for the roads' call order.
    void Regen(bool all_viewports);
    // Writes DXF through the save road (core/save_file.h): the whole file or the old one; the
    // folder must exist. A failure is a cad::Error of kind Save naming the cause.
    void SaveAs(const QString& path);
    // Closes without saving.
    void Close();
    // Closes, first saving to FullName() when `save_changes` and the drawing has changed.
    void Close(bool save_changes);

    Layout ActiveLayout() const;
    Plotter Plot() const;

    // Shows the drawing in the engine's viewer window on the GUI thread (from any thread; returns
    // once the window is shown); an error when there is no file at FullName() or no window.
    void Show() const;

    // The drawing database, for the renderer, the template tools and tests.
    const model::Drawing& Database() const;

    bool operator==(const Document& other) const { return doc_ == other.doc_; }

private:
    friend class DocumentList;
    friend class Entity;
    explicit Document(std::shared_ptr<detail::DocState> doc) : doc_(std::move(doc)) {}
    std::shared_ptr<detail::DocState> doc_;
};

} // namespace cad
