/*
 * Lays out a fixed header above a scrolling glossary, all created in the constructor and not
 * changed afterwards. The text comes from the static table in sections(); the constructor hands
 * each section to addSection, which turns its entries into EntryPanel widgets. Backgrounds are
 * layered: the dialog paints a dark gradient, the scroll area is kept unfilled so the gradient
 * shows through, and each panel adds a translucent white shape on top. Adding an entry to the
 * table is enough to make it appear.
 */
#include "Views/TerminologyGuideView.h"

#include "Views/Theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One glossary entry on its faint rounded panel.
class EntryPanel final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Paints before the child labels, so the text lies on top of the panel. The fill is mostly
    // transparent and lightens the gradient behind it without covering it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, Theme::white(0.06));
    }
};

} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// and references to its entries stay valid. List order is display order.
const QList<TerminologyGuideView::Section> &TerminologyGuideView::sections()
{
    // Where a definition spans several adjacent literals, the compiler joins them first and _s
    // applies to the whole, so each piece needs its own trailing space where words would otherwise
    // run together.
    static const QList<Section> glossary = {
        {u"Core Signals"_s,
         {
             {u"Safe to Close"_s, u"Binary result. Green only when no critical blockers, no pending uploads, "
                                  u"no conflicts, and no "
                                  u"upload/download errors are detected."_s},
             {u"Upload Trust Score"_s,
              u"0-100 confidence score for upload integrity. Cloud-only files do not reduce this score."_s},
             {u"Local Availability"_s,
              u"0-100 estimate of how much watched content is currently downloaded on this Mac."_s},
             {u"Top Blockers"_s,
              u"The highest-risk files currently reducing trust. These are the first items to inspect before "
              u"travel, shutdown, or handoff."_s},
         }},
        {u"Status Colors"_s,
         {
             {u"Green"_s,
              u"No critical sync risks detected in watched folders. Usually safe for shutdown or travel."_s},
             {u"Yellow"_s,
              u"Some risk exists or confidence is incomplete. Review blockers before relying on sync."_s},
             {u"Red"_s,
              u"High risk. Sync may be incomplete or failing. Do not assume files are safely uploaded."_s},
         }},
        {u"Blocker Reasons"_s,
         {
             {u"Conflict Detected"_s, u"iCloud reports unresolved file version conflicts."_s},
             {u"Upload Error"_s, u"A file failed to upload to iCloud."_s},
             {u"Download Error"_s, u"A file failed to download to this Mac."_s},
             {u"Upload Stalled"_s,
              u"A file appears to be uploading but has not progressed for the configured threshold window."_s},
             {u"Not Uploaded"_s, u"The file has local changes that are not yet fully uploaded."_s},
             {u"Cloud-Only (Not Local)"_s,
              u"The file can still be safely in iCloud, but a local copy is not present on this Mac right now."_s},
             {u"Outside iCloud"_s,
              u"A watched folder is outside iCloud Drive, so upload trust cannot be guaranteed by iCloud metadata."_s},
             {u"Folder Unavailable"_s, u"A watched folder path does not exist on this Mac."_s},
         }},
        {u"Audit and Proof"_s,
         {
             {u"Audit Timeline"_s, u"History of scan snapshots showing trust movement over time."_s},
             {u"Proof Packet"_s,
              u"Exportable JSON evidence containing current report + scan history for IT or Apple support."_s},
             {u"Critical Folder Watchlist"_s,
              u"Your high-stakes folders (client work, school, invoices) used to compute trust."_s},
         }},
    };
    return glossary;
}

TerminologyGuideView::TerminologyGuideView(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"terminologyGuide"_s);
    setWindowTitle(tr("Terminology Guide"));
    setMinimumSize(560, 460);
    resize(620, 640);

    auto *stack = new QVBoxLayout(this);
    // No outer margin, so the divider and the scroll area reach the window edges; the header and
    // the glossary content set their own insets.
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 12);
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = Theme::label(tr("Terminology Guide"), Theme::font(Theme::TextStyle::title3, QFont::Bold),
                                 Theme::white(), this);
    title->setObjectName(u"guideTitle"_s);
    QLabel *subtitle = Theme::label(tr("What each trust signal and blocker reason means."),
                                    Theme::font(Theme::TextStyle::caption), Theme::white(0.72), this);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch(1);

    auto *close = new QPushButton(tr("Close"), this);
    close->setObjectName(u"closeButton"_s);
    // Push buttons in a QDialog are auto-default, which would let Enter press Close. This switches
    // that off.
    close->setAutoDefault(false);
    close->setToolTip(tr("Close (Esc, Ctrl+W)"));
    close->setStyleSheet(u"QPushButton { background: rgba(255,255,255,41); color: white; border: none;"
                         u" border-radius: 6px; padding: 4px 12px; }"
                         u"QPushButton:pressed { background: rgba(255,255,255,70); }"_s);
    // The button and both shortcuts end in reject(), so every one of these ways out gives the same
    // Rejected result.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // A QShortcut is active for the whole window by default, so the keys work whichever child
        // has the focus.
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QDialog::reject);
    }
    header->addWidget(close);
    stack->addLayout(header);

    auto *divider = Theme::divider(this);
    stack->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"glossaryScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so long definitions wrap again on resize and the
    // horizontal scroll bar can stay off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->verticalScrollBar()->setStyleSheet(Theme::scrollBarStyle());
    // Has no parent yet; setWidget below hands it to the scroll area, which then owns it.
    auto *content = new QWidget;
    auto *glossary = new QVBoxLayout(content);
    glossary->setContentsMargins(20, 20, 20, 20);
    glossary->setSpacing(18);
    for (const Section &section : sections())
        addSection(glossary, section);
    // Takes up spare height when the window is taller than the glossary, so the sections stay at
    // the top and are not spread apart.
    glossary->addStretch(1);
    scroll->setWidget(content);
    // Must come after setWidget, which turns this property on; set any earlier, it would be undone
    // and the content would cover the gradient.
    content->setAutoFillBackground(false);
    // The stretch factor gives the scroll area all the remaining height, so the header keeps its
    // own size.
    stack->addWidget(scroll, 1);
}

// The glossary layout must already be installed on the content widget. The heading and panels
// start as children of the dialog, and adding the finished column to that layout moves them under
// the content, so they scroll with it.
void TerminologyGuideView::addSection(QVBoxLayout *glossary, const Section &section)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(10);
    QLabel *heading =
        Theme::label(section.title, Theme::font(Theme::TextStyle::title3, QFont::Bold), Theme::white(), this);
    heading->setObjectName(u"sectionTitle"_s);
    column->addWidget(heading);
    for (const Entry &entry : section.entries) {
        auto *panel = new EntryPanel(this);
        // Object names repeat for every entry, so a lookup by name has to expect several matches.
        panel->setObjectName(u"glossaryEntry"_s);
        auto *lines = new QVBoxLayout(panel);
        // The inset equals the panel's corner radius of 12, which keeps the text clear of the
        // rounded corners.
        lines->setContentsMargins(12, 12, 12, 12);
        lines->setSpacing(4);
        QLabel *term =
            Theme::label(entry.term, Theme::font(Theme::TextStyle::headline), Theme::white(), panel);
        term->setObjectName(u"term"_s);
        QLabel *definition = Theme::wrappedLabel(entry.definition, Theme::font(Theme::TextStyle::subheadline),
                                                 Theme::white(0.76), panel);
        definition->setObjectName(u"definition"_s);
        lines->addWidget(term);
        lines->addWidget(definition);
        column->addWidget(panel);
    }
    glossary->addLayout(column);
}

// Runs the gradient from corner to corner of the current rectangle, so it is stretched to fit
// after a resize. It fills the whole dialog and is the backdrop for the header and the unfilled
// scroll area.
void TerminologyGuideView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, Theme::srgb(0.04, 0.06, 0.10));
    gradient.setColorAt(1, Theme::srgb(0.03, 0.03, 0.07));
    painter.fillRect(rect(), gradient);
}
