#include "FontWarmUp.h"
#include "core/program/CommandLine.h"
#include "ground/LocalTimeZone.h"

#include <QCoreApplication>

#include <clocale>

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <string>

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
    std::string why;
    for (const std::filesystem::path& candidate :
         {folder / Module, folder / QVL_INSTALLED_WINDOW_DIR / Module}) {
        if (!std::filesystem::exists(candidate, failed))
            continue;
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            why = dlerror();
            continue;
        }
        if (auto run = reinterpret_cast<RunViewer>(dlsym(module, "qvlRunViewer")))
            return run;
        why = candidate.string() + ": no viewer in it";
    }
    std::fprintf(stderr, "qvl-battery-viewer: the window cannot be loaded: %s\n",
                 why.empty() ? (std::string(Module) + " is not installed beside the program").c_str()
                             : why.c_str());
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
