#include "PartModule.h"

#include <QLibrary>
#include <QString>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>

namespace {
// The address of this function leads to the loaded object that holds it. An empty path means the
// folder is unknown, which entry() must check before it joins a file name.
std::filesystem::path ownFolder()
{
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<const void*>(&ownFolder), &info, reinterpret_cast<void**>(&object),
                RTLD_DL_LINKMAP) == 0 ||
        !object)
        return {};
    std::error_code failed;
    // The main program has no name of its own there (only what it was started
    // as, perhaps relative); /proc knows its real place.
    const std::filesystem::path file = object->l_name && *object->l_name
                                           ? std::filesystem::canonical(object->l_name, failed)
                                           : std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed || !file.is_absolute() ? std::filesystem::path() : file.parent_path();
}
} // namespace

QFunctionPointer PartModule::entry(const char* fileName, const char* entryName)
{
    const auto cannot = [&](const QString& why) {
        return PartUnavailable(QStringLiteral("The program's part %1 cannot be loaded: %2")
                                   .arg(QString::fromLocal8Bit(fileName), why));
    };
    const std::filesystem::path folder = ownFolder();
    if (folder.empty())
        throw cannot(QStringLiteral("the program's folder is unknown"));
    const std::filesystem::path file = folder / fileName;
    std::error_code failed;
    if (!std::filesystem::exists(file, failed))
        throw cannot(
            QStringLiteral("it is not installed in %1").arg(QString::fromStdString(folder.string())));
    // Loading the same file again hands back the module already loaded. Its
    // symbols are all bound now. It is never unloaded: without the hint Qt
    // unloads it in its own clean-up at exit, while others may still call it.
    QLibrary module(QString::fromStdString(file.string()));
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (!module.load())
        throw cannot(module.errorString());
    const QFunctionPointer found = module.resolve(entryName);
    if (!found)
        throw cannot(QStringLiteral("%1 is not in it").arg(QString::fromLatin1(entryName)));
    return found;
}
