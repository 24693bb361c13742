#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;

// A titled segmented control. Its selection is a tag: a tag that no segment carries
// leaves every segment unselected. Choosing a segment emits its tag.
class SegmentedPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentedPicker)

public:
    struct Segment
    {
        QString tag;
        QString label;
    };

    SegmentedPicker(const QString &title, const QList<Segment> &segments, QWidget *parent = nullptr);

    void setSelectedTag(const QString &tag);
    // The selected segment's tag, or empty when none is selected.
    QString selectedTag() const;
    QPushButton *segment(const QString &tag) const;
    QLabel *titleLabel() const { return m_title; }
    void setTitleColor(const QColor &color);

signals:
    void tagChosen(const QString &tag);

private:
    QLabel *m_title;
    QList<QPushButton *> m_segments;
};
