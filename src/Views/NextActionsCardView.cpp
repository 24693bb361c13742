/*
 * Fills a fixed header and a pool of reusable rows from the coordinator's report. showValues()
 * runs once at the end of construction and again whenever a caller wants the current report shown.
 * It compares the actions, grows the pool through actionRow(), writes the texts and hides what is
 * left over. m_rows holds the pool, while m_inUse says how many of its first rows are showing.
 */
#include "Views/NextActionsCardView.h"

#include "ViewModels/DashboardViewModel.h"
#include "Views/DashboardPanel.h"
#include "Views/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NextActionsCardView::NextActionsCardView(DashboardViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(u"actionsCard"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    DashboardPanel::addCardHeader(content, tr("Safe Next Actions"),
                                  Theme::label(tr("Low risk first"),
                                               Theme::font(Theme::TextStyle::caption, QFont::DemiBold),
                                               Theme::white(0.65), this));
    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    content->addLayout(m_list);
    // The list layout has to exist by now, since actionRow() adds each new row to it.
    showValues();
}

QList<QWidget *> NextActionsCardView::rows() const
{
    // Only the first m_inUse entries count; the rest of m_rows are hidden spares from a longer
    // list.
    QList<QWidget *> rows;
    for (qsizetype i = 0; i < m_inUse; ++i)
        rows.append(m_rows.at(i).row);
    return rows;
}

void NextActionsCardView::showValues()
{
    QList<RecommendedAction> actions = m_viewModel->report().actions;
    // This works on a copy, so the report keeps its ids. With null ids on both sides, the
    // comparison below ignores them.
    for (RecommendedAction &action : actions)
        action.id = QUuid();
    // m_shown is empty until the first pass, so even a report without actions goes through once.
    if (actions == m_shown)
        return;
    // The pool never shrinks: after five actions and then two, rows three to five stay as hidden
    // spares.
    while (m_rows.size() < actions.size())
        m_rows.append(actionRow());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        if (i < actions.size()) {
            const RecommendedAction &action = actions.at(i);
            row.rank->setText(tr("%1.").arg(action.rank));
            row.title->setText(action.title);
            row.detail->setText(action.detail);
        }
        row.row->setVisible(i < actions.size());
    }
    m_inUse = actions.size();
    m_shown = actions;
}

// One empty row: the rank beside the title over the wrapping detail.
NextActionsCardView::Row NextActionsCardView::actionRow()
{
    Row parts{};
    auto *row = new QWidget(this);
    row->setObjectName(u"actionRow"_s);
    parts.row = row;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    parts.rank = Theme::label(QString(), Theme::font(Theme::TextStyle::headline), Theme::white(0.85), row);
    parts.rank->setObjectName(u"actionRank"_s);
    line->addWidget(parts.rank, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    parts.title =
        Theme::wrappedLabel(QString(), Theme::font(Theme::TextStyle::headline), Theme::white(), row);
    parts.title->setObjectName(u"actionTitle"_s);
    texts->addWidget(parts.title);
    parts.detail =
        Theme::wrappedLabel(QString(), Theme::font(Theme::TextStyle::subheadline), Theme::white(0.72), row);
    parts.detail->setObjectName(u"actionDetail"_s);
    texts->addWidget(parts.detail);
    line->addLayout(texts, 1);
    m_list->addWidget(row);
    return parts;
}
