// The notice's PDF road: a notice with every field filled, three pictures
// and a double frame, from the print dialog's PDF choice to the PDF on disk
// (also through a template with seven pictures of its own),
// in an editor that has printed before and, beside it, the first print of a
// freshly opened editor (which prepares the pictures); the preview command after its first use, to its first page; the same
// notice's preview page drawn at 100 % and at the whole-page step;
// and Ghostscript alone converting the bytes that the print road itself hands
// to Ghostscript, with the same arguments and nothing of ours around it (the
// floor of the PDF road). The ratio of the road to Ghostscript alone is
// printed at the end.
#include "BenchSupport.h"
#include "GhostscriptFloor.h"
#include "base/RaCodePage.h"
#include "base/RaSettings.h"
#include "notice/QlInfo.h"
#include "notice/QlParam.h"
#include "notice/QlTemplate.h"
#include "report/expr/ZoomSteps.h"
#include "report/print/RPrinter.h"
#include "report/print/RaPrnPdf.h"
#include "report/run/Sestavy.h"
#include "report/view/SestP.h"
#include "report/view/SestViewServices.h"
#include "ui/RaCombo.h"
#include "ui/RaEdit.h"
#include "ui/RaExportHooks.h"
#include "ui/RaMemo.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <variant>
#include <functional>
#include <memory>

namespace {

QTemporaryDir* g_dir = nullptr;

QString Folder()
{
    return g_dir->path() + QStringLiteral("/");
}

// A photograph-like picture: smooth colour with noise, saved in a format.
notice::TNoticePicture Photo(int width, int height, const char* format, const QString& name)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(width * 31 + height);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(24));
            line[x] = qRgb((x * 200 / width + n) & 255, (y * 180 / height + n) & 255, (120 + n) & 255);
        }
    }
    notice::TNoticePicture picture;
    QBuffer buffer(&picture.Bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    picture.FileName = name;
    return picture;
}

// The editor with a notice whose every field is filled.
std::unique_ptr<notice::TfrmQlInfo> FullNotice()
{
    auto f = std::make_unique<notice::TfrmQlInfo>();
    f->SetUpForKind(true);
    f->ClearNotice();
    f->reJmeno->SetText(QStringLiteral("Ing. Jaroslav Novák"));
    f->reDodatek->SetText(QStringLiteral("dlouholetý ředitel školy v Kroměříži"));
    f->rcbTypOznameni->setEditText(QStringLiteral("S hlubokou bolestí v srdci oznamujeme všem příbuzným, přátelům a "
                                                  "známým, že nás navždy opustil náš milovaný"));
    f->rcbVers->setEditText(QStringLiteral("Kdo v srdci žije, neumírá./Odešel jsi tiše, jak jsi žil,/"
                                           "ale v našich srdcích zůstáváš navždy."));
    f->rcbZemrel->setEditText(QStringLiteral("Zemřel náhle a nečekaně"));
    f->reUmrti->SetText(QStringLiteral("05.01.26"));
    f->reVek->SetText(QStringLiteral("82"));
    f->reZemrel->SetText(QStringLiteral("po krátké těžké nemoci"));
    f->rcbRozlouceni->setEditText(QStringLiteral("Poslední rozloučení se zesnulým se koná"));
    f->reDatumRozlouceni->SetText(QStringLiteral("12.01.26"));
    f->reCasRozlouceni->SetText(QStringLiteral("14:00"));
    f->rcbMistoRozlouceni->setEditText(QStringLiteral("v obřadní síni krematoria v Brně."));
    f->rcbJmenem->setEditText(QStringLiteral("Za celou zarmoucenou rodinu"));
    f->rcbOstatni->setEditText(QStringLiteral("Děkujeme všem za projevy soustrasti a květinové dary."));
    f->rmPozustali[0]->setPlainText(QStringLiteral("Marie Nováková\nmanželka\nPetr Novák\nsyn\nJana Nová\ndcera"));
    f->rmPozustali[1]->setPlainText(QStringLiteral("Tomáš Novák\nvnuk\nLucie Nováková\nvnučka\nEva Malá\nsestra"));
    f->rmPozustali[2]->setPlainText(QStringLiteral("Karel Malý\nšvagr\nrodiny Novákova\na Malých"));
    f->rcbTypRamecku->setCurrentIndex(5); // thick double, black and grey
    f->iObrazek->SetPicture(Photo(900, 600, "PNG", QStringLiteral("kriz.png")));
    f->iPortret->SetPicture(Photo(1200, 1600, "JPG", QStringLiteral("portret.jpg")));
    f->iPozadi->SetPicture(Photo(2400, 1800, "JPG", QStringLiteral("pozadi.jpg")));
    return f;
}

// The programs' services; a preview hands its report to the benchmark.
struct TBenchServices : report::TViewReportServices {
    std::function<void(report::TSestavaTyp&)> onPreview;
    bool previewWindow = false; // the program's own preview window
    int Preview(report::TSestavaTyp& report, const QRect& rect, int position, int windowState, int zoomPercent,
                int fitMode, bool allowEdit) override
    {
        if (previewWindow)
            return report::TViewReportServices::Preview(report, rect, position, windowState, zoomPercent, fitMode,
                                                        allowEdit);
        if (onPreview)
            onPreview(report);
        return 0;
    }
};

// Waits for a window's first paint of the widget it is told of: once that
// paint is done (and flushed: the events posted meanwhile come after it),
// notes the time and closes the window.
class TFirstPaint : public QObject
{
public:
    explicit TFirstPaint(std::function<bool(QWidget*)> isPage) : m_isPage(std::move(isPage))
    {
        qApp->installEventFilter(this);
    }
    ~TFirstPaint() override { qApp->removeEventFilter(this); }

    void Arm() { m_armed = true; }
    std::chrono::steady_clock::time_point Painted() const { return m_painted; }
    std::function<void(QWidget* page)> onPainted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_armed && event->type() == QEvent::Paint && watched->isWidgetType()
            && m_isPage(static_cast<QWidget*>(watched))) {
            m_armed = false;
            QPointer<QWidget> page = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [this, page] {
                m_painted = std::chrono::steady_clock::now();
                if (page) {
                    if (onPainted)
                        onPainted(page);
                    page->window()->close();
                }
            });
        }
        return false;
    }

private:
    std::function<bool(QWidget*)> m_isPage;
    bool m_armed = false;
    std::chrono::steady_clock::time_point m_painted;
};

double SecondsSince(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

TBenchServices* g_services = nullptr;

// The editor's PDF command answered with the file `target`.
void AnswerPdfTo(notice::TfrmQlInfo& f, const QString& target)
{
    ui::ExportHooks().AskExportFileName = [target](QString& name, int, const QString&, const QString&,
                                                   const QString&, bool) {
        name = target;
        return true;
    };
    ui::ExportHooks().OfferExportedFile = [](const QString&, const QString&, const QString&, bool) {};
    f.ExecutePrintDialog = [] { return 4; };
}

bool PrintPdf(notice::TfrmQlInfo& f, const QString& target)
{
    QFile::remove(target);
    f.PrintNotice(false);
    return QFile::exists(target);
}

// Prints the notice once untimed, then once per iteration; the PDF's path.
QString TimeRoadAgain(benchmark::State& state)
{
    auto f = FullNotice();
    const QString target = Folder() + QStringLiteral("oznámení.pdf");
    AnswerPdfTo(*f, target);
    if (!PrintPdf(*f, target)) {
        state.SkipWithError("no PDF came out");
        return target;
    }
    for (auto _ : state) {
        if (!PrintPdf(*f, target)) {
            state.SkipWithError("no PDF came out");
            break;
        }
    }
    return target;
}

// The road as the operator takes it again in an open editor: the editor's
// first print, which prepares its pictures, is not timed here (the first
// print is timed on its own below).
void BM_NoticePdfRoad(benchmark::State& state)
{
    const QString target = TimeRoadAgain(state);
    if (qEnvironmentVariableIsSet("MVQUELO_BENCH_KEEP"))
        QFile::copy(target, qEnvironmentVariable("MVQUELO_BENCH_KEEP"));
}

// The notice's template with seven pictures of its own besides the form's
// three, in the program folder's "FORMULAR/" while it lives.
struct TTemplateWithPictures {
    QString path = Folder() + QStringLiteral("FORMULAR/MVQuelo.pts");

    TTemplateWithPictures()
    {
        QDir().mkpath(Folder() + QStringLiteral("FORMULAR"));
        QStringList lines = notice::NoticeTemplateLines();
        for (int i = 0; i < 7; ++i) {
            const QString name = QStringLiteral("obr%1.jpg").arg(i + 1);
            QFile file(Folder() + QStringLiteral("FORMULAR/") + name);
            file.open(QIODevice::WriteOnly);
            file.write(Photo(700 + 40 * i, 500 + 30 * i, "JPG", name).Bytes);
            lines << QStringLiteral("T,11,0,%1,%2,90,70,,10,0,1,112,0,1,\"%3\",0,0,0,\"\",0,\"\"")
                         .arg(60 + 95 * i)
                         .arg(960)
                         .arg(name);
        }
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(base::ToCp1250(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    ~TTemplateWithPictures() { QFile::remove(path); }
};

// The road again, the notice printed through a template with pictures of
// its own: the second print of an open editor, whose template is read
// anew for each print.
void BM_NoticePdfRoadTemplatePictures(benchmark::State& state)
{
    TTemplateWithPictures withPictures;
    TimeRoadAgain(state);
}

// The first print of a freshly opened editor: its pictures are fitted,
// lightened and coded for the first time.
void BM_NoticePdfRoadFirst(benchmark::State& state)
{
    const QString target = Folder() + QStringLiteral("oznámení.pdf");
    for (auto _ : state) {
        state.PauseTiming();
        auto f = FullNotice();
        AnswerPdfTo(*f, target);
        state.ResumeTiming();
        if (!PrintPdf(*f, target)) {
            state.SkipWithError("no PDF came out");
            break;
        }
    }
}

// Runs fn with the report of the full notice's preview, as the preview
// command hands it over.
void WithNoticePreview(const std::function<void(report::TSestavaTyp&)>& fn)
{
    auto f = FullNotice();
    g_services->onPreview = fn;
    f->PrintNotice(true);
    g_services->onPreview = nullptr;
}

// The page drawn as the preview draws it: the display list made anew and
// played onto a screen image at the zoom.
void DrawPreviewPage(benchmark::State& state, float zoom)
{
    WithNoticePreview([&](report::TSestavaTyp& report) {
        report::TSestVystup& output = report.Vystup();
        const QSize size(int(output.PageWidth * zoom), int(output.PageHeight * zoom));
        QImage screen(size, QImage::Format_RGB32);
        for (auto _ : state) {
            screen.fill(Qt::white);
            output.DrawPage(0, true);
            QPainter painter(&screen);
            output.PaintTo(painter, QRect(QPoint(0, 0), size));
        }
    });
}

// The preview command after its first use: the run (filling, pictures,
// layout) and the first page drawn at 100 %, as the preview window shows it.
void BM_NoticePreviewRoad(benchmark::State& state)
{
    auto f = FullNotice();
    QImage screen;
    g_services->onPreview = [&](report::TSestavaTyp& report) {
        report::TSestVystup& output = report.Vystup();
        const QSize size(output.PageWidth, output.PageHeight);
        if (screen.size() != size)
            screen = QImage(size, QImage::Format_RGB32);
        screen.fill(Qt::white);
        QPainter painter(&screen);
        output.PaintTo(painter, QRect(QPoint(0, 0), size));
    };
    f->PrintNotice(true);
    for (auto _ : state)
        f->PrintNotice(true);
    g_services->onPreview = nullptr;
}

// What the operator waits for: the preview command to the preview window
// painted with the notice's first page (the run, the window, the page
// drawn at the window's zoom, the paint), after the command's first use.
QSize g_previewSize;
QImage g_previewPage;

bool IsPreviewPage(QWidget* widget)
{
    const auto* form = dynamic_cast<report::TFormSestP*>(widget->window());
    return form && widget == form->PagePanel;
}

// The preview window opened by the command once, untimed: its size and the
// page it showed are kept for the floor.
void OpenPreviewOnce(notice::TfrmQlInfo& f, TFirstPaint& watch)
{
    watch.onPainted = [](QWidget* page) {
        auto* form = dynamic_cast<report::TFormSestP*>(page->window());
        g_previewSize = form->size();
        g_previewPage = form->PageImage();
    };
    watch.Arm();
    f.PrintNotice(true);
    watch.onPainted = nullptr;
}

void BM_NoticePreviewWindow(benchmark::State& state)
{
    auto f = FullNotice();
    g_services->previewWindow = true;
    TFirstPaint watch(IsPreviewPage);
    OpenPreviewOnce(*f, watch); // the command's first use
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        watch.Arm();
        f->PrintNotice(true);
        state.SetIterationTime(SecondsSince(start, watch.Painted()));
    }
    g_services->previewWindow = false;
}

// Its floor: a plain Qt window of the same size showing the same page,
// prepared beforehand, from its opening to its first paint.
class TPlainPage : public QWidget
{
public:
    explicit TPlainPage(const QImage& page, QWidget* parent) : QWidget(parent), m_page(page) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::gray);
        painter.drawImage(QPoint(0, 0), m_page);
    }

private:
    QImage m_page;
};

void BM_PreviewWindowFloor(benchmark::State& state)
{
    if (g_previewPage.isNull()) {
        auto f = FullNotice();
        g_services->previewWindow = true;
        TFirstPaint preview(IsPreviewPage);
        OpenPreviewOnce(*f, preview);
        g_services->previewWindow = false;
    }
    TFirstPaint watch([](QWidget* widget) { return dynamic_cast<TPlainPage*>(widget) != nullptr; });
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QDialog window;
        window.resize(g_previewSize);
        auto* page = new TPlainPage(g_previewPage, &window);
        page->setGeometry(window.rect());
        watch.Arm();
        window.exec();
        state.SetIterationTime(SecondsSince(start, watch.Painted()));
    }
}

void BM_NoticePreviewPage100(benchmark::State& state)
{
    DrawPreviewPage(state, 1.0f);
}

void BM_NoticePreviewPageWhole(benchmark::State& state)
{
    report::ZoomSteps()[size_t(report::NearestZoomStep(64))] = 0.58f;
    DrawPreviewPage(state, report::ZoomSteps()[size_t(report::NearestZoomStep(64))]);
}

// ---- zoom steps of the preview

// The floor of a zoom step: the same page drawn with plain QPainter calls
// into an image of the zoom's size: each text as one drawText of its string,
// each picture one drawImage, shapes as they are; no display list between.
class TPlainPainter
{
public:
    explicit TPlainPainter(QPainter& painter) : m_painter(painter) {}

    void Draw(const platform::TMetafile& list, const QRectF& target)
    {
        const QRect b = list.Bounds;
        m_painter.save();
        m_painter.translate(target.topLeft());
        m_painter.scale(target.width() / std::max(1, b.width()), target.height() / std::max(1, b.height()));
        m_painter.translate(-b.topLeft());
        for (const platform::TMfRecord& record : list.Records)
            std::visit([this](const auto& r) { Do(r); }, record);
        m_painter.restore();
    }

private:
    QPainter& m_painter;
    QFont m_font;
    QColor m_text = Qt::black;
    QPoint m_at;

    void Do(const platform::mf::Font& r) { m_font = platform::ToQFont(r.Value); }
    void Do(const platform::mf::Pen& r)
    {
        m_painter.setPen(r.Value.Style == platform::TMfPenStyle::Null ? QPen(Qt::NoPen)
                                                                       : QPen(QColor(r.Value.Color), r.Value.Width));
    }
    void Do(const platform::mf::Brush& r)
    {
        m_painter.setBrush(r.Value.Style == platform::TMfBrushStyle::Null ? QBrush(Qt::NoBrush)
                                                                           : QBrush(QColor(r.Value.Color)));
    }
    void Do(const platform::mf::TextColor& r) { m_text = QColor(r.Color); }
    void Do(const platform::mf::Text& r)
    {
        m_painter.save();
        m_painter.setFont(m_font);
        m_painter.setPen(m_text);
        m_painter.drawText(QPointF(r.Pos) + QPointF(0, QFontMetricsF(m_font).ascent()), r.Chars);
        m_painter.restore();
    }
    void Do(const platform::mf::MoveTo& r) { m_at = r.Pos; }
    void Do(const platform::mf::LineTo& r)
    {
        m_painter.drawLine(m_at, r.Pos);
        m_at = r.Pos;
    }
    void Do(const platform::mf::Rectangle& r) { m_painter.drawRect(r.Rect); }
    void Do(const platform::mf::RoundRect& r) { m_painter.drawRoundedRect(r.Rect, r.Corner.width() / 2.0, r.Corner.height() / 2.0); }
    void Do(const platform::mf::Ellipse& r) { m_painter.drawEllipse(r.Rect); }
    void Do(const platform::mf::Polygon& r) { m_painter.drawPolygon(r.Points); }
    void Do(const platform::mf::Polyline& r) { m_painter.drawPolyline(r.Points); }
    void Do(const platform::mf::Bitmap& r) { m_painter.drawImage(QRectF(r.Dest), r.Image, QRectF(r.Source)); }
    void Do(const platform::mf::Picture& r)
    {
        if (r.List)
            Draw(*r.List, QRectF(r.Dest));
    }
    void Do(const platform::mf::ClipRect& r) { m_painter.setClipRect(r.Rect, Qt::IntersectClip); }
    void Do(const platform::mf::ResetClip&) { m_painter.setClipping(false); }
    void Do(const platform::mf::Save&) { m_painter.save(); }
    void Do(const platform::mf::Restore&) { m_painter.restore(); }
    template <class R> void Do(const R&) {}
};

// Each zoom step as the preview takes it when its image is not kept: the
// page's image drawn anew at the step.
void BM_NoticeZoomStep(benchmark::State& state)
{
    WithNoticePreview([&](report::TSestavaTyp& report) {
        report::TFormSestP form;
        form.SetOutput(&report.Vystup());
        form.SetZoom(int(state.range(0)));
        form.PageImage(); // the warm-up the floor has too: it draws its page once
        for (auto _ : state) {
            form.ClearPage();
            benchmark::DoNotOptimize(form.PageImage());
        }
    });
}

// The floor of the same step: the page of that step, drawn beforehand,
// blitted into a window of 1000 x 900 pixels as far as it shows there: what
// a program that had every zoom's page ready would do to show the step.
void BM_NoticeZoomFloor(benchmark::State& state)
{
    WithNoticePreview([&](report::TSestavaTyp& report) {
        report::TFormSestP form;
        form.SetOutput(&report.Vystup());
        form.SetZoom(int(state.range(0)));
        const QImage page = form.PageImage();
        QImage window(1000, 900, QImage::Format_RGB32);
        for (auto _ : state) {
            QPainter painter(&window);
            painter.fillRect(window.rect(), Qt::gray);
            painter.drawImage(QPoint(0, 0), page, window.rect());
        }
    });
}

// The page drawn plainly into an image of the same size, each text one
// drawText of its string: printed beside the step, no floor of it (Qt's
// text drawing lays out each string anew, which the display list does not).
void BM_NoticeZoomPlain(benchmark::State& state)
{
    WithNoticePreview([&](report::TSestavaTyp& report) {
        report::TFormSestP form;
        form.SetOutput(&report.Vystup());
        form.SetZoom(int(state.range(0)));
        const report::TSestVystup& output = report.Vystup();
        QImage image(form.PagePanel->size(), QImage::Format_RGB32);
        const QRect page = form.PageRect();
        const auto draw = [&] {
            image.fill(Qt::white);
            QPainter painter(&image);
            TPlainPainter(painter).Draw(output.PageMetafile, QRectF(page.adjusted(0, 0, 1, 1)));
        };
        draw(); // the same warm-up as the step's
        for (auto _ : state)
            draw();
    });
}

// Going back to a zoom shown before: the preview's repaint of the window's
// area from the kept image.
void BM_NoticeZoomRevisit(benchmark::State& state)
{
    WithNoticePreview([&](report::TSestavaTyp& report) {
        report::TFormSestP form;
        form.SetOutput(&report.Vystup());
        form.resize(1000, 900);
        for (int step = 0; step <= 10; ++step) {
            form.SetZoom(step);
            form.PageImage();
        }
        QImage screen(1000, 900, QImage::Format_RGB32);
        int step = 0;
        for (auto _ : state) {
            step = (step + 7) % 11; // another step each time
            form.SetZoom(step);
            QPainter painter(&screen);
            painter.drawImage(QPoint(0, 0), form.PageImage(), QRect(0, 0, 1000, 900));
        }
    });
}

// Ghostscript alone: the job file that the print road itself drew for the
// notice, kept by the printer object as it goes to the conversion (the bytes
// Ghostscript reads); then only Ghostscript's conversion of those bytes
// timed, with the conversion's own arguments.
void GhostscriptAloneOnRoadJob(benchmark::State& state, const QString& name)
{
    const QString job = Folder() + name;
    {
        auto f = FullNotice();
        ui::ExportHooks().AskExportFileName = [](QString& name, int, const QString&, const QString&, const QString&,
                                                  bool) {
            name = Folder() + QStringLiteral("cesta.pdf");
            return true;
        };
        ui::ExportHooks().OfferExportedFile = [](const QString&, const QString&, const QString&, bool) {};
        f->ExecutePrintDialog = [] { return 4; };
        report::Printer().KeepJobFileAs = job;
        f->PrintNotice(false);
        report::Printer().KeepJobFileAs.clear();
    }
    if (!QFile::exists(job)) {
        state.SkipWithError("the print road kept no job file");
        return;
    }
    bench_support::TimeGhostscriptAlone(state, QStringLiteral("Úmrtní oznámení"), job,
                                        Folder() + QStringLiteral("samotny.pdf"));
}

void BM_GhostscriptAlone(benchmark::State& state)
{
    GhostscriptAloneOnRoadJob(state, QStringLiteral("job.pdf"));
}

void BM_GhostscriptAloneTemplatePictures(benchmark::State& state)
{
    TTemplateWithPictures withPictures;
    GhostscriptAloneOnRoadJob(state, QStringLiteral("job-obrazky.pdf"));
}

} // namespace

// in repetitions, interleaved: the road and its floor see the same machine
BENCHMARK(BM_NoticePdfRoad)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7);
BENCHMARK(BM_GhostscriptAlone)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(7);
BENCHMARK(BM_NoticePdfRoadTemplatePictures)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_GhostscriptAloneTemplatePictures)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);
BENCHMARK(BM_NoticePdfRoadFirst)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_NoticePreviewRoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticePreviewWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_PreviewWindowFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
BENCHMARK(BM_NoticeZoomStep)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticeZoomFloor)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticeZoomPlain)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticeZoomRevisit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticePreviewPage100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoticePreviewPageWhole)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    base::CfgProgramDir = Folder();
    base::CfgDataDir = Folder();
    base::CfgWorkDir = Folder();
    TBenchServices services;
    g_services = &services;
    report::RegisterReportServices(&services);
    const auto zoomSteps = report::ZoomSteps(); // the whole-page case changes one step
    bench_support::InitializeInterleaved(argc, argv);
    bench_support::TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    report::RegisterReportServices(nullptr);
    const double road = reporter.Time("BM_NoticePdfRoad");
    const double alone = reporter.Time("BM_GhostscriptAlone");
    if (road > 0 && alone > 0)
        std::printf("PDF road %.1f ms, Ghostscript alone %.1f ms: ratio %.2f (aim: 1.2 or less)\n", road, alone,
                    road / alone);
    if (const double pictures = reporter.Time("BM_NoticePdfRoadTemplatePictures"),
        picturesAlone = reporter.Time("BM_GhostscriptAloneTemplatePictures");
        pictures > 0 && picturesAlone > 0)
        std::printf("with seven pictures in the template: PDF road %.1f ms, Ghostscript alone %.1f ms: ratio %.2f "
                    "(aim: 1.3 or less)\n",
                    pictures, picturesAlone, pictures / picturesAlone);
    if (const double first = reporter.Time("BM_NoticePdfRoadFirst"); first > 0 && alone > 0)
        std::printf("the first PDF of a freshly opened editor %.1f ms: x%.2f of Ghostscript alone\n", first,
                    first / alone);
    if (const double preview = reporter.Time("BM_NoticePreviewRoad"); preview > 0)
        std::printf("preview of the notice to its first page drawn, after the first: %.1f ms (aim: under 60 ms)\n",
                    preview);
    if (const double window = reporter.Time("BM_NoticePreviewWindow"),
        floor = reporter.Time("BM_PreviewWindowFloor");
        window > 0 && floor > 0)
        std::printf("preview command to the preview window painted: %.1f ms; a plain Qt window showing the "
                    "prepared page %.1f ms: x%.2f\n",
                    window, floor, window / floor);
    for (int step = 0; step <= 10; ++step) {
        const std::string arg = "/" + std::to_string(step);
        const double zoom = reporter.Time("BM_NoticeZoomStep" + arg);
        const double floor = reporter.Time("BM_NoticeZoomFloor" + arg);
        const double plain = reporter.Time("BM_NoticeZoomPlain" + arg);
        if (zoom > 0 && floor > 0)
            std::printf("zoom step %d (%.0f %%): %.2f ms; the page ready, blitted into a 1000 x 900 window %.3f ms: "
                        "x%.1f (plain QPainter drawing the whole page %.2f ms)\n",
                        step, zoomSteps[size_t(step)] * 100.0, zoom, floor, zoom / floor, plain);
    }
    if (const double revisit = reporter.Time("BM_NoticeZoomRevisit"); revisit > 0)
        std::printf("a zoom step shown again: %.2f ms (aim: under 5 ms)\n", revisit);
    return 0;
}
