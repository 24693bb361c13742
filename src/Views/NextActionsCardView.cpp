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
    showValues();
}

void NextActionsCardView::showValues()
{
    const QList<RecommendedAction> &actions = m_viewModel->report().actions;
    QList<QUuid> ids;
    for (const RecommendedAction &action : actions)
        ids.append(action.id);
    if (ids == m_shownIds && m_rows.size() == actions.size())
        return;
    m_rows.clear();
    delete m_rowHolder;
    // Built before it is shown, so the page lays out once for all rows.
    m_rowHolder = new QWidget;
    auto *rows = new QVBoxLayout(m_rowHolder);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    for (const RecommendedAction &action : actions) {
        QWidget *row = actionRow(action.rank, action.title, action.detail, m_rowHolder);
        m_rows.append(row);
        rows->addWidget(row);
    }
    m_list->addWidget(m_rowHolder);
    m_shownIds = ids;
}

QWidget *NextActionsCardView::actionRow(qint64 rank, const QString &title, const QString &detail,
                                        QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"actionRow"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    QLabel *rankLabel =
        Theme::label(tr("%1.").arg(rank), Theme::font(Theme::TextStyle::headline), Theme::white(0.85), row);
    rankLabel->setObjectName(u"actionRank"_s);
    line->addWidget(rankLabel, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *titleLabel =
        Theme::wrappedLabel(title, Theme::font(Theme::TextStyle::headline), Theme::white(), row);
    titleLabel->setObjectName(u"actionTitle"_s);
    texts->addWidget(titleLabel);
    QLabel *detailLabel =
        Theme::wrappedLabel(detail, Theme::font(Theme::TextStyle::subheadline), Theme::white(0.72), row);
    detailLabel->setObjectName(u"actionDetail"_s);
    texts->addWidget(detailLabel);
    line->addLayout(texts, 1);
    return row;
}
