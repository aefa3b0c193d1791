/*
 * Builds a modal choice of how dates and amounts are written in capitals. It has two radio groups,
 * each with the template's own setting as id 0 and two fixed styles as ids 1 and 2, read back
 * through DateStyle and AmountStyle.
 */
#include "CapitalStyleDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Button ids follow the order of the choices from 0; a choice with an example gets a greyed,
// indented label under its button. The current value picks the checked button, so with three
// choices -1 or 7 check id 2.
QButtonGroup* addGroup(QWidget* parent, QVBoxLayout* layout, const QString& title,
                       const std::initializer_list<std::pair<QString, QString>>& choices, int current)
{
    auto* box = new QGroupBox(title, parent);
    auto* inner = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    int id = 0;
    for (const auto& [caption, example] : choices) {
        auto* b = new QRadioButton(caption, box);
        group->addButton(b, id++);
        inner->addWidget(b);
        if (!example.isEmpty()) {
            auto* l = new QLabel(example, box);
            l->setContentsMargins(22, 0, 0, 4);
            l->setEnabled(false);
            inner->addWidget(l);
        }
    }
    group->button(current == 0 || current == 1 ? current : 2)->setChecked(true);
    layout->addWidget(box);
    return group;
}

} // namespace

TfrmUppCaseFmt::TfrmUppCaseFmt(int dateStyle, int amountStyle, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("大写格式"));
    auto* layout = new QVBoxLayout(this);
    const QString asTemplate = QStringLiteral("按模板里的设置");
    m_date = addGroup(this, layout, QStringLiteral("日期大写格式"),
                      {{asTemplate, {}}, {QStringLiteral("3-9月前不加零"), {}}, {QStringLiteral("3-9月前加零"), {}}},
                      dateStyle);
    m_amount = addGroup(
        this, layout, QStringLiteral("金额大写格式"),
        {{asTemplate, {}},
         {QStringLiteral("元位是零，角位不是零时，大写不加零"), QStringLiteral("例如：1200.34 壹仟贰佰元叁角肆分")},
         {QStringLiteral("元位是零，角位不是零时，大写加零"), QStringLiteral("例如：1200.34 壹仟贰佰元零叁角肆分")}},
        amountStyle);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// The group is exclusive and one button is checked from the start, so the result is always 0, 1 or
// 2.
int TfrmUppCaseFmt::DateStyle() const { return m_date->checkedId(); }

int TfrmUppCaseFmt::AmountStyle() const { return m_amount->checkedId(); }
