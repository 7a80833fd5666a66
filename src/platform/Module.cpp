#include "Module.h"

#include <QByteArray>
#include <QList>

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <vector>

namespace platform {

namespace {

// The folders the dynamic loader would search for a library of the executable: its run path
// ($ORIGIN, the folder of the built program for the tests) among them, with $ORIGIN replaced.
// Asked of the loader for the executable itself, since a dlopen by bare name searches the run path
// of whichever object calls it, and tools that stand between (a sanitizer's interceptor) change that.
QList<QByteArray> ExecutableSearchPath()
{
    QList<QByteArray> folders;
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
    for (const QByteArray& folder : ExecutableSearchPath()) {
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
