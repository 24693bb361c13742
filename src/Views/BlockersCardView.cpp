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
    auto *header = new QHBoxLayout;
    header->addWidget(Theme::label(tr("Top Blockers"), Theme::font(Theme::TextStyle::title3, QFont::DemiBold),
                                   Theme::white(), this));
    header->addStretch(1);
    m_count = Theme::label(QString(), Theme::font(Theme::TextStyle::caption, QFont::DemiBold),
                           Theme::white(0.75), this);
    m_count->setObjectName(u"blockerCount"_s);
    header->addWidget(m_count);
    content->addLayout(header);
    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    content->addLayout(m_list);
    showValues();
}

QString BlockersCardView::ageText(const std::optional<QDateTime> &lastModified, const QDateTime &now)
{
    if (!lastModified || !lastModified->isValid())
        return u"Unknown age"_s;
    const std::optional<QString> text =
        DisplayFormat::durationText(double(lastModified->msecsTo(now)) / 1000.0);
    return text ? *text + u" old"_s : u"Unknown age"_s;
}

QString BlockersCardView::fileName(const QString &filePath)
{
    QString path = filePath;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString last = path.section(u'/', -1);
    return last.isEmpty() ? filePath : last;
}

QColor BlockersCardView::iconColor(BlockerReason reason)
{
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

void BlockersCardView::clearRows()
{
    m_rows.clear();
    m_ages.clear();
    m_shownIds.clear();
    m_empty = nullptr;
    delete m_rowHolder;
    m_rowHolder = nullptr;
}

void BlockersCardView::showValues()
{
    const QList<SyncBlocker> &blockers = m_viewModel->report().blockers;
    m_count->setText(QString::number(blockers.size()) + tr(" total"));
    const QList<SyncBlocker> shown = blockers.first(std::min(blockers.size(), shownBlockers));
    QList<QUuid> ids;
    for (const SyncBlocker &blocker : shown)
        ids.append(blocker.id);
    const bool same = ids == m_shownIds && (m_empty != nullptr) == shown.isEmpty();
    if (!same) {
        clearRows();
        // Built before it is shown, so the page lays out once for all rows.
        auto *holder = new QWidget;
        auto *rows = new QVBoxLayout(holder);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(12);
        if (shown.isEmpty()) {
            m_empty = DashboardPanel::emptyState(
                u"No blockers detected"_s, u"Your watched folders currently show no obvious sync blockers."_s,
                holder);
            rows->addWidget(m_empty);
        }
        for (const SyncBlocker &blocker : shown) {
            QWidget *row = blockerRow(blocker, holder);
            m_rows.append(row);
            rows->addWidget(row);
        }
        m_rowHolder = holder;
        m_list->addWidget(holder);
        m_shownIds = ids;
    }
    // Ages move on with every redraw.
    const QDateTime now = m_clock();
    for (qsizetype i = 0; i < shown.size(); ++i)
        m_ages.at(i)->setText(ageText(shown.at(i).lastModified, now));
}

QWidget *BlockersCardView::blockerRow(const SyncBlocker &blocker, QWidget *parent)
{
    auto *row = new DashboardPanel(0.06, QMargins(12, 12, 12, 12), 0, parent);
    row->setObjectName(u"blockerRow"_s);
    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    row->contentLayout()->addLayout(line);

    auto *icon = new QLabel(row);
    icon->setObjectName(u"blockerIcon"_s);
    const QColor colour = iconColor(blocker.reason);
    const int side = Theme::font(Theme::TextStyle::headline).pixelSize() + 3;
    const qreal ratio = qApp->devicePixelRatio();
    QImage image = SymbolIcons::image(u"exclamationmark.circle.fill"_s, colour, qRound(side * ratio));
    image.setDevicePixelRatio(ratio);
    icon->setPixmap(QPixmap::fromImage(image));
    icon->setContentsMargins(0, 2, 0, 0);
    icon->setProperty("iconColor", colour);
    line->addWidget(icon, 0, Qt::AlignTop);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    QLabel *reason =
        Theme::label(title(blocker.reason), Theme::font(Theme::TextStyle::headline), Theme::white(), row);
    reason->setObjectName(u"blockerReason"_s);
    icon->setAccessibleName(title(blocker.reason));
    titleLine->addWidget(reason);
    titleLine->addStretch(1);
    QLabel *age = Theme::label(QString(), Theme::font(Theme::TextStyle::caption2), Theme::white(0.55), row);
    age->setObjectName(u"blockerAge"_s);
    titleLine->addWidget(age);
    m_ages.append(age);
    lines->addLayout(titleLine);

    QLabel *name = Theme::label(fileName(blocker.filePath), Theme::font(Theme::TextStyle::subheadline),
                                Theme::white(0.86), row);
    name->setObjectName(u"blockerFileName"_s);
    name->setWordWrap(true);
    lines->addWidget(name);

    auto *path = new ElidedLabel(row);
    path->setObjectName(u"blockerPath"_s);
    path->setFont(Theme::font(Theme::TextStyle::caption));
    path->setColor(Theme::white(0.8));
    path->setMaximumLines(2);
    path->setElideMode(Qt::ElideMiddle);
    path->setText(blocker.filePath);
    lines->addWidget(path);

    QLabel *details =
        Theme::label(blocker.details, Theme::font(Theme::TextStyle::caption), Theme::white(0.78), row);
    details->setObjectName(u"blockerDetails"_s);
    details->setWordWrap(true);
    lines->addWidget(details);

    auto *folderLine = new QHBoxLayout;
    QLabel *folder =
        Theme::label(blocker.folderName, Theme::font(Theme::TextStyle::caption2), Theme::white(0.5), row);
    folder->setObjectName(u"blockerFolder"_s);
    folderLine->addWidget(folder);
    folderLine->addStretch(1);
    auto *reveal = new QPushButton(u"Reveal in Finder"_s, row);
    reveal->setObjectName(u"revealButton"_s);
    reveal->setAccessibleName(u"Reveal in Finder"_s);
    reveal->setAccessibleDescription(blocker.filePath);
    reveal->setToolTip(blocker.filePath);
    reveal->setStyleSheet(Theme::tintedButtonStyle(0.2));
    reveal->setFont(Theme::font(Theme::TextStyle::caption));
    const QString filePath = blocker.filePath;
    connect(reveal, &QPushButton::clicked, m_viewModel,
            [viewModel = m_viewModel, filePath] { viewModel->revealInFinder(filePath); });
    folderLine->addWidget(reveal);
    lines->addLayout(folderLine);
    line->addLayout(lines, 1);
    return row;
}
