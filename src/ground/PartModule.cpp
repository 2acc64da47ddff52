/*
 * Turns a module's file name and a function's name into an address, looking in the folder this
 * code itself was loaded from. An unknown folder, a missing file, a failed load and a missing
 * function all leave entry() as PartUnavailable.
 */
#include "PartModule.h"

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

void* PartModule::entry(const char* fileName, const char* entryName)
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
    // With an error code given, a failed look throws nothing and counts as not installed.
    if (!std::filesystem::exists(file, failed))
        throw cannot(
            QStringLiteral("it is not installed in %1").arg(QString::fromStdString(folder.string())));
    // Loading the same file again hands back the module already loaded.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds all functions while loading, so an unresolved one is reported here instead of
    // at its first call.
    if (!module)
        throw cannot(QString::fromLocal8Bit(dlerror()));
    void* found = dlsym(module, entryName);
    if (!found)
        throw cannot(QStringLiteral("%1 is not in it").arg(QString::fromLatin1(entryName)));
    return found;
}
