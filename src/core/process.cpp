#include "core/process.h"

#include <QCoreApplication>
#include <cstdlib>

namespace core {

void end_process(int status)
{
    if (status == 0 && QCoreApplication::instance())
        QCoreApplication::exit(0);
    else
        std::exit(status);
}

} // namespace core
