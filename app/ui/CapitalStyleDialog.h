#pragma once
// "大写格式": how dates and amounts are written in words on every bill,
// overriding what the templates say.
#include <QDialog>

class QButtonGroup;

class TfrmUppCaseFmt : public QDialog {
public:
    // A stored value other than 0 and 1 selects the third choice.
    TfrmUppCaseFmt(int dateStyle, int amountStyle, QWidget* parent = nullptr);
    int DateStyle() const;
    int AmountStyle() const;

private:
    QButtonGroup* m_date;
    QButtonGroup* m_amount;
};
