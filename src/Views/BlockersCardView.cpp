/*
 * Shows the first blockers of the view model's report as rows, or an empty state when there are
 * none. showValues() compares the blockers with those last shown and refills the rows only if they
 * differ, but it recomputes the ages at every call from the clock passed to the constructor. Rows
 * are made by blockerRow(), reused for whichever blocker takes their place, and hidden when not
 * needed. The path behind each reveal button is therefore kept in m_paths by row index, next to
 * m_inUse, which tells how many rows count.
 */
#include "Views/BlockersCardView.h"

#include "Models/DisplayFormat.h"
#include "ViewModels/DashboardViewModel.h"
#include "Views/DashboardPanel.h"
#include "Views/ElidedLabel.h"
#include "Views/SymbolIcons.h"
#include "Views/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BlockersCardView::BlockersCardView(DashboardViewModel *viewModel, Clock clock, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_clock(std::move(clock))
{
    setObjectName(u"blockersCard"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    m_count = Theme::label(QString(), Theme::font(Theme::TextStyle::caption, QFont::DemiBold),
                           Theme::white(0.75), this);
    m_count->setObjectName(u"blockerCount"_s);
    DashboardPanel::addCardHeader(content, tr("Top Blockers"), m_count);
    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    content->addLayout(m_list);
    m_empty = DashboardPanel::emptyState(
        u"No blockers detected"_s, u"Your watched folders currently show no obvious sync blockers."_s, this);
    m_list->addWidget(m_empty);
    // Already calls the clock, so the clock passed in must be callable during construction.
    showValues();
}

QString BlockersCardView::ageText(const std::optional<QDateTime> &lastModified, const QDateTime &now)
{
    // A missing date and an invalid one both end as "Unknown age", as does a duration for which
    // durationText() gives no text. The difference is taken in milliseconds and passed on in
    // seconds: a file changed 90,000 ms before now gives 90.0.
    if (!lastModified || !lastModified->isValid())
        return u"Unknown age"_s;
    const std::optional<QString> text =
        DisplayFormat::durationText(double(lastModified->msecsTo(now)) / 1000.0);
    return text ? *text + u" old"_s : u"Unknown age"_s;
}

QString BlockersCardView::fileName(const QString &filePath)
{
    QString path = filePath;
    // Trailing slashes would make the last section empty, so "/a/Docs/" is cut to "/a/Docs" and
    // gives "Docs". The size check stops at one character: "/" stays, its last section is empty,
    // and the path itself is returned.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString last = path.section(u'/', -1);
    return last.isEmpty() ? filePath : last;
}

QColor BlockersCardView::iconColor(BlockerReason reason)
{
    // There is no default case, so a compiler that checks enum switches can point out a reason
    // added later. Until it is listed, such a reason gets the red below.
    switch (reason) {
    case BlockerReason::outsideICloud:
    case BlockerReason::stalledUpload:
    case BlockerReason::notUploaded:
        return Theme::named(Theme::NamedColor::orange);
    case BlockerReason::notDownloaded:
        return Theme::named(Theme::NamedColor::yellow);
    case BlockerReason::unavailableFolder:
    case BlockerReason::unresolvedConflict:
    case BlockerReason::uploadError:
    case BlockerReason::downloadError:
        return Theme::named(Theme::NamedColor::red);
    }
    return Theme::named(Theme::NamedColor::red);
}

QList<QWidget *> BlockersCardView::rows() const
{
    // Spare rows stay in m_rows while hidden, so only the first m_inUse are given out.
    QList<QWidget *> panels;
    for (qsizetype i = 0; i < m_inUse; ++i)
        panels.append(m_rows.at(i).panel);
    return panels;
}

QWidget *BlockersCardView::emptyState() const
{
    return m_inUse == 0 ? m_empty : nullptr;
}

void BlockersCardView::showValues()
{
    const QList<SyncBlocker> &blockers = m_viewModel->report().blockers;
    // Counts all blockers in the report, even those beyond the shownBlockers limit that get no
    // row.
    m_count->setText(QString::number(blockers.size()) + tr(" total"));
    const qsizetype count = std::min(blockers.size(), shownBlockers);
    QList<SyncBlocker> shown = blockers.first(count);
    // The ids are blanked in this copy only, so blockers that differ in nothing but their id
    // compare as equal and the rows are left alone.
    for (SyncBlocker &blocker : shown)
        blocker.id = QUuid();
    if (shown != m_shown) {
        while (m_rows.size() < count)
            m_rows.append(blockerRow(m_rows.size()));
        // Must come before the loop, because fillRow() writes to m_paths at the row's index.
        m_paths.resize(m_rows.size());
        // Going from four blockers to two refills rows 0 and 1, hides rows 2 and 3 and sets
        // m_inUse to 2.
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (i < count)
                fillRow(i, blockers.at(i));
            m_rows.at(i).panel->setVisible(i < count);
        }
        m_inUse = count;
        m_empty->setVisible(count == 0);
        m_shown = shown;
    }
    // Ages move on with every redraw.
    const QDateTime now = m_clock();
    for (qsizetype i = 0; i < count; ++i)
        m_rows.at(i).age->setText(ageText(blockers.at(i).lastModified, now));
}

void BlockersCardView::fillRow(qsizetype index, const SyncBlocker &blocker)
{
    const Row &row = m_rows.at(index);
    const QColor colour = iconColor(blocker.reason);
    const int side = Theme::font(Theme::TextStyle::headline).pixelSize() + 3;
    row.icon->setPixmap(
        SymbolIcons::pixmap(u"exclamationmark.circle.fill"_s, colour, side, qApp->devicePixelRatio()));
    // Keeps the colour readable from the label, since the pixmap alone does not tell it.
    row.icon->setProperty("iconColor", colour);
    row.icon->setAccessibleName(title(blocker.reason));
    row.reason->setText(title(blocker.reason));
    row.name->setText(fileName(blocker.filePath));
    row.path->setText(blocker.filePath);
    row.details->setText(blocker.details);
    row.folder->setText(blocker.folderName);
    // Every reveal button has the same name, so the path in the description is what tells them
    // apart for assistive tools.
    row.reveal->setAccessibleDescription(blocker.filePath);
    row.reveal->setToolTip(blocker.filePath);
    m_paths[index] = blocker.filePath;
}

// One row's widgets, empty until filled; its button reveals the path of its place.
BlockersCardView::Row BlockersCardView::blockerRow(qsizetype index)
{
    Row parts{};
    auto *row = new DashboardPanel(0.06, QMargins(12, 12, 12, 12), 0, this);
    row->setObjectName(u"blockerRow"_s);
    parts.panel = row;
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    row->contentLayout()->addLayout(line);

    parts.icon = new QLabel(row);
    parts.icon->setObjectName(u"blockerIcon"_s);
    parts.icon->setContentsMargins(0, 2, 0, 0);
    line->addWidget(parts.icon, 0, Qt::AlignTop);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    parts.reason = Theme::label(QString(), Theme::font(Theme::TextStyle::headline), Theme::white(), row);
    parts.reason->setObjectName(u"blockerReason"_s);
    titleLine->addWidget(parts.reason);
    titleLine->addStretch(1);
    parts.age = Theme::label(QString(), Theme::font(Theme::TextStyle::caption2), Theme::white(0.55), row);
    parts.age->setObjectName(u"blockerAge"_s);
    titleLine->addWidget(parts.age);
    lines->addLayout(titleLine);

    parts.name =
        Theme::wrappedLabel(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::white(0.86), row);
    parts.name->setObjectName(u"blockerFileName"_s);
    lines->addWidget(parts.name);

    parts.path = new ElidedLabel(row);
    parts.path->setObjectName(u"blockerPath"_s);
    parts.path->setSelectable(true);
    parts.path->setFont(Theme::font(Theme::TextStyle::caption));
    parts.path->setColor(Theme::white(0.8));
    parts.path->setMaximumLines(2);
    parts.path->setElideMode(Qt::ElideMiddle);
    lines->addWidget(parts.path);

    // Painted, so a long path in the details is laid out once, not at every layout pass.
    parts.details =
        ElidedLabel::wrapping(QString(), Theme::font(Theme::TextStyle::caption), Theme::white(0.78), row);
    parts.details->setSelectable(true);
    parts.details->setObjectName(u"blockerDetails"_s);
    lines->addWidget(parts.details);

    auto *folderLine = new QHBoxLayout;
    parts.folder = Theme::label(QString(), Theme::font(Theme::TextStyle::caption2), Theme::white(0.5), row);
    parts.folder->setObjectName(u"blockerFolder"_s);
    folderLine->addWidget(parts.folder);
    folderLine->addStretch(1);
    parts.reveal = new QPushButton(u"Reveal in Finder"_s, row);
    parts.reveal->setObjectName(u"revealButton"_s);
    parts.reveal->setAccessibleName(u"Reveal in Finder"_s);
    parts.reveal->setStyleSheet(Theme::tintedButtonStyle(0.2));
    parts.reveal->setFont(Theme::font(Theme::TextStyle::caption));
    // Captures the row's index and not a path, because the row will show other blockers later; the
    // path is looked up at the click. The check against m_inUse makes a spare row's button do
    // nothing: with two rows in use, index 2 is ignored although m_paths may still hold an old
    // path there.
    connect(parts.reveal, &QPushButton::clicked, m_viewModel, [this, index] {
        if (index < m_inUse)
            m_viewModel->revealInFinder(m_paths.at(index));
    });
    folderLine->addWidget(parts.reveal);
    lines->addLayout(folderLine);
    // The stretch gives the text column all the spare width, while the icon keeps its own size.
    line->addLayout(lines, 1);
    m_list->addWidget(row);
    return parts;
}
