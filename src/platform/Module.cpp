#include "Module.h"

#include "ProgramFolder.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <vector>

namespace platform {

namespace {

// Where modules are looked for: the executable's own folder (the program folder, or the build
// folder of the program), then the folders the dynamic loader would search for a library of the
// executable, its run path among them (the tests' leads to the build folder of the program). The
// loader is asked for the executable's own path, since a dlopen by bare name searches the run path of
// whichever object calls it, and tools that stand between (a sanitizer's interceptor) change that.
// The program itself has no run path: each folder of one is searched for every library the program
// needs at every start.
QList<QByteArray> ModuleFolders()
{
    QList<QByteArray> folders;
    const QString executable = ExecutablePath();
    if (const qsizetype slash = executable.lastIndexOf(u'/'); slash >= 0)
        folders << QFile::encodeName(executable.left(qMax<qsizetype>(slash, 1)));
    void* self = ::dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    if (!self)
        return folders;
    Dl_serinfo size {};
    if (::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::vector<char> buffer(size.dls_size);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *info = size; // the sizes, as the loader asks them back
        if (::dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                folders << QByteArray(info->dls_serpath[i].dls_name);
        }
    }
    ::dlclose(self);
    return folders;
}

} // namespace

void* ModuleSymbol(const char* name, const char* symbol, QString* error)
{
    // dlerror's text belongs to the thread, but two threads loading at once could still see each
    // other's reason without this.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const QByteArray file = QByteArray("lib") + name + ".so";
    void* module = nullptr;
    QByteArray reason = file + ": not found";
    for (const QByteArray& folder : ModuleFolders()) {
        const QByteArray path = folder + '/' + file;
        module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (module)
            break;
        // A module that is there but cannot be loaded says why; a folder without it says nothing.
        if (const char* failed = ::dlerror(); failed && !QByteArray(failed).contains("No such file"))
            reason = failed;
    }
    void* address = module ? ::dlsym(module, symbol) : nullptr;
    if (module && !address) {
        const char* failed = ::dlerror();
        reason = failed ? QByteArray(failed) : file + ": " + symbol;
    }
    if (!address && error)
        *error = QString::fromLocal8Bit(reason);
    return address;
}

} // namespace platform
