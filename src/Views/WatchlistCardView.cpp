/*
 * Fills a fixed header once and then rebuilds the list below it from the watchlist store whenever
 * showValues() finds that its folders differ from the copy kept in m_shown. The buttons change
 * nothing in the card directly: they call the view model, and the rows follow at the next
 * showValues().
 */
#include "Views/WatchlistCardView.h"

#include "ViewModels/DashboardViewModel.h"
#include "Views/DashboardPanel.h"
#include "Views/ElidedLabel.h"
#include "Views/SymbolIcons.h"
#include "Views/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

WatchlistCardView::WatchlistCardView(DashboardViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel)
{
    setObjectName(u"watchlistCard"_s);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *content = new QVBoxLayout(this);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(12);
    m_add = new QPushButton(SymbolIcons::icon(u"plus"_s, Theme::white()), tr("Add Folder"), this);
    m_add->setObjectName(u"addFolderButton"_s);
    m_add->setAccessibleName(tr("Add Folder"));
    m_add->setIconSize(QSize(11, 11));
    const QColor teal = Theme::named(Theme::NamedColor::teal);
    // Each arg() call replaces every occurrence of the lowest-numbered marker left, so three calls
    // fill all the repeated colour triples.
    m_add->setStyleSheet(
        u"QPushButton { background: rgba(%1,%2,%3,200); color: white; border: 1px solid rgba(%1,%2,%3,230);"
        u" border-radius: 6px; padding: 4px 10px; font-weight: 600; }"
        u"QPushButton:pressed { background: rgba(%1,%2,%3,255); }"
        u"QPushButton:focus { border: 1px solid rgba(255,255,255,170); }"_s.arg(teal.red())
            .arg(teal.green())
            .arg(teal.blue()));
    connect(m_add, &QPushButton::clicked, m_viewModel, &DashboardViewModel::addFolderFromPanel);
    DashboardPanel::addCardHeader(content, tr("Critical Folder Watchlist"), m_add,
                                  tr("Mark the folders you cannot afford to lose."));
    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(12);
    content->addLayout(m_list);
    // Comes last because it adds widgets to m_list, which must exist by then.
    showValues();
}

void WatchlistCardView::showValues()
{
    const QList<WatchFolder> &folders = m_viewModel->watchlist()->folders();
    // m_shown starts out empty, so an empty watchlist would look unchanged on the first call and
    // the empty state would never appear; m_built forces that first build.
    if (m_built && folders == m_shown)
        return;
    m_built = true;
    m_shown = folders;
    // Deleting a child widget also takes it out of its layout, so m_list needs no cleaning of its
    // own. The pointers are left dangling by qDeleteAll, hence the clear() after it. Either the
    // rows or m_empty exist, not both, and deleting a null m_empty does nothing.
    qDeleteAll(m_rows);
    m_rows.clear();
    delete m_empty;
    m_empty = nullptr;
    if (folders.isEmpty()) {
        m_empty = DashboardPanel::emptyState(
            u"No folders tracked"_s, u"Add at least one critical folder to activate trust scoring."_s, this);
        m_list->addWidget(m_empty);
        return;
    }
    for (const WatchFolder &folder : folders) {
        QWidget *row = folderRow(folder);
        m_rows.append(row);
        m_list->addWidget(row);
    }
}

// Builds one row, owned by the card through its parent, but leaves it to the caller to put it in
// m_list and m_rows. The row shows a snapshot of the folder and is replaced, not updated, when the
// list changes.
QWidget *WatchlistCardView::folderRow(const WatchFolder &folder)
{
    auto *row = new QWidget(this);
    row->setObjectName(u"folderRow"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel *name =
        Theme::wrappedLabel(folder.name, Theme::font(Theme::TextStyle::headline), Theme::white(), row);
    name->setObjectName(u"folderName"_s);
    texts->addWidget(name);
    auto *path = new ElidedLabel(row);
    path->setObjectName(u"folderPath"_s);
    path->setSelectable(true);
    path->setFont(Theme::font(Theme::TextStyle::caption));
    path->setColor(Theme::white(0.74));
    path->setMaximumLines(2);
    // Eliding in the middle keeps both the root and the last folder of a long path in view.
    path->setElideMode(Qt::ElideMiddle);
    path->setText(folder.path);
    texts->addWidget(path);
    line->addLayout(texts, 1);

    auto *remove = new QPushButton(row);
    remove->setObjectName(u"removeFolderButton"_s);
    remove->setIcon(SymbolIcons::icon(u"trash"_s, Theme::named(Theme::NamedColor::red)));
    remove->setIconSize(QSize(15, 15));
    remove->setFlat(true);
    remove->setAccessibleName(tr("Remove %1").arg(folder.name));
    // Two folders can share a name, so the path is what tells their remove buttons apart for a
    // screen reader.
    remove->setAccessibleDescription(folder.path);
    remove->setToolTip(tr("Remove %1").arg(folder.name));
    remove->setStyleSheet(u"QPushButton { background: transparent; border: 1px solid transparent;"
                          u" border-radius: 6px; padding: 3px; }"
                          u"QPushButton:pressed { background: rgba(255,255,255,40); }"
                          u"QPushButton:focus { border: 1px solid rgba(255,255,255,150); }"_s);
    // Copied because the folder reference points into a list that may have changed by the time of
    // the click. The id also finds the right folder whatever its position is then.
    const QUuid id = folder.id;
    connect(remove, &QPushButton::clicked, m_viewModel, [viewModel = m_viewModel, id] {
        viewModel->watchlist()->removeFolder(id);
        viewModel->refresh();
    });
    // Aligned to the top so that the button stays level with the name when the path takes two
    // lines.
    line->addWidget(remove, 0, Qt::AlignTop);
    return row;
}
