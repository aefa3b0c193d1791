#pragma once
// The input order dialog "输入顺序": the input items as lines, reordered with
// "上移" and "下移", by dragging a line within the list (a marker shows where
// it lands) or by "自动排列". The list logic is InputOrder's.
#include "view/InputOrder.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

namespace zqv {

class TZqOrderList;

class TfrmInputOrder : public QDialog {
public:
    TfrmInputOrder(QWidget* parent, std::vector<TInputOrder> lines);

    // Shows the dialog for the lines; on OK they hold the new order.
    static bool Run(QWidget* parent, std::vector<TInputOrder>& lines);

    const std::vector<TInputOrder>& Lines() const { return m_lines; }
    QListWidget* List() const;
    QLabel* Marker() const { return m_marker; }
    QPushButton* UpButton() const { return m_up; }
    QPushButton* DownButton() const { return m_down; }
    QPushButton* AutoButton() const { return m_auto; }

    // The drag and drop of a line, as the list's mouse handling drives it.
    void StartDrag(int line);
    void DragOver(QPoint listPos);
    void Drop(QPoint listPos);
    void EndDrag();

private:
    friend class TZqOrderList;
    void Fill(int selected);
    void ShowMarkerAt(int line);

    std::vector<TInputOrder> m_lines;
    TZqOrderList* m_list = nullptr;
    QLabel* m_marker = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_auto = nullptr;
    int m_dragLine = -1;
};

} // namespace zqv
