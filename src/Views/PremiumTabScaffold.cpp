/*
 * Builds a scroll area whose surface follows the viewport's width and centres one column of
 * limited width. Both public constructors delegate to the private one, which decides whether the
 * heading exists. The column stacks the optional heading, the layout handed out by contentLayout()
 * and a final stretch.
 */
#include "Views/PremiumTabScaffold.h"

#include "Views/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

PremiumTabScaffold::PremiumTabScaffold(const QString &title, const QString &subtitle, QWidget *parent)
    : PremiumTabScaffold(title, subtitle, true, parent)
{
}

PremiumTabScaffold::PremiumTabScaffold(QWidget *parent)
    : PremiumTabScaffold(QString(), QString(), false, parent)
{
}

PremiumTabScaffold::PremiumTabScaffold(const QString &title, const QString &subtitle, bool withHeading,
                                       QWidget *parent)
    : QScrollArea(parent), m_column(new QWidget), m_content(nullptr)
{
    setObjectName(QStringLiteral("pageScaffold"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setStyleSheet(Theme::scrollBarStyle());

    auto *surface = new QWidget;
    surface->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(surface);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    centring->addStretch(0);
    // Only the column has a stretch factor, so it takes the width first and the side spacers share
    // the rest: a 1200 wide viewport leaves 110 on each side.
    centring->addWidget(m_column, 1);
    centring->addStretch(0);

    m_column->setObjectName(QStringLiteral("pageColumn"));
    m_column->setMaximumWidth(maximumColumnWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *outer = new QVBoxLayout(m_column);
    outer->setContentsMargins(22, 22, 22, 22);
    outer->setSpacing(16);

    if (withHeading) {
        auto *heading = new QVBoxLayout;
        heading->setSpacing(4);
        m_title = Theme::label(title, Theme::systemFont(30, QFont::Bold), Theme::white(), m_column);
        m_title->setObjectName(QStringLiteral("pageTitle"));
        m_subtitle = Theme::wrappedLabel(subtitle, Theme::font(Theme::TextStyle::subheadline),
                                         Theme::white(0.84), m_column);
        m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
        // Hidden when empty, so the layout leaves no gap for it.
        m_subtitle->setVisible(!subtitle.isEmpty());
        heading->addWidget(m_title);
        heading->addWidget(m_subtitle);
        outer->addLayout(heading);
    }

    m_content = new QVBoxLayout;
    m_content->setSpacing(16);
    outer->addLayout(m_content);
    // Takes up spare height, keeping the content of a short page at the top.
    outer->addStretch(1);

    // The surface has its layout before this call, as QScrollArea requires. setWidget() also turns
    // the surface's background fill on, so it is turned off again afterwards.
    setWidget(surface);
    // The backdrop shows through the page.
    surface->setAutoFillBackground(false);
}
