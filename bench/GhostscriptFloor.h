// The floor of the PDF roads: Ghostscript's library converting a job file
// with the argument list of the program's own conversion, and nothing of ours
// around it (no wait panel, no text-map rewrite, no mark file per run).
#pragma once

#include "report/print/RaPrnPdf.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>

#include <dlfcn.h>

#include <vector>

namespace bench_support {

class TGhostscriptFloor
{
public:
    // The library as the conversion loaded it, and the document information
    // file the conversion writes.
    bool Open(const QString& title)
    {
        if (!report::LoadGhostscript())
            return false;
        void* handle = ::dlopen(QFile::encodeName(report::GhostscriptLoadedPath()).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return false;
        m_new = reinterpret_cast<TNew>(::dlsym(handle, "gsapi_new_instance"));
        m_delete = reinterpret_cast<TDelete>(::dlsym(handle, "gsapi_delete_instance"));
        m_init = reinterpret_cast<TInit>(::dlsym(handle, "gsapi_init_with_args"));
        m_exit = reinterpret_cast<TExit>(::dlsym(handle, "gsapi_exit"));
        m_stdio = reinterpret_cast<TStdio>(::dlsym(handle, "gsapi_set_stdio"));
        ::dlclose(handle); // the program's own handle keeps the library loaded
        m_mark = report::WritePdfMarkFile(title);
        return m_new && m_delete && m_init && m_exit && m_stdio && !m_mark.isEmpty();
    }

    ~TGhostscriptFloor()
    {
        if (!m_mark.isEmpty())
            QFile::remove(m_mark);
    }

    // One conversion of `job` into `output`, as the program's conversion runs
    // Ghostscript: a new instance, the same arguments, exit, delete.
    bool Convert(const QString& job, const QString& output) const
    {
        QList<QByteArray> arguments =
            report::GhostscriptArguments(report::GhostscriptRevision(), QCoreApplication::applicationFilePath(),
                                         report::NewOwnerPassword(), output, m_mark, job);
        arguments.append(m_mark.toUtf8()); // a drawn job: the mark file goes again at the end
        std::vector<char*> argv;
        for (QByteArray& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        void* instance = nullptr;
        if (m_new(&instance, nullptr) < 0 || !instance)
            return false;
        bool ok = m_stdio(instance, NoInput, Discard, Discard) >= 0;
        if (ok) {
            const int code = m_init(instance, int(arguments.size()), argv.data());
            const int exitCode = m_exit(instance); // after every initialisation, failed ones too
            ok = (code == 0 || code == QuitCode) && exitCode >= 0;
        }
        m_delete(instance);
        return ok;
    }

private:
    using TNew = int (*)(void**, void*);
    using TDelete = void (*)(void*);
    using TInit = int (*)(void*, int, char**);
    using TExit = int (*)(void*);
    using TIn = int (*)(void*, char*, int);
    using TOut = int (*)(void*, const char*, int);
    using TStdio = int (*)(void*, TIn, TOut, TOut);
    static constexpr int QuitCode = -101;

    static int NoInput(void*, char*, int) { return 0; }
    static int Discard(void*, const char*, int length) { return length; }

    TNew m_new = nullptr;
    TDelete m_delete = nullptr;
    TInit m_init = nullptr;
    TExit m_exit = nullptr;
    TStdio m_stdio = nullptr;
    QString m_mark;
};

} // namespace bench_support
