// The notice file of a large photograph: a notice whose portrait is a
// photo of 59 MB (a JPEG of 10000 x 7000 points, or the file named by
// MVQUELO_BENCH_PHOTO) saved, and opened again with its picture read as the
// editor reads it. Besides the time, each reports the process's peak memory
// during the step ("peak_MB", the peak being reset before it) and what the
// process held before it ("before_MB").
#include "base/RaSettings.h"
#include "notice/QlFill.h"
#include "notice/QlNoticeData.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QTemporaryDir* g_dir = nullptr;
QByteArray g_photo;

// The high-water mark of the resident memory, in MB (VmHWM).
double ResidentMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Starts a new peak: the high-water mark falls back to what is resident.
void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A noisy photograph-like JPEG: what a camera's largest pictures weigh.
QByteArray MakePhoto()
{
    const QByteArray named = qgetenv("MVQUELO_BENCH_PHOTO");
    if (!named.isEmpty()) {
        QFile file(QString::fromLocal8Bit(named));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QImage image(10000, 7000, QImage::Format_RGB32);
    QRandomGenerator random(61);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(random.bounded(96));
            line[x] = qRgb((x / 40 + n) % 256, (y / 28 + n) % 256, (x / 40 + y / 28 + n) % 256);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 94);
    return bytes;
}

notice::TNotice PhotoNotice()
{
    notice::TNotice notice;
    notice.Jmeno = QStringLiteral("Marie Terezie Jagrová-Řezníčková");
    notice.Dodatek = QStringLiteral("roz. Šípková");
    notice.Portret.Bytes = g_photo;
    notice.Portret.FileName = QStringLiteral("foto.jpg");
    return notice;
}

QString NoticeFile()
{
    return g_dir->path() + QStringLiteral("/foto.qle");
}

void BM_SaveNoticeWithLargePhoto(benchmark::State& state)
{
    const notice::TNotice notice = PhotoNotice();
    double peak = 0, before = 0;
    for (auto _ : state) {
        before = ResidentMegabytes("VmRSS:");
        ResetPeak();
        QString error;
        if (!notice::SaveNoticeData(NoticeFile(), notice, false, error))
            state.SkipWithError(error.toStdString().c_str());
        peak = ResidentMegabytes("VmHWM:");
    }
    state.counters["file_MB"] = double(QFile(NoticeFile()).size()) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak;
    state.counters["before_MB"] = before;
}

void BM_OpenNoticeWithLargePhoto(benchmark::State& state)
{
    double peak = 0, before = 0;
    for (auto _ : state) {
        before = ResidentMegabytes("VmRSS:");
        ResetPeak();
        notice::TNotice notice;
        QString error;
        if (notice::LoadNoticeData(NoticeFile(), false, false, notice, error) != notice::TNoticeLoad::Loaded)
            state.SkipWithError(error.toStdString().c_str());
        // as the editor shows it: scaled while it is decoded
        const QImage image = notice::ReadNoticePicture(notice.Portret.Bytes, notice::LargestPictureSize, nullptr);
        benchmark::DoNotOptimize(image.width());
        if (notice.Portret.Bytes != g_photo)
            state.SkipWithError("the photo came back changed");
        peak = ResidentMegabytes("VmHWM:");
    }
    state.counters["peak_MB"] = peak;
    state.counters["before_MB"] = before;
}

BENCHMARK(BM_SaveNoticeWithLargePhoto)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenNoticeWithLargePhoto)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    base::CfgWorkDir = dir.path() + QStringLiteral("/");
    g_photo = MakePhoto();
    std::printf("photo: %.1f MB\n", double(g_photo.size()) / (1024.0 * 1024.0));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
