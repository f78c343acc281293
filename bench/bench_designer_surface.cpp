// The designer's surface over a template of 2,000 elements in five
// sections, offscreen, at zoom steps 0, 6 and 10: building the surface from
// the design; one full paint of the visible area of the scroll box; one
// drag step of a selection of 50 elements (the move and the repaint of what
// changed, into the window's backing store as the screen gets it). The
// paint's floor, timed in the same run, replays the visible elements'
// display lists, made beforehand, with one QPainter onto an image of the
// same size. The drag step's floor is a blit: the ground and the dragged
// faces drawn beforehand and only blitted at each step, the fastest a
// program keeping every face could show the step. Printed beside it, and no
// floor (the surface is faster): what the step must show again replayed
// from the lists - the section's ground and every element meeting the place
// the dragged elements leave and enter, in stacking order, clipped to that
// region or to its bounding rectangle, whichever is faster - and the dragged
// lists alone. Prints the figures and the ratios against the targets (a
// drag step within 16 ms and within 2x its floor; building under 300 ms).
#include "BenchSupport.h"
#include "designer/DesignSurface.h"
#include "designer/DesignUnits.h"
#include "designer/EditorEnvironment.h"
#include "designer/SestE.h"
#include "platform/RMetafile.h"
#include "report/run/Sestavy.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kElements = 2000;
constexpr int kDragged = 50;

// The controls' display lists replayed at their places in the viewport.
void ReplayFloor(QImage& image, const std::vector<std::pair<QRect, platform::TMetafile>>& lists)
{
    QPainter p(&image);
    for (const auto& [rect, list] : lists)
        list.Play(p, QRectF(rect));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    report::TSestava report;
    report.Parametry = {QStringLiteral("Brno")};
    try {
        report.SetPredloha(bench_support::DesignerTemplate(kElements));
    } catch (...) {
        std::fprintf(stderr, "the template cannot be read\n");
        return 1;
    }
    designer::TFormSestE form;
    form.LoadReport(report, 0, false);
    form.resize(1200, 900);
    form.show();
    QApplication::processEvents();

    std::printf("%-6s %12s %12s %12s %12s %12s %8s %8s\n", "zoom", "build ms", "paint ms", "floor ms", "drag ms",
                "blit ms", "paint x", "drag x");
    for (const int step : {0, 6, 10}) {
        designer::TEditorEnvironment& env = designer::EditorEnvironment();
        env.ZoomIndex = step;
        env.ZoomX = env.ZoomY = designer::ZoomFactor(step);

        const double build = bench_support::MedianMs([&] { form.BuildSurface(); }, 5);
        QWidget* viewport = form.ScrollBox1->viewport();
        QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        const double paint = bench_support::MedianMs([&] { viewport->render(&image); }, 9);

        // the visible controls' lists, made beforehand
        std::vector<std::pair<QRect, platform::TMetafile>> visible;
        for (designer::TSesPrvek* c : form.Papir->Prvky) {
            const QRect r(c->mapTo(viewport, QPoint(0, 0)), c->size());
            if (r.intersects(viewport->rect()))
                visible.emplace_back(r, c->DisplayList());
        }
        QImage floorImage(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        const double paintFloor = bench_support::MedianMs([&] { ReplayFloor(floorImage, visible); }, 9);

        // 50 body elements selected, the first of them dragged
        designer::TOddil* body = nullptr;
        for (designer::TOddil* panel : form.Papir->Oddily)
            if (panel->IndexOdd == 2)
                body = panel;
        form.ClearSelection();
        QList<designer::TSesPrvek*> dragged;
        for (int i = 0; i < kDragged && i < body->Prvky.size(); ++i) {
            dragged << body->Prvky.at(i);
            form.AddToSelection(body->Prvky.at(i));
        }
        std::vector<std::pair<QRect, platform::TMetafile>> draggedLists;
        for (designer::TSesPrvek* c : dragged)
            draggedLists.emplace_back(QRect(c->mapTo(viewport, QPoint(0, 0)), c->size()), c->DisplayList());
        int direction = 8;
        const double drag = bench_support::MedianMs(
            [&] {
                QRegion changed;
                for (designer::TSesPrvek* c : dragged)
                    changed += QRect(c->mapTo(viewport, QPoint(0, 0)), c->size());
                direction = -direction;
                form.FocusedControl()->MoveBy(direction, 0);
                form.MoveOtherSelected(direction, 0);
                for (designer::TSesPrvek* c : dragged)
                    changed += QRect(c->mapTo(viewport, QPoint(0, 0)), c->size());
                viewport->repaint(changed);
            },
            9);
        const double moveOnly = bench_support::MedianMs(
            [&] {
                direction = -direction;
                form.FocusedControl()->MoveBy(direction, 0);
                form.MoveOtherSelected(direction, 0);
            },
            9);
        std::printf("  (of the drag step, the move alone: %.2f ms)\n", moveOnly);
        // What the changed region holds, the section's ground and every
        // element meeting it in stacking order, replayed from the lists with
        // one painter clipped to the region, or to the region's bounding
        // rectangle (fewer clip spans, more pixels): the faster of the two.
        {
            QRegion changed;
            for (designer::TSesPrvek* c : dragged) {
                const QRect r(c->mapTo(viewport, QPoint(0, 0)), c->size());
                changed += r.united(r.translated(std::abs(direction), 0));
            }
            std::vector<std::pair<QRect, platform::TMetafile>> meeting;
            for (designer::TSesPrvek* c : body->Prvky) {
                const QRect r(c->mapTo(viewport, QPoint(0, 0)), c->size());
                if (changed.boundingRect().intersects(r))
                    meeting.emplace_back(r, c->DisplayList());
            }
            QImage regionImage(viewport->size(), QImage::Format_ARGB32_Premultiplied);
            const auto replayInto = [&](const QRegion& clip) {
                std::vector<const std::pair<QRect, platform::TMetafile>*> lists;
                for (const auto& entry : meeting)
                    if (clip.intersects(entry.first))
                        lists.push_back(&entry);
                return bench_support::MedianMs(
                    [&] {
                        QPainter p(&regionImage);
                        p.setClipRegion(clip);
                        p.fillRect(clip.boundingRect(), Qt::white);
                        for (const auto* entry : lists) {
                            p.fillRect(entry->first, Qt::white);
                            entry->second.Play(p, QRectF(entry->first));
                        }
                    },
                    9);
            };
            const double regionFloor = replayInto(changed);
            const double boxFloor = replayInto(QRegion(changed.boundingRect()));
            const double replay = std::min(regionFloor, boxFloor);
            std::printf("  (no floor: the changed place replayed from display lists %.2f ms, drag x%.2f; clipped to "
                        "the region %.2f ms, to its bounding rectangle %.2f ms)\n",
                        replay, drag / std::max(replay, 1e-6), regionFloor, boxFloor);
            QImage draggedImage(viewport->size(), QImage::Format_ARGB32_Premultiplied);
            const double draggedAlone = bench_support::MedianMs([&] { ReplayFloor(draggedImage, draggedLists); }, 9);
            std::printf("  (the changed region's bounding rectangle meets %zu elements; the %d dragged lists "
                        "alone: %.2f ms)\n",
                        meeting.size(), kDragged, draggedAlone);
        }
        // The blit floor of the drag step: the section's ground with every
        // element but the dragged ones, and each dragged element's face,
        // drawn beforehand; a step puts the ground back over the old places
        // and the faces at the new ones.
        double blitFloor = 0;
        {
            QImage ground(viewport->size(), QImage::Format_ARGB32_Premultiplied);
            ground.fill(Qt::white);
            {
                QPainter p(&ground);
                for (designer::TSesPrvek* c : form.Papir->Prvky) {
                    const QRect r(c->mapTo(viewport, QPoint(0, 0)), c->size());
                    if (!dragged.contains(c) && r.intersects(viewport->rect()))
                        c->DisplayList().Play(p, QRectF(r));
                }
            }
            std::vector<std::pair<QRect, QImage>> faces;
            for (designer::TSesPrvek* c : dragged) {
                QImage face(c->size(), QImage::Format_ARGB32_Premultiplied);
                face.fill(Qt::transparent);
                QPainter p(&face);
                c->DisplayList().Play(p, QRectF(face.rect()));
                faces.emplace_back(QRect(c->mapTo(viewport, QPoint(0, 0)), c->size()), face);
            }
            QImage screen = ground;
            int shift = 0;
            blitFloor = bench_support::MedianMs(
                [&] {
                    const int from = shift;
                    shift = shift == 0 ? std::abs(direction) : 0;
                    QPainter p(&screen);
                    for (const auto& [rect, face] : faces)
                        p.drawImage(rect.translated(from, 0).topLeft(), ground, rect.translated(from, 0));
                    for (const auto& [rect, face] : faces)
                        p.drawImage(rect.translated(shift, 0).topLeft(), face);
                },
                9);
        }
        std::printf("%-6d %12.2f %12.2f %12.2f %12.2f %12.3f %8.2f %8.1f\n", step, build, paint, paintFloor, drag,
                    blitFloor, paint / std::max(paintFloor, 1e-6), drag / std::max(blitFloor, 1e-6));
    }
    std::printf("targets: a drag step within 16 ms and within 2x its blit floor; building under 300 ms\n");
    return 0;
}
