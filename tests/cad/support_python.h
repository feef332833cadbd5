#pragma once
// Runs Debian's Python (where ezdxf lives) on a script, for independent checks of our files.

#include <QJsonDocument>
#include <QString>
#include <QStringList>

struct PythonRun {
    int exit_code = -1;
    QByteArray out;
    QString err;
    QJsonDocument json() const { return QJsonDocument::fromJson(out); }
};

PythonRun run_python(const QString& script, const QStringList& args = {});

// Opens a DXF with ezdxf and audits it: the JSON holds "errors" and "fixes" (message lists).
inline const char* kAuditPy = R"(
import sys, json, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print(json.dumps({"errors": [e.message for e in a.errors], "fixes": [f.message for f in a.fixes]}))
)";
