#include "FontWarmUp.h"
#include "core/program/CommandLine.h"
#include "ground/LocalTimeZone.h"

#include <QCoreApplication>
#include <QLibrary>

#include <clocale>

#include <cstdio>
#include <filesystem>

namespace {
using RunViewer = int (*)(int, char**);

// Beside the program in a build folder; in the package's own library folder once installed.
RunViewer loadWindow()
{
    const char* const Module = "qvl-battery-viewer-window.so";
    std::error_code failed;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    // Never a module found by a relative name: only the program's own folders are looked in.
    if (failed || !program.is_absolute()) {
        std::fprintf(stderr,
                     "qvl-battery-viewer: the window cannot be loaded: the program's folder is unknown\n");
        return nullptr;
    }
    const std::filesystem::path folder = program.parent_path();
    QString why;
    for (const std::filesystem::path& candidate :
         {folder / Module, folder / QVL_INSTALLED_WINDOW_DIR / Module}) {
        if (!std::filesystem::exists(candidate, failed))
            continue;
        // Bound at once and never unloaded, as the part modules are.
        QLibrary module(QString::fromStdString(candidate.string()));
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
        if (!module.load()) {
            why = module.errorString();
            continue;
        }
        if (auto run = reinterpret_cast<RunViewer>(module.resolve("qvlRunViewer")))
            return run;
        why = QString::fromStdString(candidate.string()) + QStringLiteral(": no viewer in it");
    }
    if (why.isEmpty())
        why = QStringLiteral("%1 is not installed beside the program").arg(QString::fromLatin1(Module));
    std::fprintf(stderr, "qvl-battery-viewer: the window cannot be loaded: %s\n", qPrintable(why));
    return nullptr;
}
} // namespace

int main(int argc, char* argv[])
{
    readLocalTimeZoneOnce();
    QStringList rawArguments;
    for (int i = 0; i < argc; ++i)
        rawArguments << QString::fromLocal8Bit(argv[i]);
    if (CommandLine::asksForTextOnly(rawArguments)) {
        // No window, so no display and no GUI library are needed.
        const QCoreApplication textOnly(argc, argv);
        return CommandLine(QCoreApplication::arguments()).print();
    }
    // As the application object will; fontconfig, read beside the loading, sees the same.
    std::setlocale(LC_ALL, "");
    FontWarmUp fonts;
    const RunViewer run = loadWindow();
    fonts.wait();
    return run ? run(argc, argv) : 1;
}
