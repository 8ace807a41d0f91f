#include "app/throwtrace.h"

#include <QFileInfo>
#include <QProcess>
#include <dlfcn.h>
#include <execinfo.h>
#include <cxxabi.h>
#include <typeinfo>

namespace {

constexpr int MaxFrames = 16;
thread_local void *frames[MaxFrames];
thread_local int frameCount = 0;

using CxaThrow = void (*)(void *, std::type_info *, void (*)(void *));

} // namespace

// Every throw of the program passes through here: the stack is recorded, then the runtime's
// own routine throws as usual.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void *exception, std::type_info *type, void (*destructor)(void *))
{
    frameCount = backtrace(frames, MaxFrames);
    static CxaThrow real = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    real(exception, type, destructor);
    __builtin_unreachable();
}
} // namespace __cxxabiv1

namespace vb {

namespace {

QString mainModule()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

ThrowSite LastThrowSite()
{
    ThrowSite site;
    if (frameCount < 2)
        return site;
    // Frame 0 is the recording routine; the first frame of the program's own module after it
    // is the throw (a throw inside a library is reported at the program's call into it).
    const QString self = mainModule();
    int chosen = 1;
    Dl_info info{};
    for (int i = 1; i < frameCount; ++i) {
        if (dladdr(frames[i], &info) && info.dli_fname &&
            QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath() == self) {
            chosen = i;
            break;
        }
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(frames[chosen]) - 1; // inside the call
    site.address = address;
    if (!dladdr(frames[chosen], &info) || !info.dli_fname)
        return site;
    const uintptr_t offset = address - reinterpret_cast<uintptr_t>(info.dli_fbase);
    QProcess p;
    p.start(QStringLiteral("addr2line"), {QStringLiteral("-C"), QStringLiteral("-f"), QStringLiteral("-e"),
                                          QString::fromLocal8Bit(info.dli_fname), QStringLiteral("0x%1").arg(offset, 0, 16)});
    if (!p.waitForFinished(10000))
        return site;
    const QStringList out = QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n');
    if (out.size() >= 2) {
        if (out[0] != QLatin1String("??"))
            site.function = out[0].trimmed();
        QString where = out[1].section(u' ', 0, 0); // "file:line (discriminator n)"
        const qsizetype colon = where.lastIndexOf(u':');
        if (colon > 0 && !where.startsWith(QLatin1String("??"))) {
            site.file = where.left(colon);
            site.line = where.mid(colon + 1).toInt();
        }
    }
    return site;
}

} // namespace vb
