#include "PartModule.h"

#include "AppError.h"

#include <QString>
#include <dlfcn.h>
#include <filesystem>

namespace {
std::filesystem::path ownFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code failed;
    // The main program is named as it was started; /proc knows its real place.
    std::filesystem::path file = std::filesystem::canonical(info.dli_fname, failed);
    if (failed)
        file = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed || !file.is_absolute() ? std::filesystem::path() : file.parent_path();
}
} // namespace

void* PartModule::entry(const char* fileName, const char* entryName)
{
    const auto cannot = [&](const QString& why) {
        return AppError(QStringLiteral("The program's part %1 cannot be loaded: %2")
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
    // Loading the same file again hands back the module already loaded.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        throw cannot(QString::fromLocal8Bit(dlerror()));
    void* found = dlsym(module, entryName);
    if (!found)
        throw cannot(QStringLiteral("%1 is not in it").arg(QString::fromLatin1(entryName)));
    return found;
}
