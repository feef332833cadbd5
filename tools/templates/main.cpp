// Writes one drawing template: tesmorak_templates <kind> <output.dxf>.

#include "cad/dxf/dxf.h"
#include "cad/error.h"
#include "core/save_file.h"

#include <QString>
#include <cstdio>
#include <functional>
#include <map>

namespace templates {
cad::model::Drawing condition_template();
cad::model::Drawing fig_template();
cad::model::Drawing tray_template();
}

int main(int argc, char** argv)
{
    core::take_file_size_limit_as_failure();
    // Further templates ("c-tb.dxf", "fig.dxf") join here with their builders.
    const std::map<std::string, std::function<cad::model::Drawing()>> kinds = {
        {"condition", templates::condition_template},
        {"fig", templates::fig_template},
        {"tray", templates::tray_template},
    };
    // The argument count is tested first, so argv[1] is looked up only when it was given. Passing
    // this check also means kinds.at below finds its entry.
    if (argc != 3 || !kinds.count(argv[1])) {
        std::fprintf(stderr, "usage: tesmorak_templates <kind> <output.dxf>; kinds:");
        for (const auto& [name, build] : kinds) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    try {
        // The builder finishes the whole drawing before save_dxf is called, and both run inside
        // the try, so a std::exception from either ends in exit code 1. A usage error gives 2.
        cad::dxf::save_dxf(kinds.at(argv[1])(), QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tesmorak_templates: %s\n", e.what());
        return 1;
    }
    return 0;
}
