#pragma once
// The embedded CAD engine: what the drawing threads call in place of an outside CAD application.
//
// Usage, on the drawing thread (every object below belongs to that thread only):
//
//     cad::Application acad = cad::Application::Connect();   // this thread's own instance
//     acad.setVisible(true);
//     acad.Wait(8);                                           // pacing wait: returns at once
//     for (cad::Document d : acad.Documents().Documents()) d.Close(false);
//     cad::Document doc = acad.Documents().Open(QDir::current().absoluteFilePath("korpe/c - COPY.dxf"));
//     cad::Space model_space = doc.ModelSpace();
//     doc.setActiveDimStyle(doc.DimStyles().Item("wq1-40"));
//     cad::Entity line = model_space.AddLine({-500, 0, 0}, {500, 0, 0});
//     line.setLayer("设备轮廓线");                             // unknown layer: cad::Error
//     cad::Entity t = model_space.AddMText({20, 165, 0}, 0, "1");
//     t.setHeight(130);
//     t.setLayer("文本");
//     cad::cad_scaling(model_space, 40, {0, 0, 0});
//     doc.SendCommand("Z\nE\n");
//     doc.SaveAs(path);                                       // DXF, atomically
//     doc.Close();
//     acad.Quit();
//
// Every failure throws cad::Error with a message naming what is at fault; the road catches it,
// calls Application::GetActiveObject() (or keeps its handle) and quits. Points are
// cad::Point {x, y, z}; point lists are flat std::vector<double>; angles are radians.

#include "cad/automation/application.h"
#include "cad/error.h"
#include "cad/routines.h"
