/*
 * Builds the statistics window once in the constructor and fills it in Refresh, which runs at the
 * end of construction, on each choice of a list and on request from outside. Refresh first brings
 * the chooser up to date through ShowLists, then hands the chosen list to the gather function and
 * keeps the snapshot. StatisticsTexts turns that snapshot into labels and bar texts. The widgets
 * are children of the window, and the text table is held by reference, so it must outlive the
 * window.
 */
#include "StatisticsDlg.h"

#include "AppIcon.h"
#include "BarChart.h"
#include "StatisticsTexts.h"
#include "platform/Dialog.h"
#include "settings/Language.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

// Told apart by people who do not see red and green apart, and by their lightness in grey.
const QColor StatisticsDlg::kRight(0x1b, 0x9e, 0x77);
const QColor StatisticsDlg::kWrong(0xd9, 0x5f, 0x02);
const QColor StatisticsDlg::kAsked(0x75, 0x70, 0xb3);
// Copies kRight, so it has to stay below it: statics of one source file are initialised in the
// order they are defined.
const QColor StatisticsDlg::kLearned = StatisticsDlg::kRight;

namespace {

// In dialog units.
constexpr int kMargin = 7;
constexpr int kDayColumn = 7;
constexpr int kDayGap = 2;
constexpr int kWordColumn = 16;
constexpr int kWordGap = 6;
constexpr int kDaysPlot = 70;
constexpr int kWordsPlot = 45;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;

QLabel* Title(QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QLabel* Line(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Wraps the plain gather function in one that ignores the list. The wrapper itself is never empty,
// so an empty gather has to be caught inside it; the check in Refresh would not see it. The empty
// ReadLists makes the other constructor hide the chooser.
StatisticsDlg::StatisticsDlg(const CTextTable& texts, std::function<stats::Snapshot()> gather, QWidget* parent)
    : StatisticsDlg(
        texts, [gather = std::move(gather)](std::optional<qint64>) { return gather ? gather() : stats::Snapshot {}; },
        ReadLists(), parent)
{
}

StatisticsDlg::StatisticsDlg(const CTextTable& texts, Gather gather, ReadLists lists, QWidget* parent)
    : QDialog(parent)
    , m_texts(texts)
    , m_gather(std::move(gather))
    , m_readLists(std::move(lists))
{
    // CustomizeWindowHint turns off the default title bar hints, so the window gets just the ones
    // named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Closing deletes the object, so it must be created with new, and a pointer kept elsewhere has
    // to notice the deletion (QPointer, for instance).
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(AppIcon());
    // Set before the dialog units are made, since they are measured from this font.
    setFont(platform::DialogFont());
    const platform::DialogUnits units(font());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(units.X(kMargin), units.Y(kMargin), units.X(kMargin), units.Y(kMargin));
    layout->setSpacing(units.Y(3));
    // The window follows its layout's size hint, so it shrinks and grows as Refresh hides lines or
    // changes texts, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* choice = new QHBoxLayout;
    choice->setSpacing(units.X(4));
    m_pListLabel = new QLabel(this);
    m_pListChooser = new QComboBox(this);
    m_pListChooser->setObjectName(QStringLiteral("lists"));
    m_pListChooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_pListLabel->setBuddy(m_pListChooser);
    choice->addWidget(m_pListLabel);
    choice->addWidget(m_pListChooser);
    choice->addStretch();
    // The signal activated comes from the user's choice alone, not from clear or setCurrentIndex.
    // ShowLists can therefore refill the chooser during Refresh without starting another Refresh.
    connect(m_pListChooser, &QComboBox::activated, this, [this](int position) {
        m_lists.Choose(position);
        Refresh();
    });
    if (!m_readLists) {
        m_pListLabel->hide();
        m_pListChooser->hide();
    }

    m_pDaysTitle = Title(this);
    m_pDays = new BarChart(this);
    m_pDays->setObjectName(QStringLiteral("days"));
    // The charts take their sizes in dialog units as they are; the margins and the button are
    // converted here.
    m_pDays->SetColumnWidth(kDayColumn, kDayGap);
    m_pDays->SetPlotHeight(kDaysPlot);
    m_pWeeks = Line(this);
    m_pPractice = Line(this);
    m_pWordsTitle = Title(this);
    m_pWords = new BarChart(this);
    m_pWords->setObjectName(QStringLiteral("words"));
    m_pWords->SetColumnWidth(kWordColumn, kWordGap);
    m_pWords->SetPlotHeight(kWordsPlot);
    m_pWords->SetShowTotals(true);
    m_pLearned = Line(this);
    // The charts say what they show; the titles above them name them for a screen reader.
    m_pDaysTitle->setBuddy(m_pDays);
    m_pWordsTitle->setBuddy(m_pWords);

    layout->addLayout(choice);
    layout->addSpacing(units.Y(2));
    layout->addWidget(m_pDaysTitle);
    layout->addWidget(m_pDays);
    layout->addWidget(m_pWeeks);
    layout->addWidget(m_pPractice);
    layout->addSpacing(units.Y(4));
    layout->addWidget(m_pWordsTitle);
    layout->addWidget(m_pWords);
    layout->addWidget(m_pLearned);
    m_pMemoryTitle = Title(this);
    m_pMemoryTitle->setObjectName(QStringLiteral("memoryTitle"));
    layout->addSpacing(units.Y(2));
    layout->addWidget(m_pMemoryTitle);
    // By reference, so that the loop stores each new label in the array.
    for (QLabel*& line : m_memoryLines) {
        line = Line(this);
        layout->addWidget(line);
    }

    auto* buttons = new QHBoxLayout;
    m_pClose = new QPushButton(this);
    m_pClose->setMinimumSize(units.X(kButtonWidth), units.Y(kButtonHeight));
    m_pClose->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_pClose);
    layout->addSpacing(units.Y(2));
    layout->addLayout(buttons);
    connect(m_pClose, &QPushButton::clicked, this, &QDialog::close);

    // Asked words are the first series and learned words the second, the order in which Refresh
    // gives each bar its values. These series have no names to translate, so they are set once,
    // unlike those of the days.
    m_pWords->SetSeries({ { QString(), kAsked }, { QString(), kLearned } });
    // Last, because it writes to the widgets made above.
    Refresh();
}

StatisticsDlg::~StatisticsDlg() = default;

// Rebuilds the chooser when SetLists reports a change or when it is still empty, as on the first
// call. Otherwise the entries stay and only the first, which comes from the text table, is written
// again in case the language changed.
void StatisticsDlg::ShowLists()
{
    const bool changed = m_readLists && m_lists.SetLists(m_readLists());
    if (!changed && m_pListChooser->count() > 0) {
        m_pListChooser->setItemText(0, m_texts[UiText::AllLists]);
        return;
    }
    m_pListChooser->clear();
    m_pListChooser->addItem(m_texts[UiText::AllLists]);
    for (const WordList& list : m_lists.Lists())
        m_pListChooser->addItem(list.name);
    // Filling an emptied chooser selects its first entry, so the position kept in m_lists is put
    // back.
    m_pListChooser->setCurrentIndex(m_lists.Position());
}

void StatisticsDlg::Refresh()
{
    // Before the gathering: a new set of lists can change which one is chosen, and the figures
    // must belong to the list the chooser shows.
    ShowLists();
    m_snapshot = m_gather ? m_gather(m_lists.Chosen()) : stats::Snapshot {};
    // Made anew each time, as it picks its locale when constructed.
    const stats::StatisticsTexts texts(m_texts);
    // Every text anew, so that a window shown again after the language changed speaks the new one
    // throughout.
    setWindowTitle(m_texts[UiText::Statistics]);
    m_pListLabel->setText(m_texts[UiText::ListLabel]);
    m_pClose->setText(m_texts[UiText::Close]);
    m_pDaysTitle->setText(m_texts[UiText::StatsAnswersTitle]);
    m_pDays->setAccessibleName(m_texts[UiText::StatsAnswersTitle]);
    // Right before wrong, the same order as the two values of each bar below.
    m_pDays->SetSeries({ { m_texts[UiText::StatsRight], kRight }, { m_texts[UiText::StatsWrong], kWrong } });

    std::vector<BarChart::Bar> days;
    for (const stats::DayAnswers& day : m_snapshot.days)
        days.push_back({ texts.DayLabel(day), { day.answers.right, day.answers.wrong }, texts.DayText(day) });
    m_pDays->SetBars(std::move(days));
    m_pWeeks->setText(texts.WeeksLine(m_snapshot));
    m_pPractice->setText(texts.PracticeLine(m_snapshot));

    const stats::WordProgress& words = m_snapshot.words;
    std::vector<BarChart::Bar> columns;
    for (const stats::WordColumn& column : words.columns) {
        // The learned words stand apart in a colour of their own.
        const bool learned = column.kind == stats::WordColumn::Kind::Learned;
        // Each column fills one of the two series and leaves the other at 0: 12 learned words give
        // { 0, 12 }, 12 words still asked give { 12, 0 }.
        columns.push_back({ texts.ColumnLabel(column), { learned ? 0 : column.words, learned ? column.words : 0 },
            texts.ColumnText(column) });
    }
    m_pWords->SetBars(std::move(columns));
    m_pWordsTitle->setText(texts.WordsTitle(words));
    m_pWords->setAccessibleName(texts.WordsTitle(words));
    const QString learned = texts.LearnedLine(words);
    m_pLearned->setText(learned);
    // The line is empty when every word is asked; hiding the label then leaves no gap in the
    // layout.
    m_pLearned->setVisible(!learned.isEmpty());

    // Each line a label of its own, read out as it stands.
    const bool memory = m_snapshot.memory.has_value();
    m_pMemoryTitle->setVisible(memory);
    m_pMemoryTitle->setText(texts.MemoryTitle());
    const QStringList lines = memory ? texts.MemoryLines(*m_snapshot.memory) : QStringList();
    for (size_t i = 0; i < m_memoryLines.size(); ++i) {
        m_memoryLines[i]->setVisible(memory);
        // QStringList::value gives an empty string past the end, so the labels are emptied when
        // there are no memory figures.
        m_memoryLines[i]->setText(lines.value(static_cast<qsizetype>(i)));
        m_memoryLines[i]->setAccessibleDescription(m_pMemoryTitle->text());
    }
}
