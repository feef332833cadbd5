// Writes the program's icon in the icon theme's sizes: tesmorak_icons <picture> <theme folder> <size>...
// Each size goes to <theme folder>/<size>x<size>/apps/tesmorak.png. Pictures are only scaled down.
#include "core/save_file.h"

#include <QDir>
#include <QImage>
#include <cstdio>

// Sizes are handled in argument order and the first bad one ends the run with 1, leaving the icons
// already written in place; wrong usage returns 2.
int main(int argc, char** argv)
{
    core::take_file_size_limit_as_failure();
    if (argc < 4) {
        std::fprintf(stderr, "usage: tesmorak_icons <picture> <theme folder> <size>...\n");
        return 2;
    }
    const QImage source(QString::fromLocal8Bit(argv[1]));
    if (source.isNull()) {
        std::fprintf(stderr, "tesmorak_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    // One 32-bit format with alpha for every source, so a palette picture keeps its transparency
    // through scaling.
    const QImage square = source.convertToFormat(QImage::Format_ARGB32);
    for (int i = 3; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        // Text that is no number becomes 0 and is refused here too. With a 256x256 picture, 256
        // passes and 512 fails.
        if (size <= 0 || size > square.width() || size > square.height()) {
            std::fprintf(stderr, "tesmorak_icons: %s is no size below the picture's %dx%d\n", argv[i],
                         square.width(), square.height());
            return 1;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        const QString file = folder + QStringLiteral("/tesmorak.png");
        // Each size is scaled from the full picture, not from the previous result, so losses don't
        // add up.
        const QImage scaled = size == square.width() && size == square.height()
                                  ? square
                                  : square.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The folder must come first, since save() creates none; mkpath also succeeds if it
        // exists.
        if (!QDir().mkpath(folder) || !scaled.save(file, "PNG")) {
            std::fprintf(stderr, "tesmorak_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
