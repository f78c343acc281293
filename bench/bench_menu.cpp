// Reading a menu file whose items nest one level deeper each (an "@" line
// that is no depth keeps the nesting going): 2,500 to 20,000 such items.
// The time grows with the number of lines, never with its square; items
// below the 255th level are left out, so the built menu stays small.
#include "BenchSupport.h"

#include "base/RaCodePage.h"
#include "ui/RaForm.h"
#include "ui/RaWMenu.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

QStringList NestedLines(int items)
{
    QStringList lines{QStringLiteral("@0 &Menu"), QStringLiteral("@1 &Položka")};
    for (int i = 2; i < items; ++i)
        lines << QStringLiteral("@x &Položka %1").arg(i) << QStringLiteral(".INT CMD%1").arg(i);
    return lines;
}

// Only the line parser.
void BM_ParseNested(benchmark::State& state)
{
    const QStringList lines = NestedLines(int(state.range(0)));
    for (auto _ : state) {
        ui::TMenuNode root;
        ui::TMenuFileParser parser(root);
        parser.OnLog = [](const QString&) {};
        parser.Parse(lines);
        benchmark::DoNotOptimize(root.Count());
    }
    state.counters["lines"] = double(lines.size());
}

// The whole first build of the main menu from the file, widgets included
// (the headless service answers the too-deep box).
void BM_LoadNestedMenu(benchmark::State& state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("mvquelo.menu.warning=false"));
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    QFile file(folder + QStringLiteral("hluboke.mnu"));
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("no menu file");
        return;
    }
    file.write(base::ToCp1250(NestedLines(int(state.range(0))).join(QStringLiteral("\r\n"))));
    file.close();
    // the installation's own menu file, closed to the group's writing
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QString current = QDir::currentPath();
    for (auto _ : state) {
        ui::TRForm form;
        auto* menu = new ui::TRMainMenu(&form);
        new QVBoxLayout(&form);
        menu->AutoOpenBar = false;
        menu->FileMnu = QStringLiteral("hluboke.mnu");
        menu->AdrMen = folder;
        menu->LoadFirstMenu();
        benchmark::DoNotOptimize(menu->Loaded());
    }
    QDir::setCurrent(current);
}

BENCHMARK(BM_ParseNested)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNestedMenu)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench_support::RunOffscreenBenchmarks(argc, argv);
}
