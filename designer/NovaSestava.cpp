/*
 * The new-template wizard is a dialog where the operator moves report field names between an
 * available list and an ordered chosen list and sets layout options, plus free functions that turn
 * those choices into template lines. Generate chains the steps: WizardFields looks the names up in
 * the report, Options reads the widgets, and GenerateTemplate lays the fields out as columns or
 * rows through TLineWriter into a separate body. GenerateTemplate then puts unit, raster and
 * section header lines in front of the existing lines and the body after them. Move relies on
 * MoveNames to keep both lists and the selection consistent, and done refuses to accept while
 * nothing is chosen.
 */
#include "designer/NovaSestava.h"

#include "designer/DesignDocument.h"
#include "designer/DesignerBox.h"
#include "designer/EditorEnvironment.h"
#include "platform/RUiService.h"
#include "report/draw/SestUtil.h"
#include "report/run/SestTyp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace designer {

namespace {

// The element lines of one generation, in the order written.
class TLineWriter
{
public:
    // Keeps a reference to the target list, which must outlive the writer. The width is stored as
    // given, so the caller clamps it first; GenerateTemplate clamps it to 1..MaxDesignLength.
    TLineWriter(report::TPredloha& lines, const TEditorEnvironment& env, int width)
        : m_lines(lines), m_env(env), W(width)
    {
    }

    // A text or data element: section, kind, source, place, font, size,
    // colour, style, alignment, then the text for fixed texts.
    void Text(const QString& section, int kind, const QString& source, int left, int top, int width, int height,
              int size, int colour, int style, int align, const QString* text = nullptr)
    {
        // Every element line shares the same fourteen comma-separated values. The font name comes
        // from the environment through TemplateNameField, and the script number is the last value.
        QStringList f{section, QString::number(kind), source, QString::number(left), QString::number(top),
                      QString::number(width), QString::number(height), report::TemplateNameField(m_env.ImplNazevFontu),
                      QString::number(size), QString::number(colour), QString::number(style), QString::number(align),
                      QStringLiteral("0"), QString::number(m_env.ImplSkriptFontu)};
        // Only elements given a text get a fifteenth value, passed through QuotedTemplateField.
        if (text)
            f << report::QuotedTemplateField(*text);
        m_lines << f.join(QLatin1Char(','));
    }
    // A default-font element of a field.
    void Field(const QString& section, int kind, const QString& source, int left, int top, int width, int align,
               const QString* text = nullptr)
    {
        // Height, font size, colour and style all come from the environment defaults, so every
        // wizard field looks the same. Only the section, kind, source, place, width and alignment
        // differ.
        Text(section, kind, source, left, top, width, m_env.ImplVyska, m_env.ImplVyskaFontu, m_env.ImplBarvaFontu,
             m_env.ImplStylFontu, align, text);
    }
    void Rule(const QString& section, int top)
    {
        // A fixed-format line whose top comes from the caller and whose width is always the full
        // W.
        m_lines << QStringLiteral("%1,7,0,0,%2,%3,3,,1,0,0,8,15,0").arg(section).arg(top).arg(W);
    }
    void TitleAndDate()
    {
        // The title spans the whole width in section Z, below the date row. The date value takes
        // the rightmost 72 units, and its label is 56 wide and ends where the date starts. With W
        // = 600, the date covers 528..600 and the label covers 472..528.
        const QString title = QStringLiteral("Nadpis sestavy"), date = QStringLiteral("Datum:");
        Text(QStringLiteral("Z"), 1, QStringLiteral("0"), 0, 40, W, 40, 24, 0, 1, 2, &title);
        Text(QStringLiteral("Z"), 5, QStringLiteral("0"), W - 72, 0, 72, 20, 10, 0, 2, 0);
        Text(QStringLiteral("Z"), 1, QStringLiteral("0"), W - 128, 0, 56, 20, 10, 0, 2, 0, &date);
    }
    void PageNumber()
    {
        const QString label = QStringLiteral("Stránka číslo:");
        // In section P, the label is 96 wide and ends at W - 48, where the 32-wide number begins.
        // The number therefore ends 16 short of the right edge.
        Text(QStringLiteral("P"), 1, QStringLiteral("0"), W - 144, 8, 96, 20, 10, 0, 2, 1, &label);
        Text(QStringLiteral("P"), 5, QStringLiteral("3"), W - 48, 8, 32, 20, 10, 0, 2, 1);
    }

private:
    report::TPredloha& m_lines;
    const TEditorEnvironment& m_env;

public:
    // Public so that GenerateTemplate can read back the clamped width instead of clamping it a
    // second time.
    const int W;
};

QString SourceOf(const TWizardField& field, bool byName)
{
    // A field is referenced by name only when the option is on and CanFollowByName accepts the
    // name. Otherwise its zero-based index is written as text, so the field still binds by
    // position.
    if (byName && CanFollowByName(field.Name))
        return report::TemplateNameField(field.Name);
    return QString::number(field.Number);
}

} // namespace

QList<TWizardField> WizardFields(const report::TSestavaTyp& report, const QStringList& chosen)
{
    QList<TWizardField> fields;
    for (const QString& name : chosen) {
        // Names the report no longer has are skipped, and a name chosen twice yields two entries.
        const int i = report.IndexOfField(name);
        if (i < 0)
            continue;
        TWizardField field;
        field.Number = i;
        field.Name = report.GetFieldName(i);
        field.Caption = report.GetFieldCaption(i);
        // The width is bounded here so later multiplications by the font size stay bounded. The
        // alignment drops the 0x80 bit and is forced into 0..2, so 0x81 becomes 1 and 5 becomes 2.
        field.Width = std::clamp(report.GetFieldWidth(i), 0, MaxDesignLength);
        field.Alignment = std::clamp(report.GetFieldAlignment(i) & ~0x80, 0, 2);
        fields << field;
    }
    return fields;
}

void GenerateTemplate(report::TPredloha& lines, const QList<TWizardField>& fields, const TWizardOptions& options,
                      const TEditorEnvironment& env, int printableHeight, int printableWidth)
{
    // The elements go into their own list so the header lines, which need the final heights, can
    // be placed in front at the end.
    report::TPredloha body;
    TLineWriter out(body, env, std::clamp(printableWidth, 1, MaxDesignLength));
    const int W = out.W;
    const int Hp = std::clamp(printableHeight, 1, MaxDesignLength);
    const int h = std::clamp(env.ImplVyska, 1, MaxDesignLength);
    const int s = std::clamp(env.ImplVyskaFontu, 1, 1000);
    // This is three quarters of the font size, rounded down, and serves as the width of one
    // character. For example, s = 10 gives q = 7.
    const int q = (3 * s) / 4;
    // A detail template has no page head, so its captions go into section Z instead of H.
    const QString captionSection = options.Detail ? QStringLiteral("Z") : QStringLiteral("H");
    const QString T = QStringLiteral("T");
    // One of the four branches below fills this with a pair of values for each of sections 0 to 4.
    int sections[5][2];

    if (!options.RowStyle) {
        if (!options.Detail)
            out.TitleAndDate();
        int x = 0, y = 0;
        for (const TWizardField& field : fields) {
            // The column width is q units per character plus 2s of margin, capped at the full
            // width. With s = 10 and a 30-character field, d = 7·30 + 20 = 230.
            const int d = std::min(q * std::min(field.Width, MaxDesignLength) + 2 * s, W);
            // A column that would cross the right edge starts a new row one element height lower.
            // With W = 600, columns of 230 and 300 share a row (530), and a following 160-wide
            // column wraps because 690 > 600.
            if (x + d > W) {
                x = 0;
                y += h;
            }
            const QString source = SourceOf(field, options.ByName);
            // The caption sits at the same x and y as the value, but in the caption section. It is
            // either a fixed text carrying the caption or an element bound to the same source as
            // the value.
            if (options.Captions) {
                if (options.CaptionsAsText)
                    out.Field(captionSection, 1, QStringLiteral("0"), x, y, d, field.Alignment, &field.Caption);
                else
                    out.Field(captionSection, 3, source, x, y, d, field.Alignment);
            }
            out.Field(T, 2, source, x, y, d, field.Alignment);
            x += d;
        }
        // A partly filled last row still takes a full row height.
        if (x > 0)
            y += h;
        // The extra separating rule is added only when the values fill more than one row height.
        if (y > h) {
            out.Rule(T, y);
            y += 8;
        }
        out.Rule(captionSection, y);
        if (!options.Detail) {
            out.PageNumber();
            // The body section's pair carries y, the total extent of the values. A detail template
            // gets a different set of pairs and no page number.
            const int list[5][2] = {{1, 96}, {1, y + 8}, {1, y}, {0, 16}, {1, 32}};
            std::copy(&list[0][0], &list[0][0] + 10, &sections[0][0]);
        } else {
            const int list[5][2] = {{1, y + 8}, {0, 16}, {1, y}, {0, 16}, {0, 16}};
            std::copy(&list[0][0], &list[0][0] + 10, &sections[0][0]);
        }
    } else {
        // In row style, each field takes a row with its caption on the left and its value on the
        // right, and a rule at 5 comes first.
        if (!options.Detail) {
            out.TitleAndDate();
            out.Rule(QStringLiteral("H"), 5);
        } else {
            out.Rule(QStringLiteral("Z"), 5);
        }
        // The caption column is twelve characters wide; the values start 8 units to its right.
        const int cw = q * 12;
        int y = 0, B = 0;
        for (const TWizardField& field : fields) {
            // The value width is capped at the space left of the row and never falls below 3.
            const int v = std::max(std::min(q * std::min(field.Width, MaxDesignLength) + 2 * s, W - cw - 8), 3);
            const QString source = SourceOf(field, options.ByName);
            if (options.Captions) {
                if (options.CaptionsAsText)
                    out.Field(T, 1, QStringLiteral("0"), 0, y, cw, 1, &field.Caption);
                else
                    out.Field(T, 3, source, 0, y, cw, 1);
            }
            out.Field(T, 2, source, cw + 8, y, v, field.Alignment);
            // B keeps the bottom of the last written row, so it stays correct when the loop
            // breaks. The loop stops once another row would reach into the last 144 units of the
            // printable height. For example, with h = 20 and Hp = 1000, rows go on while b + 20 ≤
            // 856.
            const int b = y + h;
            B = b;
            if (b + h > Hp - 144)
                break;
            y = b;
        }
        out.Rule(T, B + 8);
        if (!options.Detail) {
            out.PageNumber();
            const int list[5][2] = {{1, 96}, {1, 16}, {1, B + 16}, {0, 16}, {1, 32}};
            std::copy(&list[0][0], &list[0][0] + 10, &sections[0][0]);
        } else {
            const int list[5][2] = {{1, 16}, {0, 16}, {1, B + 16}, {0, 16}, {0, 16}};
            std::copy(&list[0][0], &list[0][0] + 10, &sections[0][0]);
        }
    }

    report::TPredloha head;
    // The header holds the unit line, the raster line and one line per section, in that order.
    head << QStringLiteral("I,5,%1").arg(env.UseUnits) << QStringLiteral("I,6,0,%1,%2").arg(env.RastrX).arg(env.RastrY);
    for (int i = 0; i < 5; ++i)
        head << QStringLiteral("I,3,%1,%2,%3").arg(i).arg(sections[i][0]).arg(sections[i][1]);
    // Lines the caller already had stay between the header and the generated elements.
    lines = head + lines + body;
}

// For example, from = [a,b,c,d] with selected {3,1,1}: rows becomes [1,3], d and then b are taken,
// to gains d,b, from becomes [a,c], and min(1,1) = 1 selects c.
int MoveNames(QStringList& from, QStringList& to, const QList<int>& selected)
{
    QList<int> rows = selected;
    std::sort(rows.begin(), rows.end());
    // Sorting and removing duplicates means each row is taken once. Walking the rows from the
    // highest down keeps the lower indices valid while takeAt shrinks the list.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (*it >= 0 && *it < from.size())
            to << from.takeAt(*it);
    if (from.isEmpty())
        return -1;
    // Rows outside the list are not checked here, so a first row past the new end falls back to
    // the last row.
    const int first = rows.isEmpty() ? 0 : rows.first();
    return std::min(first, int(from.size()) - 1);
}

// ---- the dialog

TDlgNovaSestava::TDlgNovaSestava(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DlgNovaSestava"));
    setWindowTitle(QStringLiteral("Návrh nové předlohy"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Dostupné položky:"), this));
    SrcList = new QListWidget(this);
    SrcList->setObjectName(QStringLiteral("SrcList"));
    SrcList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(SrcList);
    lists->addLayout(left);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    // The move buttons are stacked between the two lists and never become auto-default, so Enter
    // does not press them.
    const auto button = [this, middle](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMaximumWidth(40);
        middle->addWidget(b);
    };
    button(IncludeBtn, "IncludeBtn", ">");
    button(IncAllBtn, "IncAllBtn", ">>");
    button(ExcludeBtn, "ExcludeBtn", "<");
    button(ExAllBtn, "ExAllBtn", "<<");
    middle->addStretch(1);
    lists->addLayout(middle);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Vybrané položky:"), this));
    DstList = new QListWidget(this);
    DstList->setObjectName(QStringLiteral("DstList"));
    DstList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Dragging reorders the chosen names, and ChosenNames reads them in row order, so dragging
    // sets the layout order.
    DstList->setDragDropMode(QAbstractItemView::InternalMove);
    DstList->setDefaultDropAction(Qt::MoveAction);
    right->addWidget(DstList);
    lists->addLayout(right);

    auto* options = new QVBoxLayout;
    auto* style = new QGroupBox(QStringLiteral("Styl předlohy:"), this);
    auto* styleLayout = new QHBoxLayout(style);
    SBSloupce = new QToolButton(style);
    SBSloupce->setObjectName(QStringLiteral("SBSloupce"));
    SBSloupce->setText(QStringLiteral("Sloupce"));
    SBRadky = new QToolButton(style);
    SBRadky->setObjectName(QStringLiteral("SBRadky"));
    SBRadky->setText(QStringLiteral("Řádky"));
    // The two style buttons exclude each other, and columns is checked at start. Options reads
    // only SBRadky.
    for (QToolButton* b : {SBSloupce, SBRadky}) {
        b->setCheckable(true);
        b->setAutoExclusive(true);
        styleLayout->addWidget(b);
    }
    SBSloupce->setChecked(true);
    options->addWidget(style);
    CBSledovatPodle = new QCheckBox(QStringLiteral("Pol. podle názvu"), this);
    CBSledovatPodle->setObjectName(QStringLiteral("CBSledovatPodle"));
    CBPopisyPolozek = new QCheckBox(QStringLiteral("Popisy položek"), this);
    CBPopisyPolozek->setObjectName(QStringLiteral("CBPopisyPolozek"));
    CBPopisyTextem = new QCheckBox(QStringLiteral("Popisy textem"), this);
    CBPopisyTextem->setObjectName(QStringLiteral("CBPopisyTextem"));
    BtnFormat = new QPushButton(QStringLiteral("Formát papíru"), this);
    BtnFormat->setObjectName(QStringLiteral("BtnFormat"));
    for (QWidget* w : std::initializer_list<QWidget*>{CBSledovatPodle, CBPopisyPolozek, CBPopisyTextem, BtnFormat})
        options->addWidget(w);
    options->addStretch(1);
    lists->addLayout(options);
    layout->addLayout(lists);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("Navrhnout"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    ManualBtn = new QPushButton(QStringLiteral("Ručně"), this);
    ManualBtn->setObjectName(QStringLiteral("ManualBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Storno"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // None of these buttons become the default on focus. All three close through the done override
    // below.
    for (QPushButton* b : {OKBtn, ManualBtn, CancelBtn}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);
    resize(520, 320);

    connect(IncludeBtn, &QPushButton::clicked, this, [this] { Move(true, false); });
    connect(IncAllBtn, &QPushButton::clicked, this, [this] { Move(true, true); });
    connect(ExcludeBtn, &QPushButton::clicked, this, [this] { Move(false, false); });
    connect(ExAllBtn, &QPushButton::clicked, this, [this] { Move(false, true); });
    connect(SrcList, &QListWidget::itemDoubleClicked, this, [this] { Move(true, false); });
    connect(DstList, &QListWidget::itemDoubleClicked, this, [this] { Move(false, false); });
    connect(BtnFormat, &QPushButton::clicked, this, [this] {
        if (OnPaperFormat)
            OnPaperFormat();
    });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(ManualBtn, &QPushButton::clicked, this, [this] { done(ResultManual); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // The chosen list starts empty, so there is nothing to exclude yet.
    ExcludeBtn->setEnabled(false);
    ExAllBtn->setEnabled(false);
}

namespace {

QStringList Names(const QListWidget* list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    return names;
}

} // namespace

void TDlgNovaSestava::Move(bool toChosen, bool all)
{
    QListWidget* from = toChosen ? SrcList : DstList;
    QListWidget* to = toChosen ? DstList : SrcList;
    // Both lists are rebuilt from plain name lists, which makes the name operations testable apart
    // from the widgets.
    QStringList fromNames = Names(from), toNames = Names(to);
    QList<int> rows;
    for (int i = 0; i < from->count(); ++i)
        if (all || from->item(i)->isSelected())
            rows << i;
    int select = -1;
    // Moving everything keeps the source order, while a selective move goes through MoveNames and
    // arrives last-selected-first.
    if (all) {
        toNames += fromNames;
        fromNames.clear();
    } else {
        select = MoveNames(fromNames, toNames, rows);
    }
    from->clear();
    from->addItems(fromNames);
    to->clear();
    to->addItems(toNames);
    from->setFocus();
    // MoveNames returns -1 when the source list is emptied; only then is the selection left unset.
    if (select >= 0) {
        from->setCurrentRow(select);
        from->item(select)->setSelected(true);
    }
    // The buttons follow the list contents after every move.
    UpdateButtons();
}

void TDlgNovaSestava::UpdateButtons()
{
    IncludeBtn->setEnabled(SrcList->count() > 0);
    IncAllBtn->setEnabled(SrcList->count() > 0);
    ExcludeBtn->setEnabled(DstList->count() > 0);
    ExAllBtn->setEnabled(DstList->count() > 0);
}

QStringList TDlgNovaSestava::ChosenNames() const
{
    return Names(DstList);
}

TWizardOptions TDlgNovaSestava::Options() const
{
    TWizardOptions options;
    options.RowStyle = SBRadky->isChecked();
    options.ByName = CBSledovatPodle->isChecked();
    options.Captions = CBPopisyPolozek->isChecked();
    options.CaptionsAsText = CBPopisyTextem->isChecked();
    options.Detail = Detail;
    return options;
}

void TDlgNovaSestava::Generate(report::TPredloha& lines, const report::TSestavaTyp& report, int printableHeight,
                               int printableWidth) const
{
    // The current editor environment supplies the default font, height and units for this
    // generation.
    GenerateTemplate(lines, WizardFields(report, ChosenNames()), Options(), EditorEnvironment(), printableHeight,
                     printableWidth);
}

void TDlgNovaSestava::done(int result)
{
    // Accepting with an empty chosen list shows a message and keeps the dialog open. ResultManual
    // and Rejected close it even when nothing is chosen.
    if (result == QDialog::Accepted && DstList->count() == 0) {
        DesignerBox(QStringLiteral("Informace"),
                    QStringLiteral("Nebyly vybrány žádné položky. Návrh nemůže být proveden!"),
                    platform::MbOk | platform::MbIconAsterisk);
        return;
    }
    QDialog::done(result);
}

} // namespace designer
