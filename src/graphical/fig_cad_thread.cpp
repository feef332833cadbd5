#include "graphical/fig_cad_thread.h"

namespace graphical {

QPointer<FigCADThread> figCADthread;

QString fig_pdf_path(const QString& fig_path)
{
    QString pdf = fig_path;
    pdf.replace(QStringLiteral(".dxf"), QStringLiteral(".pdf"));
    return pdf;
}

FigCADThread::FigCADThread(FigDrawingValues fig_solution, QString pdf_path, bool if_print)
    : QThread(nullptr), fig_solution(std::move(fig_solution)), pdf_path(std::move(pdf_path)),
      if_print(if_print)
{
}

void FigCADThread::run()
{
    emit fig_start();
    fig_draw(fig_solution, pdf_path, if_print);
}

bool FigCADThread::fig_draw(const FigDrawingValues&, const QString&, bool)
{
    emit fig_failed();
    return false;
}

} // namespace graphical
