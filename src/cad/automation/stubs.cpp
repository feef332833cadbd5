// Placeholder bodies until the engine lands.
#include "cad/cad.h"
namespace cad {
namespace detail { struct DocState {}; struct AppState {}; }
// Each body below is only a call to this, so any call ends in cad::Error, the type cad.h tells
// callers to catch. [[noreturn]] tells the compiler that control does not come back, so functions
// with a result need no return statement and no made-up value.
[[noreturn]] static void ni() { throw Error("not implemented"); }
QString Entity::EntityName() const { ni(); }
std::uint64_t Entity::ObjectID() const { ni(); }
QString Entity::Layer() const { ni(); }
int Entity::Color() const { ni(); }
// Setters throw as well instead of ignoring the value, so a caller cannot go on believing that the
// change was stored.
void Entity::setColor(int index) { ni(); }
QString Entity::Name() const { ni(); }
QString Entity::TextString() const { ni(); }
void Entity::setTextString(const QString& text) { ni(); }
double Entity::Height() const { ni(); }
void Entity::setHeight(double height) { ni(); }
void Entity::setStartAngle(double radians) { ni(); }
void Entity::setEndAngle(double radians) { ni(); }
double Entity::YScaleFactor() const { ni(); }
double Entity::ZScaleFactor() const { ni(); }
Point Entity::ExtLine2Point() const { ni(); }
double Entity::Measurement() const { ni(); }
void Entity::ScaleEntity(const Point& base, double factor) { ni(); }
std::vector<Entity> Entity::Explode() { ni(); }
void Entity::Delete() { ni(); }
// Throws rather than returning 0, which a caller would take for an empty drawing.
int Space::Count() const { ni(); }
Entity Space::Item(int index) const { ni(); }
// A range-for over this list throws while the list is being fetched, before its first pass.
std::vector<Entity> Space::Entities() const { ni(); }
Entity Space::AddLine(const Point& start, const Point& end) { ni(); }
Entity Space::AddCircle(const Point& center, double radius) { ni(); }
Entity Space::AddArc(const Point& center, double radius, double start_angle, double end_angle) { ni(); }
Entity Space::AddEllipse(const Point& center, const Point& major_axis, double radius_ratio) { ni(); }
Entity Space::AddPolyline(const PointList& vertices) { ni(); }
Entity Space::AddText(const QString& text, const Point& insertion, double height) { ni(); }
Entity Space::AddMText(const Point& insertion, double width, const QString& text) { ni(); }
Entity Space::AddDimAligned(const Point& ext_line1, const Point& ext_line2, const Point& text_position) { ni(); }
QString DimStyle::Name() const { ni(); }
int DimStyleTable::Count() const { ni(); }
DimStyle DimStyleTable::Item(const QString& name) const { ni(); }
QStringList DimStyleTable::Names() const { ni(); }
QString Layout::ConfigName() const { ni(); }
void Layout::setConfigName(const QString& name) { ni(); }
QString Layout::StyleSheet() const { ni(); }
void Layout::setStyleSheet(const QString& name) { ni(); }
bool Layout::PlotWithLineweights() const { ni(); }
void Layout::setPlotWithLineweights(bool on) { ni(); }
int Layout::PlotRotation() const { ni(); }
int Layout::PlotType() const { ni(); }
bool Layout::CenterPlot() const { ni(); }
void Layout::setCenterPlot(bool on) { ni(); }
// The failure arrives as an exception and not as false, so testing the result alone does not catch
// it.
bool Plotter::PlotToFile(const QString& path) { ni(); }
Space Document::ModelSpace() const { ni(); }
DimStyleTable Document::DimStyles() const { ni(); }
DimStyle Document::ActiveDimStyle() const { ni(); }
void Document::setActiveDimStyle(const DimStyle& style) { ni(); }
void Document::SendCommand(const QString& command) { ni(); }
void Document::Regen(bool all_viewports) { ni(); }
void Document::SaveAs(const QString& path) { ni(); }
// Both overloads throw, with or without the flag. A call made while handling another Error needs
// its own try block, or the new exception replaces the first.
void Document::Close() { ni(); }
void Document::Close(bool save_changes) { ni(); }
Layout Document::ActiveLayout() const { ni(); }
Plotter Document::Plot() const { ni(); }
void Document::Show() const { ni(); }
// Returns a reference, and throwing means no Drawing has to exist for it to refer to.
const model::Drawing& Document::Database() const { ni(); }
int DocumentList::Count() const { ni(); }
Document DocumentList::Item(int index) const { ni(); }
std::vector<Document> DocumentList::Documents() const { ni(); }
Document DocumentList::Open(const QString& path) { ni(); }
Document DocumentList::Add() { ni(); }
Application Application::GetActiveObject() { ni(); }
Application Application::Create() { ni(); }
// The usage in cad.h starts with this call, so a thread that follows it gets the Error here,
// before it holds an Application.
Application Application::Connect() { ni(); }
bool Application::Visible() const { ni(); }
DocumentList Application::Documents() const { ni(); }
// Throws at once and does not sleep, whatever the number of seconds.
void Application::Wait(double seconds) const { ni(); }
void Application::Quit() { ni(); }
// Free functions of namespace cad, not members. They take the Space or Document by value, which
// copies the handle and not the drawing.
void cad_scaling(Space, int, const Point&) { ni(); }
void replace_text_in_cad(Document, const QString&, const QString&) { ni(); }

Entity Space::AddDimRotated(const Point&, const Point&, const Point&, double) { ni(); }
Entity Space::InsertBlock(const Point&, const QString&, double, double, double, double) { ni(); }
}
