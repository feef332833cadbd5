/*
 * Turns calls on small handle objects into changes to a drawing database held in memory. Handles
 * for the document, its model space, styles, layout and plotter share one DocState by shared_ptr,
 * so a change through one is seen by the others. A call normally passes through open_state or
 * running_state first, which refuse an empty handle, a closed drawing or an engine that has quit.
 * The engine's AppState owns the list of open documents, and each document points back to it
 * weakly, so the two do not keep each other alive. Files are touched when a drawing is opened,
 * saved, plotted or shown.
 */
#include "cad/automation/application.h"

#include "cad/automation/state.h"
#include "cad/dxf/dxf.h"
#include "cad/error.h"
#include "cad/model/geometry.h"
#include "cad/render/render.h"
#include "cad/viewer/viewer.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace cad {

using model::Drawing; using model::EntityList; using model::Record; using model::LineData; using model::CircleData; using model::ArcData; using model::EllipseData; using model::PolylineData; using model::TextData; using model::MTextData; using model::DimData; using model::InsertData;
using detail::check_finite;
using detail::check_positive;

namespace {

// One full turn in radians; AddEllipse uses it as the end parameter of a closed ellipse.
constexpr double kTwoPi = 6.28318530717958647692;

// The gate in front of the drawing data: a default-constructed handle has a null pointer and fails
// here, as does a handle whose drawing was closed through another handle. The returned reference
// stays good only while some shared_ptr holds the state, which the calling handle does for the
// length of the call.
detail::DocState& open_state(const std::shared_ptr<detail::DocState>& doc)
{
    if (!doc) throw Error("no drawing");
    doc->check_open();
    return *doc;
}

std::string quoted(const QString& s) { return "\"" + s.toStdString() + "\""; }

} // namespace

// ---- Space ----------------------------------------------------------------------------------

int Space::Count() const
{
    // Uses the live counter, not records.size(), because deleted entities keep their place in the
    // records and must not be counted.
    return int(open_state(doc_).dwg.blocks[Drawing::kModel].entities.live);
}

// Indexes count live entities only. With records alive, deleted, alive, index 1 gives the third
// record. Each call walks from the start, so a pass over the whole space is cheaper through
// Entities().
Entity Space::Item(int index) const
{
    const EntityList& l = open_state(doc_).dwg.blocks[Drawing::kModel].entities;
    // A negative index skips the walk and ends in the same error as one past the end.
    if (index >= 0) {
        int n = 0;
        for (const Record& r : l.records) {
            if (!r.alive) continue;
            if (n++ == index) return Entity(doc_, r.handle);
        }
    }
    throw Error("model space has no entity at index " + std::to_string(index));
}

// The result is a snapshot of handles, so adding or deleting entities while walking it does not
// disturb the loop. A handle whose entity is deleted in the meantime throws when it is used.
std::vector<Entity> Space::Entities() const
{
    const EntityList& l = open_state(doc_).dwg.blocks[Drawing::kModel].entities;
    std::vector<Entity> out;
    out.reserve(l.live);
    for (const Record& r : l.records)
        if (r.alive) out.push_back(Entity(doc_, r.handle));
    return out;
}

Entity Space::AddLine(const Point& start, const Point& end)
{
    detail::DocState& d = open_state(doc_);
    check_finite(start, "AddLine", "start point");
    check_finite(end, "AddLine", "end point");
    // Set only after the checks have passed, so a refused call leaves both the drawing and its
    // modified flag as they were. The other Add methods keep the same order.
    d.modified = true;
    return Entity(doc_, d.dwg.add(Drawing::kModel, LineData{start, end}));
}

Entity Space::AddCircle(const Point& center, double radius)
{
    detail::DocState& d = open_state(doc_);
    check_finite(center, "AddCircle", "centre");
    check_positive(radius, "AddCircle", "radius");
    d.modified = true;
    return Entity(doc_, d.dwg.add(Drawing::kModel, CircleData{center, radius}));
}

Entity Space::AddArc(const Point& center, double radius, double start_angle, double end_angle)
{
    detail::DocState& d = open_state(doc_);
    check_finite(center, "AddArc", "centre");
    check_positive(radius, "AddArc", "radius");
    // The angles need only be finite: they are stored as given, neither ordered nor reduced to one
    // turn.
    check_finite(start_angle, "AddArc", "start angle");
    check_finite(end_angle, "AddArc", "end angle");
    d.modified = true;
    return Entity(doc_, d.dwg.add(Drawing::kModel, ArcData{center, radius, start_angle, end_angle}));
}

Entity Space::AddEllipse(const Point& center, const Point& major_axis, double radius_ratio)
{
    detail::DocState& d = open_state(doc_);
    check_finite(center, "AddEllipse", "centre");
    check_finite(major_axis, "AddEllipse", "major axis");
    // Only x and y count towards the length, so an axis of (0, 0, 5) is refused as well.
    if (std::hypot(major_axis[0], major_axis[1]) == 0) throw Error("AddEllipse: the major axis has no length");
    check_positive(radius_ratio, "AddEllipse", "radius ratio");
    // Together with the positive check this keeps the ratio above 0 and at most 1, so the axis
    // passed in is the longer one; a ratio of exactly 1 is accepted.
    if (radius_ratio > 1) throw Error("AddEllipse: the radius ratio " + std::to_string(radius_ratio) + " is above 1");
    d.modified = true;
    // The parameters 0 to a full turn make a closed ellipse; Entity::setStartAngle and setEndAngle
    // can cut it to an arc afterwards.
    return Entity(doc_, d.dwg.add(Drawing::kModel, EllipseData{center, major_axis, radius_ratio, 0, kTwoPi}));
}

// Takes a flat list x, y, z, x, y, z and keeps only x and y for each vertex. Nine numbers are
// three vertices and become six stored numbers; seven numbers, or a single vertex, are refused.
Entity Space::AddPolyline(const PointList& vertices)
{
    detail::DocState& d = open_state(doc_);
    // The size test also rejects an empty list, which would pass the remainder test, and it makes
    // the fixed index vertices[2] further down valid.
    if (vertices.size() % 3 != 0 || vertices.size() < 6)
        throw Error("AddPolyline: " + std::to_string(vertices.size()) + " numbers are not two or more (x, y, z) vertices");
    PolylineData p;
    p.xy.reserve(vertices.size() / 3 * 2);
    for (std::size_t i = 0; i < vertices.size(); i += 3) {
        // z is checked for every vertex although only the first one is kept.
        check_finite(Point{vertices[i], vertices[i + 1], vertices[i + 2]}, "AddPolyline", "vertex");
        p.xy.push_back(vertices[i]);
        p.xy.push_back(vertices[i + 1]);
    }
    // The polyline is flat: the z of the first vertex becomes the elevation of all, and later z
    // values are dropped.
    p.elevation = vertices[2];
    d.modified = true;
    return Entity(doc_, d.dwg.add(Drawing::kModel, std::move(p)));
}

Entity Space::AddText(const QString& text, const Point& insertion, double height)
{
    detail::DocState& d = open_state(doc_);
    check_finite(insertion, "AddText", "insertion point");
    check_positive(height, "AddText", "height");
    TextData t;
    t.p = insertion;
    t.height = height;
    t.text = text;
    // The style is stored as an index taken now, so changing the active text style later does not
    // alter this text.
    t.style = d.dwg.active_text_style;
    d.modified = true;
    return Entity(doc_, d.dwg.add(Drawing::kModel, std::move(t)));
}

Entity Space::AddMText(const Point& insertion, double width, const QString& text)
{
    detail::DocState& d = open_state(doc_);
    check_finite(insertion, "AddMText", "insertion point");
    check_finite(width, "AddMText", "width");
    // Zero is a valid width. The finite check has to come first, because NaN < 0 is false and
    // would slip through here.
    if (width < 0) throw Error("AddMText: the width is negative");
    MTextData t;
    t.p = insertion;
    t.width = width;
    t.text = text;
    t.style = d.dwg.active_text_style;
    double h = d.dwg.text_styles[std::size_t(t.style)].height;
    // A style height of 0 sets no fixed height, so 2.5 is used instead; a style height of 5 gives
    // 5.
    t.height = h > 0 ? h : 2.5;
    d.modified = true;
    return Entity(doc_, d.dwg.add(Drawing::kModel, std::move(t)));
}

Entity Space::AddDimAligned(const Point& ext_line1, const Point& ext_line2, const Point& text_position)
{
    detail::DocState& d = open_state(doc_);
    check_finite(ext_line1, "AddDimAligned", "first extension line point");
    check_finite(ext_line2, "AddDimAligned", "second extension line point");
    check_finite(text_position, "AddDimAligned", "text position");
    // An aligned dimension has no rotation of its own, so 0 is stored to fill the field it shares
    // with the rotated kind.
    DimData dim{ext_line1, ext_line2, text_position, 0, d.dwg.active_dim_style};
    d.modified = true;
    // Both dimension kinds use the same DimData, so this last argument is what tells them apart:
    // true here, false in AddDimRotated.
    return Entity(doc_, d.dwg.add(Drawing::kModel, dim, true));
}

Entity Space::AddDimRotated(const Point& ext_line1, const Point& ext_line2, const Point& text_position,
                            double rotation)
{
    detail::DocState& d = open_state(doc_);
    check_finite(ext_line1, "AddDimRotated", "first extension line point");
    check_finite(ext_line2, "AddDimRotated", "second extension line point");
    check_finite(text_position, "AddDimRotated", "text position");
    check_finite(rotation, "AddDimRotated", "rotation");
    DimData dim{ext_line1, ext_line2, text_position, rotation, d.dwg.active_dim_style};
    d.modified = true;
    return Entity(doc_, d.dwg.add(Drawing::kModel, dim, false));
}

Entity Space::InsertBlock(const Point& insertion, const QString& name, double x_scale, double y_scale,
                          double z_scale, double rotation)
{
    detail::DocState& d = open_state(doc_);
    check_finite(insertion, "InsertBlock", "insertion point");
    // The scales must be above zero, so a mirrored insert, which needs a negative scale, cannot be
    // made here.
    check_positive(x_scale, "InsertBlock", "X scale");
    check_positive(y_scale, "InsertBlock", "Y scale");
    check_positive(z_scale, "InsertBlock", "Z scale");
    check_finite(rotation, "InsertBlock", "rotation");
    int b = d.dwg.find_block(name);
    // Model and paper space sit in the same block table as named blocks, so a lookup can find
    // them; they are refused because they are not insertable, with the same error as a name that
    // does not exist.
    if (b < 0 || b == Drawing::kModel || b == Drawing::kPaper)
        throw Error(ErrorKind::MissingBlock, name, "InsertBlock: unknown block " + quoted(name));
    d.modified = true;
    return Entity(doc_, d.dwg.add(Drawing::kModel, InsertData{b, insertion, x_scale, y_scale, z_scale, rotation}));
}

// ---- Dimension styles -----------------------------------------------------------------------

QString DimStyle::Name() const { return name_; }

int DimStyleTable::Count() const { return int(open_state(doc_).dwg.dim_styles.size()); }

DimStyle DimStyleTable::Item(const QString& name) const
{
    int i = open_state(doc_).dwg.find_dim_style(name);
    if (i < 0) throw Error(ErrorKind::MissingDimStyle, name, "unknown dimension style " + quoted(name));
    // The handle carries the name as the table spells it, not the caller's argument, and no index;
    // setActiveDimStyle looks the name up again.
    return DimStyle(doc_, doc_->dwg.dim_styles[std::size_t(i)].name);
}

QStringList DimStyleTable::Names() const
{
    QStringList out;
    for (const model::DimStyle& s : open_state(doc_).dwg.dim_styles) out << s.name;
    return out;
}

// ---- Layout and plot ------------------------------------------------------------------------

QString Layout::ConfigName() const { return open_state(doc_).dwg.plot.config_name; }
void Layout::setConfigName(const QString& name) { open_state(doc_).dwg.plot.config_name = name; }
QString Layout::StyleSheet() const { return open_state(doc_).dwg.plot.style_sheet; }
void Layout::setStyleSheet(const QString& name) { open_state(doc_).dwg.plot.style_sheet = name; }
bool Layout::PlotWithLineweights() const { return open_state(doc_).dwg.plot.with_lineweights; }
void Layout::setPlotWithLineweights(bool on) { open_state(doc_).dwg.plot.with_lineweights = on; }
int Layout::PlotRotation() const { return open_state(doc_).dwg.plot.rotation; }
void Layout::setPlotRotation(int quarter_turns)
{
    // The drawing is checked before the value, so a closed drawing is reported as such even when
    // the argument is wrong too.
    detail::DocState& d = open_state(doc_);
    if (quarter_turns < 0 || quarter_turns > 3)
        throw Error("PlotRotation: " + std::to_string(quarter_turns) + " is not 0, 1, 2 or 3");
    d.dwg.plot.rotation = quarter_turns;
}
int Layout::PlotType() const { return open_state(doc_).dwg.plot.type; }
void Layout::setPlotType(int type)
{
    detail::DocState& d = open_state(doc_);
    if (type < 0 || type > 5) throw Error("PlotType: " + std::to_string(type) + " is not a plot type (0 to 5)");
    d.dwg.plot.type = type;
}
bool Layout::CenterPlot() const { return open_state(doc_).dwg.plot.center; }
void Layout::setCenterPlot(bool on) { open_state(doc_).dwg.plot.center = on; }

// Only a cad::Error from the plot becomes false plus a cause. An empty or closed drawing still
// throws, since open_state runs before the try, and exceptions of other types pass through. On
// success `why` is left untouched, so the caller should test the result and not the string.
bool Plotter::PlotToFile(const QString& path, QString* why)
{
    const Drawing& dwg = open_state(doc_).dwg;
    try {
        // A relative path is resolved against the current directory of the process.
        render::plot_pdf(dwg, QFileInfo(path).absoluteFilePath());
        return true;
    } catch (const Error& e) {
        if (why)
            *why = QString::fromUtf8(e.what());
        return false;
    }
}

// ---- Document -------------------------------------------------------------------------------

QString Document::Name() const { return QFileInfo(open_state(doc_).path).fileName(); }
QString Document::FullName() const { return open_state(doc_).path; }
// The state is checked before the handle is handed out, so the error appears here and not at the
// first use of the space.
Space Document::ModelSpace() const { open_state(doc_); return Space(doc_); }
DimStyleTable Document::DimStyles() const { open_state(doc_); return DimStyleTable(doc_); }

DimStyle Document::ActiveDimStyle() const
{
    const Drawing& d = open_state(doc_).dwg;
    return DimStyle(doc_, d.dim_styles[std::size_t(d.active_dim_style)].name);
}

void Document::setActiveDimStyle(const DimStyle& style)
{
    detail::DocState& d = open_state(doc_);
    // Styles are matched by name, so a handle from another drawing could silently pick a style of
    // the same name here; comparing the owners prevents that.
    if (style.doc_ != doc_) throw Error("the dimension style " + quoted(style.name_) + " belongs to another drawing");
    int i = d.dwg.find_dim_style(style.name_);
    // The name is looked up afresh because the handle holds no position in the table.
    if (i < 0) throw Error(ErrorKind::MissingDimStyle, style.name_, "unknown dimension style " + quoted(style.name_));
    d.dwg.active_dim_style = i;
    d.modified = true;
}

void Document::SendCommand(const QString& command)
{
    detail::DocState& d = open_state(doc_);
    if (command != QLatin1String("Z\nE\n")) {
        QString shown = command;
        // Line feeds are shown as a visible \n, so the rejected command stays on one line of the
        // message.
        shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        throw Error("unknown command string " + quoted(shown));
    }
    // The view is part of the drawing data, so zooming counts as a change that Close(true) will
    // save.
    d.dwg.view = extents(d.dwg);
    d.modified = true;
}

// Changes nothing; it only reports an empty or closed drawing.
void Document::Regen(bool) { open_state(doc_); }

void Document::SaveAs(const QString& path)
{
    detail::DocState& d = open_state(doc_);
    QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Saving comes before the two assignments: if it throws, the drawing keeps its old path and
    // stays marked as modified.
    dxf::save_dxf(d.dwg, full);
    d.path = full;
    d.modified = false;
}

namespace {

// Marks the shared state closed, which stops all handles to it at once, then drops it from the
// engine's list. The memory goes when the last handle does.
void detach(const std::shared_ptr<detail::DocState>& doc)
{
    doc->closed = true;
    // The engine may already be gone while a document handle lives on; then there is no list to
    // clean.
    if (std::shared_ptr<detail::AppState> app = doc->app.lock()) {
        auto& v = app->docs;
        v.erase(std::remove(v.begin(), v.end(), doc), v.end());
    }
}

} // namespace

void Document::Close()
{
    open_state(doc_);
    detach(doc_);
}

// A failed save throws before detach, so the drawing stays open with its changes. An unchanged
// drawing closes without writing, even if it has no path.
void Document::Close(bool save_changes)
{
    detail::DocState& d = open_state(doc_);
    if (save_changes && d.modified) {
        if (d.path.isEmpty()) throw Error("Close: the drawing has no file to save to");
        dxf::save_dxf(d.dwg, d.path);
        d.modified = false;
    }
    detach(doc_);
}

Layout Document::ActiveLayout() const { open_state(doc_); return Layout(doc_); }
Plotter Document::Plot() const { open_state(doc_); return Plotter(doc_); }

void Document::Show() const
{
    const detail::DocState& d = open_state(doc_);
    // A file must exist at the path, but it is not what gets displayed: the viewer receives the
    // drawing as it is in memory, unsaved changes included.
    if (d.path.isEmpty() || !QFileInfo::exists(d.path))
        throw Error("Show: the drawing " + quoted(d.path) + " has no file");
    try {
        // The viewer gets its own const copy, because the caller may go on editing or close the
        // drawing while the window is open.
        viewer::show_from_any_thread(d.path, std::make_shared<const Drawing>(d.dwg));
    } catch (const Error& e) {
        throw Error(std::string("Show: ") + e.what());
    }
}

// The reference points into the shared state, so it must not outlive the last handle to this
// drawing. Closing is checked only at this call, not when the reference is used later.
const model::Drawing& Document::Database() const { return open_state(doc_).dwg; }

// ---- Documents and application ----------------------------------------------------------------

namespace {

// The running instance of each thread lives until it quits, like a running application.
thread_local std::shared_ptr<detail::AppState> t_running;

// Counterpart of open_state for the engine: refuses a null pointer and an instance that has quit.
detail::AppState& running_state(const std::shared_ptr<detail::AppState>& app)
{
    if (!app) throw Error("no CAD application");
    app->check_running();
    return *app;
}

} // namespace

int DocumentList::Count() const { return int(running_state(app_).docs.size()); }

Document DocumentList::Item(int index) const
{
    detail::AppState& a = running_state(app_);
    if (index < 0 || index >= int(a.docs.size())) throw Error("no document at index " + std::to_string(index));
    return Document(a.docs[std::size_t(index)]);
}

std::vector<Document> DocumentList::Documents() const
{
    std::vector<Document> out;
    for (const auto& d : running_state(app_).docs) out.push_back(Document(d));
    return out;
}

// Each call loads a separate copy: opening the same path twice gives two documents that do not
// compare equal and do not see each other's changes.
Document DocumentList::Open(const QString& path)
{
    detail::AppState& a = running_state(app_);
    QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    auto doc = std::make_shared<detail::DocState>();
    // Loading runs before the document joins the list, so a file that fails to load leaves no
    // trace there.
    doc->dwg = dxf::load_dxf(full);
    doc->path = full;
    doc->app = app_;
    a.docs.push_back(doc);
    return Document(doc);
}

Document DocumentList::Add()
{
    detail::AppState& a = running_state(app_);
    auto doc = std::make_shared<detail::DocState>();
    doc->app = app_;
    a.docs.push_back(doc);
    return Document(doc);
}

Application Application::GetActiveObject()
{
    std::shared_ptr<detail::AppState> app = t_running;
    // The quit flag is tested too, because Quit clears only the pointer of the thread it runs on;
    // an instance ended from another thread is still stored here.
    if (!app || app->quit) throw Error("no CAD application is running on this thread");
    return Application(app);
}

// Replaces the thread's running instance without quitting it. The former one lives on while an
// Application or DocumentList handle holds it; its documents do not keep it alive, but remain
// usable through their own handles.
Application Application::Create()
{
    auto app = std::make_shared<detail::AppState>();
    t_running = app;
    return Application(app);
}

Application Application::Connect()
{
    std::shared_ptr<detail::AppState> app = t_running;
    if (app && !app->quit) return Application(app);
    return Create();
}

bool Application::Visible() const { return running_state(app_).visible; }
void Application::setVisible(bool visible) { running_state(app_).visible = visible; }
DocumentList Application::Documents() const { running_state(app_); return DocumentList(app_); }
// Returns at once and does not check whether the instance is still running.
void Application::Wait(double) const {}

// After this, handles to the documents and to this instance throw on use, because the flags sit in
// the shared states. A second Quit throws as well.
void Application::Quit()
{
    detail::AppState& a = running_state(app_);
    // The copied vector holds the same pointers, so the flags reach the real documents.
    for (const auto& d : std::vector(a.docs)) d->closed = true;
    a.docs.clear();
    a.quit = true;
    // This thread may have created a newer instance since; only the one that is quitting may be
    // cleared.
    if (t_running == app_) t_running.reset();
}

} // namespace cad
