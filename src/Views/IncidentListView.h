#pragma once

#include <QListView>
#include <QPointer>

class IncidentCardDelegate;
class QPushButton;

// The incident cards of the incident centre as one list: drawn by IncidentCardDelegate, as
// tall as its rows so that the page around it scrolls, each row with its own button. The
// keyboard walks the buttons in the order the rows stand, after the widget given.
class IncidentListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IncidentListView)

public:
    explicit IncidentListView(QWidget *parent = nullptr);

    IncidentCardDelegate *cardDelegate() const { return m_delegate; }
    // The Mark Resolved or Reopen button of a row.
    QPushButton *rowButton(int row) const;
    void setFocusPredecessor(QWidget *widget) { m_predecessor = widget; }
    // As tall as its rows at that width: the page scrolls, not the list.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void buttonPressed(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;

public slots:
    void reset() override;

private:
    void openButtons(int first, int last);
    void chainButtons();
    void rowsChanged();

    IncidentCardDelegate *m_delegate;
    QPointer<QWidget> m_predecessor;
    bool m_sized = false;
    // The last height asked for, by width, until the rows change.
    mutable std::pair<int, int> m_height{-1, 0};
};
