#pragma once
// What the automation handles point to: one engine instance per thread, its open drawings.

#include "cad/automation/entity.h"
#include "cad/model/drawing.h"

#include <QString>
#include <memory>
#include <vector>

namespace cad::detail {

struct AppState;

struct DocState {
    model::Drawing dwg;
    QString path;            // absolute; empty for a new drawing never saved
    bool closed = false;
    bool modified = false;
    std::weak_ptr<AppState> app;

    void check_open() const;
    // The live entity of that id; an error naming it when it was deleted or never existed.
    model::Locator locate(std::uint64_t id) const;
};

struct AppState {
    std::vector<std::shared_ptr<DocState>> docs;
    bool visible = false;
    bool quit = false;
    void check_running() const;
};

// Checks for the numbers handed in by callers.
void check_finite(const Point& p, const char* call, const char* what);
void check_finite(double v, const char* call, const char* what);
void check_positive(double v, const char* call, const char* what);

} // namespace cad::detail
