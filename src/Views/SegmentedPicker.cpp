/*
 * Builds a title with a row of checkable buttons, of which normally one is checked. Each button
 * carries its tag as a property, and lookups and selection compare that property, so no separate
 * selection is stored. A click checks the button and emits its tag, while setSelectedTag() changes
 * the buttons without emitting tagChosen.
 */
#include "Views/SegmentedPicker.h"

#include "Views/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

SegmentedPicker::SegmentedPicker(const QString &title, const QList<Segment> &segments, QWidget *parent)
    : QWidget(parent),
      m_title(Theme::label(title, Theme::font(Theme::TextStyle::caption), Theme::white(0.9), this))
{
    // The title is a plain caption: its text cannot be selected or focused.
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_title);
    auto *track = new QWidget(this);
    track->setObjectName(u"segmentTrack"_s);
    track->setAttribute(Qt::WA_StyledBackground);
    track->setStyleSheet(
        u"#segmentTrack { background: rgba(255,255,255,26); border-radius: 6px; }"
        u"QPushButton { color: white; background: transparent; border: none; border-radius: 5px;"
        u" padding: 3px 8px; }"
        u"QPushButton:checked { background: rgba(255,255,255,71); }"
        u"QPushButton:focus { border: 1px solid rgba(255,255,255,110); }"_s);
    auto *segmentsRow = new QHBoxLayout(track);
    segmentsRow->setContentsMargins(2, 2, 2, 2);
    segmentsRow->setSpacing(2);
    for (const Segment &entry : segments) {
        auto *button = new QPushButton(entry.label, track);
        button->setObjectName(u"segment-"_s + entry.tag);
        button->setCheckable(true);
        // One of a set: assistive technology announces radio buttons, not check boxes.
        button->setAutoExclusive(true);
        // setSelectedTag(), selectedTag() and segment() read this property back, so its name must
        // stay the same in all of them.
        button->setProperty("tag", entry.tag);
        button->setFont(Theme::font(Theme::TextStyle::caption, QFont::Medium));
        button->setAccessibleName(entry.label);
        // clicked comes from a user's click and not from setChecked(), so code that sets the
        // selection does not trigger a report. Clicking the segment already selected reports its
        // tag again.
        connect(button, &QPushButton::clicked, this, [this, button, tag = entry.tag] {
            // The stored value decides the selection: show the choice now, then report it.
            for (QPushButton *other : std::as_const(m_segments))
                other->setChecked(other == button);
            emit tagChosen(tag);
        });
        // Equal stretch lets the segments share spare width evenly.
        segmentsRow->addWidget(button, 1);
        m_segments.append(button);
    }
    row->addWidget(track, 1);
}

void SegmentedPicker::setSelectedTag(const QString &tag)
{
    // An exclusive set never unchecks its last checked member, but a tag no segment carries
    // selects none.
    for (QPushButton *button : std::as_const(m_segments))
        button->setAutoExclusive(false);
    // Exclusivity was lifted from the whole set first; each button gets it back only once its own
    // state is set.
    for (QPushButton *button : std::as_const(m_segments)) {
        button->setChecked(button->property("tag").toString() == tag);
        button->setAutoExclusive(true);
    }
}

QString SegmentedPicker::selectedTag() const
{
    for (QPushButton *button : m_segments) {
        if (button->isChecked())
            return button->property("tag").toString();
    }
    return {};
}

// Returns the first segment with this tag, or null when there is none, so callers must check the
// result.
QPushButton *SegmentedPicker::segment(const QString &tag) const
{
    for (QPushButton *button : m_segments) {
        if (button->property("tag").toString() == tag)
            return button;
    }
    return nullptr;
}

void SegmentedPicker::setTitleColor(const QColor &color)
{
    Theme::setTextColor(m_title, color);
}
