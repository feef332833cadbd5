#pragma once
// A desktop of the test's own: XDG folders that name no program for any type until the test adds
// one, and a display name, so the desktop's tools (xdg-mime, xdg-open) answer from these folders
// and from nothing of the machine's. A program added here only writes down the files it is given.
// The environment is restored when the stub goes.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace stub_desktop {

class StubDesktop {
public:
    StubDesktop()
    {
        const QString root = dir_.path();
        for (const char* sub : {"config", "data/applications", "none"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        set("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
        set("XDG_CONFIG_DIRS", root + QStringLiteral("/none"));
        set("XDG_DATA_HOME", root + QStringLiteral("/data"));
        set("XDG_DATA_DIRS", root + QStringLiteral("/none"));
        // A generic desktop with a display: the opener then goes by the folders above.
        set("DISPLAY", QStringLiteral(":99"));
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY", "BROWSER"})
            set(name, std::nullopt);
    }

    ~StubDesktop()
    {
        for (auto it = saved_.cbegin(); it != saved_.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

    StubDesktop(const StubDesktop&) = delete;
    StubDesktop& operator=(const StubDesktop&) = delete;

    // The type the desktop gives the file at `path`.
    static QString type_of(const QString& path)
    {
        QProcess p;
        p.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), path});
        p.waitForFinished(10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).section(QLatin1Char(';'), 0, 0).trimmed();
    }

    // Makes a program that writes down each file it gets the desktop's choice for `type`, and
    // ends with `status`. Not `installed`: the desktop's entry stays, but the program it names is
    // gone.
    void add_program(const QString& type, bool installed = true, int status = 0)
    {
        const QString root = dir_.path();
        const QString script = root + (installed ? QStringLiteral("/stub-viewer") : QStringLiteral("/removed-viewer"));
        QFile s(script);
        s.open(QIODevice::WriteOnly);
        s.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1/opened'\nexit %2\n").arg(root).arg(status).toUtf8());
        s.close();
        s.setPermissions(s.permissions() | QFile::ExeOwner | QFile::ExeUser);
        if (!installed)
            s.remove();
        QFile entry(root + QStringLiteral("/data/applications/stub-viewer.desktop"));
        entry.open(QIODevice::WriteOnly);
        entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Stub viewer\nExec=%1 %f\nMimeType=%2;\n")
                        .arg(script, type)
                        .toUtf8());
        QFile list(root + QStringLiteral("/config/mimeapps.list"));
        list.open(QIODevice::Append);
        if (list.size() == 0)
            list.write("[Default Applications]\n");
        list.write((type + QStringLiteral("=stub-viewer.desktop\n")).toUtf8());
    }

    // Puts an opener in front of the desktop's own that only writes down what it is asked to open.
    void stub_opener() { stub_tool(QStringLiteral("xdg-open"), QString()); }

    // Puts a script `name` in front of the desktop's own tool: it writes down its arguments in the
    // list the stub opener keeps (launched), then runs `body` (sh; "%1" there is the stub's folder).
    void stub_tool(const QString& name, const QString& body)
    {
        const QString bin = dir_.path() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        QFile s(bin + QLatin1Char('/') + name);
        s.open(QIODevice::WriteOnly);
        QString script = QStringLiteral("#!/bin/sh\n");
        if (name == QLatin1String("xdg-open"))
            script += QStringLiteral("printf '%s\\n' \"$@\" >> '%1/launched'\n");
        script += body + QLatin1Char('\n');
        s.write(script.replace(QStringLiteral("%1"), dir_.path()).toUtf8());
        s.close();
        s.setPermissions(s.permissions() | QFile::ExeOwner | QFile::ExeUser);
        if (!qEnvironmentVariable("PATH").startsWith(bin + QLatin1Char(':')))
            set("PATH", bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    }

    // The stub's folder, where stub tools may leave what they want the test to see.
    QString path() const { return dir_.path(); }

    // What the stub opener was asked to open.
    QStringList launched() const { return lines(QStringLiteral("/launched")); }

    // The files the stub programs were given, in order.
    QStringList opened() const { return lines(QStringLiteral("/opened")); }

private:
    QStringList lines(const QString& name) const
    {
        QFile f(dir_.path() + name);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void set(const char* name, const std::optional<QString>& value)
    {
        if (!saved_.contains(name))
            saved_.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }

    QTemporaryDir dir_;
    QMap<QByteArray, std::optional<QByteArray>> saved_;
};

} // namespace stub_desktop
