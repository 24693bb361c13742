#pragma once

#include <QColor>
#include <QWidget>

// A plain rounded rectangle filled with one colour, behind whatever layout it holds: the
// faint panels of counters and checklist rows.
class RoundedPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundedPanel)

public:
    RoundedPanel(const QColor &fill, qreal radius, QWidget *parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
};
