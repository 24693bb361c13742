#pragma once

#include <QColor>
#include <QProgressBar>

// A thin capsule bar filled from the leading edge to a ratio of 0 to 1 in a tint colour;
// a ratio outside that range fills it empty or full. Reads to a screen reader as a
// progress bar in tenths of a percent.
class LinearCapacityGauge final : public QProgressBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LinearCapacityGauge)

public:
    explicit LinearCapacityGauge(QWidget *parent = nullptr);

    void setRatio(double ratio);
    double ratio() const { return m_ratio; }
    void setTint(const QColor &tint);
    QColor tint() const { return m_tint; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_ratio = 0;
    QColor m_tint;
};
