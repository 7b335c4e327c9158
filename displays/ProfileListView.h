#pragma once

#include "displays/DataListView.h"

#include <QAbstractTableModel>

namespace displays {

class CProfileListView;

// The list's rows and columns; every text is made when the list asks for it.
class CProfileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CProfileListModel(CProfileListView& view) : m_view(view) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The texts changed, the shape did not.
    void TextsChanged();
    void Rebuild(auto change)
    {
        beginResetModel();
        change();
        endResetModel();
    }

private:
    CProfileListView& m_view;
};

// The tab "Current": one row per cell of the latest profile with its
// distance, speed and direction and per beam velocity and amplitude.
class CProfileListView : public CDataListView {
    Q_OBJECT
public:
    static constexpr int kTimerPeriodMs = 1000;
    struct Column {
        QString label;
        Qt::Alignment alignment;
        int width;
    };

    explicit CProfileListView(CDataSource* source, QWidget* parent = nullptr);

    void OnUpdate(int hint) override;
    void SetupColumns() override;
    // The text of row r, column c; empty past the record's decoded cells.
    QString CellText(int row, int column) const;
    const std::vector<Column>& Columns() const { return m_columns; }
    int RowCount() const { return m_rows; }

    // Put back by the frame after a move of the main window.
    void SetLayoutSwitches(int first, int second);
    int m_layoutSwitch1 = 1;
    int m_layoutSwitch2 = 0;

private:
    CProfileListModel m_model;
    std::vector<Column> m_columns;
    int m_beams = 0;
    int m_coordinates = -1;
    int m_rows = 0;
};

} // namespace displays
